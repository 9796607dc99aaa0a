// What a closer look at the output picture reports about one cell, and which cells share a
// character.
#pragma once

#include "charimage/C64CharImage.h"

#include <string>
#include <vector>

namespace mosaikon {

struct CellInfo {
    int cellIndex = 0; // row * 40 + column
    int column = 0;
    int row = 0;
    int charCode = 0; // the cell's screen code: its character's index in the charset
    bool multicolor = false;
    std::uint8_t colorRam = 0; // 0-15
    int sharingCells = 0;      // cells whose screen code is charCode, this one included
};

// The cell at cellIndex (0-999); an index outside that range is clamped into it.
CellInfo DescribeCell(const C64CharImage& image, int cellIndex);

// The cell under pixel (x, y) of the 320 x 200 picture, or -1 outside it.
int CellAtPixel(int x, int y);

// Ascending indices of every cell whose screen code is charCode (none for a code that no
// cell uses).
std::vector<int> CellsWithChar(const C64CharImage& image, int charCode);

// "Cell 12, 5 - char 37 - multicolour - colour RAM 10 (Red) - shared by 4 cells"; the colour
// named is the cell's own colour (palette entry value - 8 for multicolour cells).
std::string CellInfoText(const CellInfo& info);

} // namespace mosaikon
