// Convert: the work picture into 1000 hires or multicolour character cells.
#pragma once

#include "charimage/C64CharImage.h"
#include "reduce/ColorReduction.h"

#include <string>

namespace mosaikon {

// Item indices of the Resolution group; every index other than 0 means "Multi only".
constexpr int kResolutionMultiHires = 0;
constexpr int kResolutionMultiOnly = 1;

// 8 x 8 colours of one cell as TColor values (the fourth byte of the scan-line pixel kept
// in the top byte); colours are compared as whole 32-bit numbers.
using Cell = std::array<std::array<TColor, 8>, 8>; // [y][x]

// Reads cell (row, column) into both cells; pixels outside the picture read as 0.
void ReadCell(const Picture& work, int row, int column, Cell& working, Cell& kept);
// Sets counters[0..n-1] to 0; each pixel counts for the highest list index it equals
// (pixels equal to no entry are not counted). Returns how many counters are above 0.
int CountColors(const Cell& cell, int* counters, int n, const TColor* list);
// Each target pixel becomes C0 or C1, whichever is nearer to the source pixel; C0 on a tie.
void QuantizeHires(TColor c0, TColor c1, const Cell& source, Cell& target);
// Each horizontal pixel pair becomes the candidate nearest to the pair's average
// (per channel |(a + b - 2t) / 2|, truncated toward zero); ties go to the higher index.
void QuantizePairs(const std::array<TColor, 11>& candidates, Cell& cell);
// Each horizontal pixel pair becomes the list colour nearest to its left pixel; ties go
// to the higher index.
void QuantizeMulti(const std::array<TColor, 4>& list, Cell& cell);

struct ConvertedCell {
    std::uint8_t colorRamValue;
    std::array<std::uint8_t, 8> bytes;
};
// Converts cell (row, column) of the work picture as Convert does; a register index
// outside 0-15 counts as 0.
ConvertedCell ConvertCell(const Picture& work, int row, int column, const Palette& palette,
                          const RegisterChoice& registers, int resolutionIndex);

// Reset, SetRegisters, 1000 x AddCell; then DrawCharImage into output. Returns false and
// changes nothing when the work picture is not 320 x 200 or a register index lies outside
// 0-15.
bool Convert(const Picture& work, const Palette& palette, const RegisterChoice& registers,
             int resolutionIndex, C64CharImage& image, Picture& output);

// "Processed chars: 1000 / Hires: N / Multi: M" and "Charset size: N".
std::string ProcessedCharsText(const C64CharImage& image);
std::string CharsetSizeText(const C64CharImage& image);

} // namespace mosaikon
