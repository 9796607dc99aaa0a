/*
 * Answers questions about single cells of a converted image: which cell lies under a pixel, what
 * it holds, which cells share its character, and how to put that into words. Nothing here changes
 * the image.
 */
#include "charimage/CellInfo.h"

#include "palette/PaletteModel.h"

#include <algorithm>

namespace mosaikon {

CellInfo DescribeCell(const C64CharImage& image, int cellIndex) {
    CellInfo info;
    info.cellIndex = std::clamp(cellIndex, 0, kCellCount - 1);
    info.column = info.cellIndex % kScreenColumns;
    info.row = info.cellIndex / kScreenColumns;
    const auto index = static_cast<std::size_t>(info.cellIndex);
    info.charCode = image.ScreenCodes[index];
    info.colorRam = static_cast<std::uint8_t>(image.ColorRam[index] & 15);
    info.multicolor = info.colorRam >= 8;
    // Scans all screen codes; since the clamped cell is among them, the count is at least 1.
    info.sharingCells = static_cast<int>(
        std::count(image.ScreenCodes.begin(), image.ScreenCodes.end(), info.charCode));
    return info;
}

int CellAtPixel(int x, int y) {
    // Must precede the division, which truncates toward zero: x = -1 would otherwise land in
    // column 0.
    if (x < 0 || y < 0 || x >= kScreenColumns * 8 || y >= kScreenRows * 8)
        return -1;
    return (y / 8) * kScreenColumns + x / 8;
}

std::vector<int> CellsWithChar(const C64CharImage& image, int charCode) {
    std::vector<int> cells;
    for (int i = 0; i < kCellCount; ++i)
        if (image.ScreenCodes[static_cast<std::size_t>(i)] == charCode)
            cells.push_back(i);
    return cells;
}

std::string CellInfoText(const CellInfo& info) {
    // Multicolour values 8-15 stand for colours 0-7, so 10 names entry 2; the mask below keeps the
    // index within sixteen names.
    const int own = info.multicolor ? info.colorRam - 8 : info.colorRam;
    std::string text = "Cell " + std::to_string(info.column) + ", " + std::to_string(info.row) +
                       " - char " + std::to_string(info.charCode) + " - " +
                       (info.multicolor ? "multicolour" : "hires") + " - colour RAM " +
                       std::to_string(info.colorRam) + " (" +
                       ColorNames[static_cast<std::size_t>(own & 15)] + ") - ";
    if (info.sharingCells <= 1)
        text += "used by this cell only";
    else
        text += "shared by " + std::to_string(info.sharingCells) + " cells";
    return text;
}

} // namespace mosaikon
