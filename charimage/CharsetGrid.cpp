/*
 * Works out the geometry of the charset grid and maps character codes to boxes and points back to
 * codes. LayOutCharset tries zooms from large to small through GridAt, and the CharsetGrid it
 * returns holds the tile steps and the column count. Tile, Character and CharAt all work from
 * those same numbers, so a point inside the tile of a valid code leads back to that code.
 */
#include "charimage/CharsetGrid.h"

#include <algorithm>

namespace mosaikon {

namespace {

CharsetGrid GridAt(int zoom, int count, int width, int numberWidth, int numberHeight) {
    CharsetGrid grid;
    grid.zoom = zoom;
    grid.count = std::max(0, count);
    grid.numberHeight = std::max(0, numberHeight);
    const int inner = std::max(8 * zoom, numberWidth) + 2 * kCharsetPadding;
    grid.tileWidth = inner + kCharsetLine;
    grid.tileHeight =
        kCharsetPadding + 8 * zoom + kCharsetPadding + grid.numberHeight + kCharsetLine;
    // One line comes off the width for the left edge, as each tile step holds only its closing
    // line: width 100 and step 21 give 99 / 21 = 4 columns. At least one column keeps the
    // divisions by columns defined.
    grid.columns = std::max(1, (width - kCharsetLine) / grid.tileWidth);
    return grid;
}

} // namespace

int CharsetGrid::Rows() const {
    // Rounds up, so 256 characters in 10 columns take 265 / 10 = 26 rows.
    return (count + columns - 1) / columns;
}

int CharsetGrid::Height() const {
    return count == 0 ? 0 : kCharsetLine + Rows() * tileHeight;
}

CharsetGrid::Box CharsetGrid::Tile(int code) const {
    return {kCharsetLine + (code % columns) * tileWidth,
            kCharsetLine + (code / columns) * tileHeight, tileWidth - kCharsetLine,
            tileHeight - kCharsetLine};
}

CharsetGrid::Box CharsetGrid::Character(int code) const {
    const Box tile = Tile(code);
    return {tile.left + (tile.width - 8 * zoom) / 2, tile.top + kCharsetPadding, 8 * zoom,
            8 * zoom};
}

int CharsetGrid::CharAt(int x, int y) const {
    // Tested before dividing, since integer division rounds small negative offsets to column or
    // row 0.
    if (x < kCharsetLine || y < kCharsetLine)
        return -1;
    const int column = (x - kCharsetLine) / tileWidth;
    const int row = (y - kCharsetLine) / tileHeight;
    if (column >= columns || (x - kCharsetLine) % tileWidth >= tileWidth - kCharsetLine ||
        (y - kCharsetLine) % tileHeight >= tileHeight - kCharsetLine)
        return -1;
    const int code = row * columns + column;
    return code < count ? code : -1;
}

CharsetGrid LayOutCharset(int count, int width, int height, int numberWidth, int numberHeight) {
    for (int zoom = kCharsetMaxZoom; zoom > kCharsetMinZoom; --zoom) {
        const CharsetGrid grid = GridAt(zoom, count, width, numberWidth, numberHeight);
        if (height > 0 && grid.Height() <= height)
            return grid;
    }
    return GridAt(kCharsetMinZoom, count, width, numberWidth, numberHeight);
}

} // namespace mosaikon
