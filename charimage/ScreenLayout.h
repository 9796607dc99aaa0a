// Where the logo stands on the screen and which character codes it takes: the area of cells
// the picture fills, the character and colour shown outside it, the codes the logo's own
// characters start from and never take, and a font kept at its own codes.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CharsetCluster.h"
#include "reduce/ColorReduction.h"

#include <bitset>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

using CharBytes = std::array<std::uint8_t, 8>;
constexpr int kCodeCount = 256;
constexpr std::size_t kMaxFontBytes = 8 * kCodeCount;

// A rectangle of cells of the 40 x 25 screen.
struct CellArea {
    int x = 0;
    int y = 0;
    int w = kScreenColumns;
    int h = kScreenRows;

    bool Whole() const { return x == 0 && y == 0 && w == kScreenColumns && h == kScreenRows; }
    bool Contains(int column, int row) const {
        return column >= x && column < x + w && row >= y && row < y + h;
    }
    bool ContainsCell(int cell) const {
        return Contains(cell % kScreenColumns, cell / kScreenColumns);
    }
    int CellCount() const { return w * h; }
    bool operator==(const CellArea&) const = default;
};

struct ScreenLayout {
    CellArea area;
    std::optional<int> fillChar; // the code every cell outside the area shows; else an empty one
    int fillColour = 0;          // colour RAM outside the area
    std::optional<int> pad;      // colour code of the area's pixels the picture does not cover
    int firstChar = 0;           // the logo's own characters take codes from here up
    std::bitset<kCodeCount> reserved; // codes the logo's own characters never take
    std::vector<CharBytes> font;      // characters kept at codes 0, 1, ...

    // Nothing differs from the whole screen with codes from 0: the outputs are the plain ones.
    bool IsDefault() const;
    bool operator==(const ScreenLayout&) const = default;
};

// Why the area does not lie inside the 40 x 25 screen, or empty.
std::string CheckArea(const CellArea& area);
// "X,Y,W,H" in decimal cells; nothing (and the reason) when it is not four whole numbers.
std::optional<CellArea> ParseArea(const std::string& text, std::string& error);
// A list of codes and ranges ("0-63,96,224-255"), each 0-255.
std::optional<std::bitset<kCodeCount>> ParseCodeList(const std::string& text, std::string& error);

// A font's bytes: a raw charset (a multiple of 8 bytes, at most 2048) or the same behind a
// 2-byte load address. Nothing (and the reason) for any other size.
std::optional<std::vector<CharBytes>> FontFromBytes(const std::vector<std::uint8_t>& bytes,
                                                    std::string& error);
// Reads at most 2050 bytes of a regular file; the reason names the file's fault.
std::optional<std::vector<CharBytes>> LoadFontFile(const std::string& path, std::string& error);

// The codes the logo's own characters may take: firstChar up to 255, without the reserved
// ones, the font's and (when there are cells outside the area) the fill character's.
std::vector<int> FreeCodes(const ScreenLayout& layout);
// Why the layout leaves no room for maxChars own characters (or has a code out of range),
// or empty.
std::string CheckLayout(const ScreenLayout& layout, int maxChars);

// The area's picture (W * 8 x H * 8) put at its place in a 320 x 200 picture whose other
// pixels are `outside` (a TColor); and the area cut out of a 320 x 200 picture.
Picture EmbedArea(const CellArea& area, const Picture& areaPicture, TColor outside);
Picture CropArea(const CellArea& area, const Picture& screenPicture);
// The area's pixels counted by palette code (the first code of an equal colour).
PixelCounts CountAreaColors(const Picture& areaWork, const Palette& palette);

// How Convert's charset is brought within the budget.
struct AreaReduce {
    bool reduce = true;
    ReduceMethod method = ReduceMethod::Merge;
    double structureWeight = kDefaultStructureWeight;
    ReduceProgress progress;
};

struct AreaConversion {
    C64CharImage screen; // the whole screen: charset index = C64 code, 0 to the highest used
    Picture output;      // the screen drawn
    int charsBefore = 0; // own characters Convert made for the area
    int ownChars = 0;    // own codes in use on the screen (the budget counts these)
    int fontCells = 0;   // cells of the area that show a font character
    int hires = 0;       // cells of the area
    int multi = 0;
    int lowCode = -1; // the first and last own code, -1 when there is none
    int highCode = -1;
    bool fits = false; // ownChars <= maxChars
    CellArea cells;    // the area converted
    int fontCodes = 0; // codes 0 to fontCodes - 1 hold the font
};

// Convert on the area (the work picture's area, W * 8 x H * 8), the cells equal to a font
// character given its code, Reduce (when asked) until the own codes fit maxChars, and the
// screen assembled: outside the area the fill character and colour. `target` is the area of
// the picture the output should stay close to (the input picture). False when Convert
// refuses (a register code outside 0-15, a picture not of the area's size).
bool ConvertArea(const Picture& areaWork, const Picture& areaTarget, const Palette& palette,
                 const RegisterChoice& registers, int resolutionIndex, const ScreenLayout& layout,
                 int maxChars, const AreaReduce& reduce, AreaConversion& result);

// "Area cells: N / Hires: H / Multi: M" and "Own chars: N (codes A-B), font cells: F".
std::string AreaCellsText(const AreaConversion& conversion);
std::string OwnCharsText(const AreaConversion& conversion);

} // namespace mosaikon
