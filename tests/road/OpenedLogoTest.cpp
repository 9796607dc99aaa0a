// A logo opened from a file as the studio shows it: the logo itself, in the palette, standing
// in for the pictures; a smaller map's area with its pictures; drawn again in another palette
// with its edits kept.
#include "road/OpenedLogo.h"

#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// Characters 0 .. chars-1 (each unlike the others) over the screen, in colours 0-15.
C64CharImage Logo(int chars) {
    C64CharImage image;
    image.SetRegisters(6, 14, 3);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int k = (cell * 13) % chars;
        const std::uint8_t c[8] = {
            static_cast<std::uint8_t>(k), 0x81, 0x42, 0x24, 0x18, 0x24, 0x42, 0x81};
        image.AddCell(static_cast<std::uint8_t>(cell % 16), c, cell);
    }
    return image;
}

std::array<std::uint8_t, kPrgFileSize> Prg(C64CharImage image) {
    return image.BuildPrgImage();
}

TEST(OpenedLogo, TheLogoStandsInForThePicturesAndFitsTheCharset) {
    const C64CharImage logo = Logo(200);
    const RoadResult result = OpenedLogoResult(logo, CellArea{}, PeptoPreset());
    EXPECT_EQ(Prg(result.image), Prg(logo));
    EXPECT_EQ(result.image.GetMaxChars(), 256);
    EXPECT_EQ(result.image.GetCharCount(), 200);
    EXPECT_EQ(result.charsBefore, 200);
    EXPECT_EQ(result.registers.background, 6);
    EXPECT_EQ(result.registers.multicolor1, 14);
    EXPECT_EQ(result.registers.multicolor2, 3);
    Picture drawn;
    DrawCharImage(logo, drawn, PeptoPreset());
    EXPECT_EQ(result.output, drawn);
    EXPECT_EQ(result.input, drawn);
    EXPECT_EQ(result.work, drawn);
    EXPECT_FALSE(result.area);
}

TEST(OpenedLogo, ASmallerMapIsItsAreaAndAnotherPaletteKeepsTheEdits) {
    const C64CharImage logo = Logo(60);
    const CellArea area{0, 0, 13, 4};
    RoadResult result = OpenedLogoResult(logo, area, VicePreset());
    ASSERT_TRUE(result.area);
    EXPECT_EQ(result.area->cells, area);
    EXPECT_TRUE(result.area->fits);
    EXPECT_EQ(result.areaInput.width, 13 * 8);
    EXPECT_EQ(result.areaInput.height, 4 * 8);
    EXPECT_EQ(result.areaInput, CropArea(area, result.input));
    EXPECT_EQ(result.area->output, result.output);

    // An edited logo drawn in another palette: the output shows the edit, the input the
    // logo as it was opened.
    result.image.Charset[5][0] ^= 0xFF;
    RedrawOpenedLogo(result, logo, CcsPreset());
    Picture opened, edited;
    DrawCharImage(logo, opened, CcsPreset());
    DrawCharImage(result.image, edited, CcsPreset());
    EXPECT_EQ(result.input, opened);
    EXPECT_EQ(result.work, opened);
    EXPECT_EQ(result.output, edited);
    EXPECT_FALSE(result.output == opened);
    EXPECT_EQ(result.areaInput, CropArea(area, opened));
    EXPECT_EQ(result.area->output, edited);
}

} // namespace
} // namespace mosaikon
