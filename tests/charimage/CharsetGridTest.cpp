// The charset grid: the zoom grows with the room as long as the whole charset fits it, never
// below 2x; the tiles with the line between them, and which character lies under a point.
#include "charimage/CharsetGrid.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// Numbers of 22 x 12 below the characters. A tile at zoom z is max(8z, 22) + 2 x 2 of
// padding and a line wide (27, 29, 37, 45, 53 for 2x to 6x), 2 + 8z + 2 + 12 and a line high
// (33, 41, 49, 57, 65); the grid has a line around it.
constexpr int kNumberWidth = 22;
constexpr int kNumberHeight = 12;

TEST(CharsetGrid, TheZoomGrowsWithTheRoomAsLongAsEveryCharacterFits) {
    const struct {
        const char* room;
        int count, width, height;
        int zoom, columns, gridHeight;
    } cases[] = {
        {"128 in the studio's panel: 3x, 32 a row, 4 rows", 128, 941, 180, 3, 32, 1 + 4 * 41},
        {"256 there: 2x, 8 rows that scroll", 256, 941, 180, 2, 34, 1 + 8 * 33},
        {"256 in a large panel: 6x", 256, 1600, 600, 6, 30, 1 + 9 * 65},
        {"16 characters: 6x", 16, 941, 180, 6, 17, 1 + 65},
        {"no height known: 2x", 128, 941, 0, 2, 34, 1 + 4 * 33},
        {"narrower than a tile: one column", 3, 20, 0, 2, 1, 1 + 3 * 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        const CharsetGrid grid =
            LayOutCharset(c.count, c.width, c.height, kNumberWidth, kNumberHeight);
        EXPECT_EQ(grid.zoom, c.zoom);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.Height(), c.gridHeight);
        EXPECT_LE(1 + grid.columns * grid.tileWidth, std::max(c.width, grid.tileWidth + 1));
    }
    EXPECT_EQ(LayOutCharset(0, 941, 180, kNumberWidth, kNumberHeight).Height(), 0);
}

TEST(CharsetGrid, TilesStandBetweenLinesAndAPointFindsItsCharacter) {
    const CharsetGrid grid = LayOutCharset(256, 941, 180, kNumberWidth, kNumberHeight);
    ASSERT_EQ(grid.zoom, 2);
    const CharsetGrid::Box first = grid.Tile(0);
    EXPECT_EQ(first.left, 1);
    EXPECT_EQ(first.top, 1);
    EXPECT_EQ(first.width, 26);
    EXPECT_EQ(first.height, 32);
    const CharsetGrid::Box below = grid.Tile(34); // the second row
    EXPECT_EQ(below.left, 1);
    EXPECT_EQ(below.top, 1 + 33);
    // The character in the middle of its tile, at the top, 16 x 16.
    const CharsetGrid::Box character = grid.Character(35);
    EXPECT_EQ(character.left, 1 + 27 + (26 - 16) / 2);
    EXPECT_EQ(character.top, 1 + 33 + 2);
    EXPECT_EQ(character.width, 16);
    EXPECT_EQ(character.height, 16);

    const struct {
        int x, y, code;
    } points[] = {{1, 1, 0},
                  {26, 32, 0},
                  {0, 5, -1},
                  {27, 5, -1},
                  {28, 5, 1},
                  {5, 33, -1},
                  {5, 34, 34},
                  {917, 5, 33},
                  {918, 5, -1},
                  {919, 5, -1},
                  {5, 1 + 7 * 33, 238},
                  {5 + 17 * 27, 1 + 7 * 33, 255},
                  {5 + 18 * 27, 1 + 7 * 33, -1},
                  {-3, 5, -1}};
    for (const auto& p : points)
        EXPECT_EQ(grid.CharAt(p.x, p.y), p.code) << p.x << ", " << p.y;
}

} // namespace
} // namespace mosaikon
