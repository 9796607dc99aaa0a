// What the view window says about a cell of the output picture, and which cells it marks.
#include "TestSupport.h"

#include "charimage/CellInfo.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using testing::Char;

// Cell 999 has a character of its own (colour RAM 15); every seventh cell before it shares
// character A (colour RAM = cell index mod 16); the rest share character B (colour RAM 3).
// First appearance numbers them A = 0 (cell 0), B = 1 (cell 1), the own one = 2.
// Cells 0, 7, ..., 994 are 143; B has 1000 - 143 - 1 = 856.
C64CharImage ThreeCharacterImage() {
    const Char a{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    const Char b{0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0};
    const Char own{1, 2, 3, 4, 5, 6, 7, 8};
    C64CharImage image;
    for (int p = 0; p < kCellCount; ++p) {
        if (p == 999)
            image.AddCell(15, own.data(), p);
        else if (p % 7 == 0)
            image.AddCell(static_cast<std::uint8_t>(p % 16), a.data(), p);
        else
            image.AddCell(3, b.data(), p);
    }
    return image;
}

struct CellCase {
    int asked;
    int cell, column, row, charCode;
    bool multicolor;
    int colorRam, sharing;
    const char* text;
};

TEST(CellInfo, DescribesTheCellItsCharacterAndHowManyShareIt) {
    const C64CharImage image = ThreeCharacterImage();
    const CellCase cases[] = {
        {0, 0, 0, 0, 0, false, 0, 143,
         "Cell 0, 0 - char 0 - hires - colour RAM 0 (Black) - shared by 143 cells"},
        {41, 41, 1, 1, 1, false, 3, 856,
         "Cell 1, 1 - char 1 - hires - colour RAM 3 (Cyan) - shared by 856 cells"},
        {42, 42, 2, 1, 0, true, 10, 143,
         "Cell 2, 1 - char 0 - multicolour - colour RAM 10 (Red) - shared by 143 cells"},
        {999, 999, 39, 24, 2, true, 15, 1,
         "Cell 39, 24 - char 2 - multicolour - colour RAM 15 (Yellow) - used by this cell only"},
        // Outside the screen: the nearest end.
        {-5, 0, 0, 0, 0, false, 0, 143, nullptr},
        {1000, 999, 39, 24, 2, true, 15, 1, nullptr},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.asked);
        const CellInfo info = DescribeCell(image, c.asked);
        EXPECT_EQ(info.cellIndex, c.cell);
        EXPECT_EQ(info.column, c.column);
        EXPECT_EQ(info.row, c.row);
        EXPECT_EQ(info.charCode, c.charCode);
        EXPECT_EQ(info.multicolor, c.multicolor);
        EXPECT_EQ(info.colorRam, c.colorRam);
        EXPECT_EQ(info.sharingCells, c.sharing);
        if (c.text) {
            EXPECT_EQ(CellInfoText(info), c.text);
        }
    }
}

TEST(CellInfo, CellsWithCharListsEveryUserInCellOrder) {
    C64CharImage image = ThreeCharacterImage();
    EXPECT_EQ(CellsWithChar(image, 2), std::vector<int>{999});
    const std::vector<int> a = CellsWithChar(image, 0);
    ASSERT_EQ(a.size(), 143u);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], static_cast<int>(i) * 7);
    EXPECT_EQ(CellsWithChar(image, 1).size(), 856u);
    EXPECT_TRUE(CellsWithChar(image, 3).empty()) << "a code no cell uses";
    EXPECT_TRUE(CellsWithChar(image, -1).empty());

    // After a merge the same questions see the merged set: the own character joins A.
    image.MergeChar(2, 0);
    EXPECT_EQ(DescribeCell(image, 999).charCode, 0);
    EXPECT_EQ(DescribeCell(image, 999).sharingCells, 144);
    EXPECT_EQ(DescribeCell(image, 7).sharingCells, 144);
    EXPECT_EQ(CellsWithChar(image, 0).back(), 999);
    EXPECT_TRUE(CellsWithChar(image, 2).empty());
}

TEST(CellInfo, CellAtPixelCoversThePictureAndNothingElse) {
    const struct {
        int x, y, cell;
    } cases[] = {{0, 0, 0},       {7, 7, 0},       {8, 0, 1},       {0, 8, 40},
                 {319, 199, 999}, {312, 192, 999}, {311, 199, 998}, {320, 0, -1},
                 {-1, 0, -1},     {0, 200, -1},    {0, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CellAtPixel(c.x, c.y), c.cell) << c.x << ", " << c.y;
}

} // namespace
} // namespace mosaikon
