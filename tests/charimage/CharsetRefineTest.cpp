// The reduced charset brought closer to the picture: the summed cost never rises, the set
// never grows and stays whole, multicolour only stays so, a screen shown exactly stays as it
// is, cells pointed at the wrong characters find the right ones, and nothing changes for
// costs of the wrong size.
#include "charimage/CharsetRefine.h"

#include "charimage/CharsetCluster.h"
#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace mosaikon {
namespace {

// Every screen code names a character of the set, the set's counts agree with its cells.
void ExpectWhole(const C64CharImage& image, int resolution) {
    int hires = 0;
    std::vector<bool> used(static_cast<std::size_t>(image.CharCount), false);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        ASSERT_GE(image.ScreenCodes[c], 0);
        ASSERT_LT(image.ScreenCodes[c], image.CharCount);
        used[static_cast<std::size_t>(image.ScreenCodes[c])] = true;
        ASSERT_LE(image.ColorRam[c], 15);
        hires += image.ColorRam[c] < 8 ? 1 : 0;
        if (resolution != kResolutionMultiHires) {
            ASSERT_GE(image.ColorRam[c], 8) << "cell " << cell;
        }
    }
    EXPECT_EQ(image.HiresCount, hires);
    EXPECT_EQ(image.MultiCount, kCellCount - hires);
    for (std::size_t code = 0; code < used.size(); ++code)
        EXPECT_TRUE(used[code]) << "character " << code << " is used by no cell";
}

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
        const std::string file = std::string(MOSAIKON_PHOTOS_DIR) + "/" + c.photo + "-320x200.ppm";
        const auto input = testing::ReadPpm(file);
        ASSERT_TRUE(input.has_value());
        const ColorCosts costs = PictureColorCosts(*input, p);
        const RegisterChoice registers = CheapestRegisters(costs, c.resolution, 1).front();
        auto image = std::make_unique<C64CharImage>();
        Picture output;
        ASSERT_TRUE(ConvertToPicture(costs, p, registers, c.resolution, *image, output));
        image->SetMaxChars(c.maxChars);
        ReduceWithMethod(ReduceMethod::Cluster, *image, c.maxChars, *input, p,
                         kDefaultStructureWeight);
        ASSERT_LE(image->GetCharCount(), c.maxChars);
        const double before = *ImageCost(costs, *image);
        const int charsBefore = image->GetCharCount();

        const auto after = RefineToPicture(costs, c.resolution, *image, c.rounds);
        ASSERT_TRUE(after.has_value());
        // A reduced set leaves room: the cost falls, not only stays.
        EXPECT_LT(*after, before);
        EXPECT_NEAR(*after, *ImageCost(costs, *image), 1e-6 * before);
        EXPECT_LE(image->GetCharCount(), charsBefore);
        EXPECT_EQ(image->BackgroundColor, registers.background);
        EXPECT_EQ(image->Multicolor1, registers.multicolor1);
        EXPECT_EQ(image->Multicolor2, registers.multicolor2);
        ExpectWhole(*image, c.resolution);
    }
}

// Two characters in white on black, the left half of the screen showing the first, the right
// half the second; cells shown otherwise than the picture find their way back.
TEST(CharsetRefineTest, CellsFindTheirCharactersAndColours) {
    const Palette& p = PeptoPreset();
    const std::array<std::uint8_t, 8> stripes{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    const std::array<std::uint8_t, 8> frame{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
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
        auto truth = std::make_unique<C64CharImage>();
        truth->SetRegisters(0, 5, 6);
        for (int cell = 0; cell < kCellCount; ++cell)
            truth->AddCell(1, (cell % 40 < 20 ? stripes : frame).data(), cell);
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
        Picture drawn;
        DrawCharImage(*image, drawn, p);
        EXPECT_EQ(drawn, picture);
        ExpectWhole(*image, kResolutionMultiHires);
    }
}

TEST(CharsetRefineTest, AScreenShownExactlyStaysAsItIs) {
    const Palette& p = VicePreset();
    auto truth = std::make_unique<C64CharImage>();
    truth->SetRegisters(6, 14, 3);
    for (int cell = 0; cell < kCellCount; ++cell) {
        std::array<std::uint8_t, 8> character{};
        for (std::size_t y = 0; y < 8; ++y)
            character[y] =
                static_cast<std::uint8_t>((cell * 37 + static_cast<int>(y) * 11) % 7 * 29);
        truth->AddCell(static_cast<std::uint8_t>(cell % 16), character.data(), cell);
    }
    Picture picture;
    DrawCharImage(*truth, picture, p);
    const ColorCosts costs = PictureColorCosts(picture, p);
    auto image = std::make_unique<C64CharImage>(*truth);
    ASSERT_DOUBLE_EQ(*ImageCost(costs, *image), 0.0);
    ASSERT_TRUE(RefineToPicture(costs, kResolutionMultiHires, *image).has_value());
    EXPECT_EQ(image->CharCount, truth->CharCount);
    EXPECT_EQ(image->Charset, truth->Charset);
    EXPECT_EQ(image->ScreenCodes, truth->ScreenCodes);
    EXPECT_EQ(image->ColorRam, truth->ColorRam);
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
