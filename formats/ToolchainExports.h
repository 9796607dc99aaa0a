// The logo for the other tools of a C64 project: C source for cc65 and the host's
// compilers, a CharPad project, and a 1541 disk image holding the runnable and the data
// program.
#pragma once

#include "charimage/C64CharImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mosaikon {

// ---- C source ----

// The identifier the C names start with: the file name of the prefix (without folder), every
// character that cannot stand in a C identifier made '_', and "logo_" in front when it
// does not start with a letter.
std::string CIdentifier(const std::string& prefix);

struct CSource {
    std::string header; // PREFIX.h
    std::string source; // PREFIX.c
};
// NAME_BACKGROUND, NAME_MULTICOLOR1, NAME_MULTICOLOR2 (the colours of $D021-$D023) and
// NAME_CHARS as macros, and the arrays name_charset (the characters in use, at least one),
// name_screen and name_colorram (1000 bytes each) of const unsigned char. C89 as cc65 takes
// it, free of warnings under -std=c99 -Wall -Wextra -pedantic.
CSource CSourceFiles(const C64CharImage& image, const std::string& prefix);
// The parts of a logo as the exports write them: the registers, the charset (8 bytes a
// character) and width x height screen codes and colour RAM values, row by row.
struct LogoData {
    std::array<std::uint8_t, 3> registers{};
    std::vector<std::uint8_t> charset;
    std::vector<std::uint8_t> screen;
    std::vector<std::uint8_t> colorRam;
    int width = kScreenColumns;
    int height = kScreenRows;
};
// The same files for any parts (at least one character goes along), with macros NAME +
// suffix after NAME_CHARS.
struct CSourceInput : LogoData {
    std::vector<std::pair<std::string, int>> macros;
};
CSource CSourceFiles(const CSourceInput& in, const std::string& prefix);
std::string CHeaderName(const std::string& prefix); // PREFIX.h
std::string CSourceName(const std::string& prefix); // PREFIX.c
// Writes both files, or (after checking both targets) neither.
bool SaveCSource(const C64CharImage& image, const std::string& prefix);

// ---- CharPad project ----

// A CharPad project, file version 7 (what CharPad 2.8 and later save): multicolour text mode
// when a cell is multicolour (hires otherwise), colour per character, no tiles, a 40 x 25 map
// of character numbers. Characters 0-255 are the data file's character area, each coloured
// as most of its cells are (on a tie, the lower colour); a character that cells show in
// another colour gets a copy in that colour from number 256 on, and those cells use it.
std::vector<std::uint8_t> CharPadProjectBytes(const C64CharImage& image);
// The same for any parts: codes 0-255 of the charset (missing bytes are zero) and a map of
// width x height cells.
using CharPadInput = LogoData;
std::vector<std::uint8_t> CharPadProjectBytes(const CharPadInput& in);
bool SaveCharPadProject(const C64CharImage& image, const std::string& fileName);

// ---- 1541 disk image ----

constexpr std::size_t kD64Size = 174848; // 35 tracks, 683 sectors of 256 bytes

// The name on the disk: upper case, at most 16 characters; letters, digits, space and
// - + . ! # $ % & ' ( ) / ; < > @ [ ] stay, others become '-'; "LOGO" when nothing is left.
std::string DiskFileName(const std::string& name);
// The data program's name beside the runnable one: up to 11 characters of it and " DATA".
std::string DiskDataFileName(const std::string& diskFileName);

// A 35-track 1541 disk image named after the logo, its directory holding the runnable program
// first (so that LOAD"*",8,1 loads it) and the data file beside it.
std::vector<std::uint8_t> DiskImageBytes(const C64CharImage& image, const std::string& name);
bool SaveDiskImage(const C64CharImage& image, const std::string& name, const std::string& fileName);

} // namespace mosaikon
