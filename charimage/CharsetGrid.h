// Where the studio's charset grid draws its characters: each zoomed (at least 2x) on the
// $D021 colour with the number of its cells below it, a thin line between the tiles, and the
// zoom the largest at which the whole charset fits the room (growing with the panel).
#pragma once

namespace mosaikon {

constexpr int kCharsetMinZoom = 2;
constexpr int kCharsetMaxZoom = 6;
constexpr int kCharsetLine = 1;    // the line between two tiles, and around the grid
constexpr int kCharsetPadding = 2; // the $D021 colour around a character and its number

struct CharsetGrid {
    int zoom = kCharsetMinZoom; // view pixels per character pixel
    int columns = 1;
    int tileWidth = 0; // a tile's step: the character, its number, one line
    int tileHeight = 0;
    int count = 0; // characters
    int numberHeight = 0;

    // The rows the characters take, and the grid's height (0 for no characters).
    int Rows() const;
    int Height() const;
    // The tile of a character (inside the lines around it), and the character under a point
    // (-1 on a line, beside the tiles or past the last).
    struct Box {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    Box Tile(int code) const;
    Box Character(int code) const; // the character's pixels in its tile
    int CharAt(int x, int y) const;
};

// The grid of `count` characters in `width` x `height` (the room the panel shows; 0 or less:
// no limit on the height), a number `numberWidth` x `numberHeight` below each: the largest zoom
// from kCharsetMinZoom to kCharsetMaxZoom at which all rows fit, else the smallest (the grid
// then scrolls).
CharsetGrid LayOutCharset(int count, int width, int height, int numberWidth, int numberHeight);

} // namespace mosaikon
