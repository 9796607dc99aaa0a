/*
 * Supplies the fixed colour data: the names of the 16 colour codes and three preset palettes, all
 * indexed by colour code. Each preset is built at its first call and returned by reference, so the
 * reference stays valid for the rest of the run and callers copy it if they want to change it.
 */
#include "palette/PaletteModel.h"

namespace mosaikon {

// The order is that of the presets below: entry 2 is Red here and a red tone in each of them.
const std::array<const char*, 16> ColorNames = {
    "Black",  "White", "Red",   "Cyan",   "Purple", "Green",   "Blue",   "Yellow",
    "Orange", "Brown", "L.red", "D.grey", "Grey",   "L.green", "L.blue", "L.grey"};

const char* const kPeptoSource = "https://www.pepto.de/projects/colorvic/2001/";

// In all three presets entries 0, 1, 11, 12 and 15 have equal channels, which makes them pure
// black, white and greys.
const Palette& VicePreset() {
    static const Palette p = {
        MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(146, 74, 64),
        MakeColor(132, 197, 204), MakeColor(147, 81, 182),  MakeColor(114, 177, 75),
        MakeColor(72, 58, 170),   MakeColor(213, 223, 124), MakeColor(153, 105, 45),
        MakeColor(103, 82, 0),    MakeColor(193, 129, 120), MakeColor(96, 96, 96),
        MakeColor(138, 138, 138), MakeColor(179, 236, 145), MakeColor(134, 122, 222),
        MakeColor(179, 179, 179)};
    return p;
}

const Palette& CcsPreset() {
    static const Palette p = {
        MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(104, 47, 32),
        MakeColor(108, 169, 186), MakeColor(112, 53, 138),  MakeColor(83, 144, 58),
        MakeColor(45, 31, 125),   MakeColor(192, 208, 105), MakeColor(112, 74, 25),
        MakeColor(61, 50, 0),     MakeColor(160, 100, 84),  MakeColor(62, 62, 62),
        MakeColor(105, 105, 105), MakeColor(156, 222, 130), MakeColor(105, 89, 191),
        MakeColor(153, 153, 153)};
    return p;
}

const Palette& PeptoPreset() {
    static const Palette p = {
        MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(104, 55, 43),
        MakeColor(112, 164, 178), MakeColor(111, 61, 134),  MakeColor(88, 141, 67),
        MakeColor(53, 40, 121),   MakeColor(184, 199, 111), MakeColor(111, 79, 37),
        MakeColor(67, 57, 0),     MakeColor(154, 103, 89),  MakeColor(68, 68, 68),
        MakeColor(108, 108, 108), MakeColor(154, 210, 132), MakeColor(108, 94, 181),
        MakeColor(149, 149, 149)};
    return p;
}

// Only the low four bits of the code count, so both table lookups stay in range: 10 gives "A :
// L.red", and 18 gives the same label as 2, "2 : Red".
std::string ColorLabel(int code) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string label(1, kHex[code & 15]);
    label += " : ";
    label += ColorNames[static_cast<std::size_t>(code & 15)];
    return label;
}

} // namespace mosaikon
