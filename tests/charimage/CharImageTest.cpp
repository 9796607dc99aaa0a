#include "TestSupport.h"

#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using testing::Char;
using testing::NumberedChar;

TEST(CharImage, EqualCellsShareTheFirstCharacterWhateverTheirColours) {
    C64CharImage image;
    const Char a{1, 2, 3, 4, 5, 6, 7, 8};
    const Char b{1, 2, 3, 4, 5, 6, 7, 9};
    image.AddCell(3, a.data(), 0);  // hires
    image.AddCell(11, b.data(), 1); // multicolour
    image.AddCell(12, a.data(), 2); // multicolour, same bytes as the hires cell 0
    image.AddCell(5, b.data(), 3);  // hires, same bytes as cell 1

    EXPECT_EQ(image.GetCharCount(), 2);
    EXPECT_EQ(image.ScreenCodes[0], 0);
    EXPECT_EQ(image.ScreenCodes[1], 1);
    EXPECT_EQ(image.ScreenCodes[2], 0);
    EXPECT_EQ(image.ScreenCodes[3], 1);
    EXPECT_EQ(image.ColorRam[2], 12);
    EXPECT_EQ(image.ColorRam[3], 5);
    EXPECT_EQ(image.Charset[0], a);
    EXPECT_EQ(image.Charset[1], b);
    EXPECT_EQ(image.GetHiresCount(), 2);
    EXPECT_EQ(image.GetMultiCount(), 2);
}

TEST(CharImage, ThousandDifferentCellsNumberTheirCharactersInCellOrder) {
    C64CharImage image;
    for (int p = 0; p < kCellCount; ++p) {
        const Char c = NumberedChar(p);
        image.AddCell(static_cast<std::uint8_t>(p % 16), c.data(), p);
    }
    EXPECT_EQ(image.GetCharCount(), 1000);
    for (int p = 0; p < kCellCount; ++p) {
        ASSERT_EQ(image.ScreenCodes[static_cast<std::size_t>(p)], p);
        ASSERT_EQ(image.Charset[static_cast<std::size_t>(p)], NumberedChar(p));
    }
    // Colour RAM values 0-7 count as hires, 8-15 as multicolour.
    EXPECT_EQ(image.GetHiresCount(), 504);
    EXPECT_EQ(image.GetMultiCount(), 496);
}

TEST(CharImage, AddCellOutsideTheScreenOrBeyondTheCharsetChangesNothing) {
    C64CharImage image;
    const Char c{0xFF, 0, 0, 0, 0, 0, 0, 0};
    image.AddCell(1, c.data(), -1);
    image.AddCell(1, c.data(), kCellCount);
    EXPECT_EQ(image.GetCharCount(), 0);
    EXPECT_EQ(image.GetHiresCount(), 0);

    for (int p = 0; p < kCellCount; ++p) {
        const Char n = NumberedChar(p);
        image.AddCell(9, n.data(), p);
    }
    // A 1001st different character has no place; the cell keeps what it had.
    const Char extra = NumberedChar(1001);
    image.AddCell(2, extra.data(), 5);
    EXPECT_EQ(image.GetCharCount(), 1000);
    EXPECT_EQ(image.ScreenCodes[5], 5);
    EXPECT_EQ(image.ColorRam[5], 9);
    EXPECT_EQ(image.GetMultiCount(), 1000);
    // An existing character is still shared.
    const Char again = NumberedChar(7);
    image.AddCell(2, again.data(), 5);
    EXPECT_EQ(image.ScreenCodes[5], 7);
    EXPECT_EQ(image.ColorRam[5], 2);
}

TEST(CharImage, ResetClearsContentButKeepsRegistersAndLimit) {
    C64CharImage image;
    EXPECT_EQ(image.GetMaxChars(), 256);
    image.SetRegisters(6, 11, 12);
    image.SetMaxChars(136);
    const Char c{0x81, 0, 0, 0, 0, 0, 0, 0x18};
    image.AddCell(9, c.data(), 40);
    image.AddCell(2, NumberedChar(3).data(), 41);
    EXPECT_TRUE(image.Fits());

    image.Reset();
    EXPECT_EQ(image.GetCharCount(), 0);
    EXPECT_EQ(image.GetHiresCount(), 0);
    EXPECT_EQ(image.GetMultiCount(), 0);
    EXPECT_FALSE(image.FitsFlag);
    EXPECT_EQ(image.ColorRam[40], 0);
    EXPECT_EQ(image.ScreenCodes[41], 0);
    EXPECT_EQ(image.Charset[0], Char{});
    EXPECT_EQ(image.Charset[1], Char{});
    EXPECT_EQ(image.GetMaxChars(), 136);
    EXPECT_EQ(image.BackgroundColor, 6);
    EXPECT_EQ(image.Multicolor1, 11);
    EXPECT_EQ(image.Multicolor2, 12);
}

