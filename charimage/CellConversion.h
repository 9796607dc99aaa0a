// Convert: the work picture into 1000 hires or multicolour character cells.
#pragma once

#include "charimage/C64CharImage.h"
#include "reduce/ColorReduction.h"

namespace mosaikon {

// Item indices of the Resolution group.
constexpr int kResolutionMultiHires = 0;
constexpr int kResolutionMultiOnly = 1;

using Cell = std::array<std::array<TColor, 8>, 8>; // [y][x]

void ReadCell(const Picture& work, int row, int column, Cell& working, Cell& kept);
// counters[0..n-1]; each pixel counts for the highest list index it equals.
int CountColors(const Cell& cell, int* counters, int n, const TColor* list);
void QuantizeHires(TColor c0, TColor c1, const Cell& source, Cell& target);
void QuantizePairs(const std::array<TColor, 11>& candidates, Cell& cell);
void QuantizeMulti(const std::array<TColor, 4>& list, Cell& cell);

struct ConvertedCell {
    std::uint8_t colorRamValue;
    std::array<std::uint8_t, 8> bytes;
};
ConvertedCell ConvertCell(const Picture& work, int row, int column, const Palette& palette,
                          const RegisterChoice& registers, int resolutionIndex);

// Reset, SetRegisters, 1000 x AddCell; then DrawCharImage into output.
void Convert(const Picture& work, const Palette& palette, const RegisterChoice& registers,
             int resolutionIndex, C64CharImage& image, Picture& output);

// "Processed chars: 1000 / Hires: N / Multi: M" and "Charset size: N".
std::string ProcessedCharsText(const C64CharImage& image);
std::string CharsetSizeText(const C64CharImage& image);

} // namespace mosaikon
