// The reduced charset brought closer to the picture: the summed cost never rises, the set
// never grows and stays whole, multicolour only stays so, a screen shown exactly stays as it
// is, cells pointed at the wrong characters find the right ones, and nothing changes for
// costs of the wrong size.
#include "charimage/CharsetRefine.h"

#include "charimage/CharsetCluster.h"
#include "palette/PaletteModel.h"
#include "tests/charimage/WholeImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace mosaikon {
namespace {

TEST(CharsetRefineTest, NeverCostsMoreAndKeepsTheSetWhole) {
    // The limit, the resolution and how many rounds are allowed.
    struct Case {
        int maxChars;
        int resolution;
        int rounds;
        const char* photo;
    };
    const Case cases[] = {{64, kResolutionMultiHires, 1, "coins"},
                          {128, kResolutionMultiOnly, 2, "retina"},
                          {200, kResolutionMultiHires, 4, "chelsea"}};
    const Palette& p = VicePreset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        auto photo = ReducePhoto(c.photo, p, c.resolution, c.maxChars);
        ASSERT_TRUE(photo.has_value());
        const ColorCosts& costs = photo->costs;
        const RegisterChoice registers = photo->registers;
        C64CharImage* image = photo->image.get();
        ASSERT_LE(image->GetCharCount(), c.maxChars);
        const double before = *ImageCost(costs, *image);
        const int charsBefore = image->GetCharCount();

        const auto after = RefineToPicture(costs, c.resolution, *image, c.rounds);
        ASSERT_TRUE(after.has_value());
        // A reduced set leaves room: the cost falls, not only stays.
        EXPECT_LT(*after, before);
        EXPECT_NEAR(*after, *ImageCost(costs, *image), 1e-6 * before);
        EXPECT_LE(image->GetCharCount(), charsBefore);
        ExpectWholeWith(*image, registers, c.resolution);
    }
}

// Two characters in white on black, the left half of the screen showing the first, the right
// half the second; cells shown otherwise than the picture find their way back.
TEST(CharsetRefineTest, CellsFindTheirCharactersAndColours) {
    const Palette& p = PeptoPreset();
    struct Case {
        const char* name;
        std::uint8_t leftRam; // how the left half is shown before
        int leftCode;
    };
    const Case cases[] = {{"every cell the frame", 1, 1},
                          {"left half in red", 2, 0},
                          {"left half multicolour in red", 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto truth = TwoCharacterScreen();
        Picture picture;
        DrawCharImage(*truth, picture, p);
        const ColorCosts costs = PictureColorCosts(picture, p);

        auto image = std::make_unique<C64CharImage>(*truth);
        for (int cell = 0; cell < kCellCount; ++cell)
            if (cell % 40 < 20) {
                image->ScreenCodes[static_cast<std::size_t>(cell)] = c.leftCode;
                image->ColorRam[static_cast<std::size_t>(cell)] = c.leftRam;
            }
        ASSERT_GT(*ImageCost(costs, *image), 0.0);
        const auto after = RefineToPicture(costs, kResolutionMultiHires, *image);
        ASSERT_TRUE(after.has_value());
        EXPECT_DOUBLE_EQ(*after, 0.0);
        ExpectDrawsAs(*image, picture, p);
        ExpectWhole(*image, kResolutionMultiHires);
    }
}

TEST(CharsetRefineTest, AScreenShownExactlyStaysAsItIs) {
    const Palette& p = VicePreset();
    const auto truth = VariedScreen(1);
    Picture picture;
    DrawCharImage(*truth, picture, p);
    const ColorCosts costs = PictureColorCosts(picture, p);
    auto image = std::make_unique<C64CharImage>(*truth);
    ASSERT_DOUBLE_EQ(*ImageCost(costs, *image), 0.0);
    ASSERT_TRUE(RefineToPicture(costs, kResolutionMultiHires, *image).has_value());
    ExpectSameImage(*image, *truth);
}

TEST(CharsetRefineTest, CostsOfTheWrongSizeChangeNothing) {
    auto image = std::make_unique<C64CharImage>();
    const std::array<std::uint8_t, 8> character{1, 2, 3, 4, 5, 6, 7, 8};
    for (int cell = 0; cell < kCellCount; ++cell)
        image->AddCell(3, character.data(), cell);
    const auto before = std::make_unique<C64CharImage>(*image);
    for (const std::size_t size : {std::size_t{0}, std::size_t{320 * 199}}) {
        const ColorCosts costs(size);
        EXPECT_FALSE(RefineToPicture(costs, kResolutionMultiHires, *image).has_value());
        EXPECT_FALSE(ImageCost(costs, *image).has_value());
        EXPECT_EQ(image->ScreenCodes, before->ScreenCodes);
        EXPECT_EQ(image->Charset, before->Charset);
    }
}

} // namespace
} // namespace mosaikon