TEST(CharImage, FitsIncludesEqualityAndSetMaxCharsDoesNotUpdateTheFlag) {
    C64CharImage image;
    for (int p = 0; p < 136; ++p)
        image.AddCell(0, NumberedChar(p).data(), p);
    struct Case {
        int maxChars;
        bool fits;
    };
    for (const Case& c : {Case{256, true}, Case{136, true}, Case{135, false}, Case{128, false}}) {
        image.SetMaxChars(c.maxChars);
        EXPECT_EQ(image.Fits(), c.fits) << c.maxChars;
        EXPECT_EQ(image.FitsFlag, c.fits) << c.maxChars;
    }
    image.SetMaxChars(256);
    EXPECT_FALSE(image.FitsFlag);
}

// The colour a pixel of the rendered picture shows, in TColor order.
TColor ShownAt(const Picture& picture, int x, int y) {
    return SwapRedBlue(picture.At(x, y));
}

TEST(DrawCharImage, HiresAndMulticolourCellsShowTheirColours) {
    const Palette p = VicePreset();
    C64CharImage image;
    image.SetRegisters(6, 11, 12);
    // Cell 0: hires, colour 3, leftmost pixel of row 0 and the rightmost of row 7 set.
    const Char hires{0x80, 0, 0, 0, 0, 0, 0, 0x01};
    image.AddCell(3, hires.data(), 0);
    // Cell 41 (row 1, column 1): multicolour with own colour 5, pairs 00 01 10 11 in row 2.
    const Char multi{0, 0, 0x1B, 0, 0, 0, 0, 0};
    image.AddCell(8 + 5, multi.data(), 41);

    Picture out(16, 16, 0x12345678u); // the wrong size is replaced
    DrawCharImage(image, out, p);
    ASSERT_EQ(out.width, 320);
    ASSERT_EQ(out.height, 200);
    ASSERT_EQ(out.pixels.size(), 64000u);

    EXPECT_EQ(ShownAt(out, 0, 0), p[3]);
    EXPECT_EQ(ShownAt(out, 1, 0), p[6]);
    EXPECT_EQ(ShownAt(out, 7, 7), p[3]);
    EXPECT_EQ(ShownAt(out, 6, 7), p[6]);
    const TColor row2[8] = {p[6], p[6], p[11], p[11], p[12], p[12], p[5], p[5]};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(ShownAt(out, 8 + x, 8 + 2), row2[x]) << x;
    EXPECT_EQ(ShownAt(out, 8, 8), p[6]);
    // The scan-line pixel is the colour with red and blue exchanged, fourth byte 0.
    EXPECT_EQ(out.At(0, 0), 0x0084C5CCu); // cyan 132, 197, 204
}

TEST(DrawCharImage, AResetImageIsAScreenOfTheBackgroundColour) {
    const Palette p = VicePreset();
    C64CharImage image;
    image.SetRegisters(14, 1, 2);
    image.AddCell(9, NumberedChar(1).data(), 10);
    image.Reset();
    Picture out;
    DrawCharImage(image, out, p);
    for (const std::uint32_t px : out.pixels)
        ASSERT_EQ(px, SwapRedBlue(p[14]));
}

TEST(DrawCharImage, EveryCellIsDrawnInItsPlace) {
    // Cell index k gets hires colour 1 + k % 7 with all bits set: every pixel of the
    // picture then tells which cell drew it.
    const Palette p = VicePreset();
    C64CharImage image;
    const Char full{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(static_cast<std::uint8_t>(1 + k % 7), full.data(), k);
    Picture out;
    DrawCharImage(image, out, p);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(ShownAt(out, x, y),
                      p[static_cast<std::size_t>(1 + ((y / 8) * 40 + x / 8) % 7)])
                << x << "," << y;
}

} // namespace
} // namespace mosaikon
