// The characters left free below the limit given back to the cells that lose most: the summed
// cost never rises and falls where room and loss are, the set stays within the limit and
// whole, the shared colours stay, an exact screen stays as it is, and refused inputs change
// nothing.
#include "charimage/CharsetFill.h"

#include "charimage/CharsetCluster.h"
#include "charimage/CharsetRefine.h"
#include "palette/PaletteModel.h"
#include "tests/charimage/WholeImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace mosaikon {
namespace {

TEST(CharsetFillTest, SpendsTheFreeCharactersWhereTheyPay) {
    // The reduction's limit, the limit the fill may grow to, the resolution, the photograph.
    struct Case {
        int reducedTo;
        int maxChars;
        int resolution;
        const char* photo;
    };
    const Case cases[] = {{64, 64, kResolutionMultiHires, "coins"},
                          {60, 128, kResolutionMultiOnly, "retina"},
                          {100, 101, kResolutionMultiHires, "chelsea"}};
    const Palette& p = VicePreset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        auto photo = ReducePhoto(c.photo, p, c.resolution, c.reducedTo);
        ASSERT_TRUE(photo.has_value());
        const ColorCosts& costs = photo->costs;
        const RegisterChoice registers = photo->registers;
        C64CharImage* image = photo->image.get();
        ASSERT_TRUE(RefineToPicture(costs, c.resolution, *image).has_value());
        const double before = *ImageCost(costs, *image);
        const int charsBefore = image->GetCharCount();

        const auto after = FillFreeCharacters(costs, c.resolution, c.maxChars, *image);
        ASSERT_TRUE(after.has_value());
        EXPECT_NEAR(*after, *ImageCost(costs, *image), 1e-6 * before);
        EXPECT_LE(*after, before);
        EXPECT_LE(image->GetCharCount(), c.maxChars);
        if (c.maxChars > charsBefore) {
            // Room, and a photograph's cells lose to the sharing: the cost falls.
            EXPECT_LT(*after, before);
            EXPECT_GT(image->GetCharCount(), charsBefore);
        }
        ExpectWholeWith(*image, registers, c.resolution);
    }
}

// Two characters on the screen, the set holding one: with room for a second the screen comes
// back exactly; without room it stays one character.
TEST(CharsetFillTest, ALostCharacterComesBackWhenThereIsRoom) {
    const Palette& p = PeptoPreset();
    const auto truth = TwoCharacterScreen();
    Picture picture;
    DrawCharImage(*truth, picture, p);
    const ColorCosts costs = PictureColorCosts(picture, p);
    for (const int maxChars : {1, 2, 3}) {
        SCOPED_TRACE(maxChars);
        auto image = std::make_unique<C64CharImage>(*truth);
        image->Charset[1] = {};
        image->CharCount = 1;
        image->ScreenCodes.fill(0);
        const double before = *ImageCost(costs, *image);
        ASSERT_GT(before, 0.0);
        const auto after = FillFreeCharacters(costs, kResolutionMultiHires, maxChars, *image);
        ASSERT_TRUE(after.has_value());
        if (maxChars == 1) {
            EXPECT_EQ(image->CharCount, 1);
            EXPECT_LE(*after, before);
        } else {
            EXPECT_DOUBLE_EQ(*after, 0.0);
            EXPECT_EQ(image->CharCount, 2);
            ExpectDrawsAs(*image, picture, p);
        }
        ExpectWhole(*image, kResolutionMultiHires);
    }
}

TEST(CharsetFillTest, AScreenShownExactlyStaysAsItIs) {
    const Palette& p = VicePreset();
    const auto truth = VariedScreen(-23);
    Picture picture;
    DrawCharImage(*truth, picture, p);
    const ColorCosts costs = PictureColorCosts(picture, p);
    auto image = std::make_unique<C64CharImage>(*truth);
    ASSERT_LT(image->CharCount, 256);
    ASSERT_DOUBLE_EQ(*ImageCost(costs, *image), 0.0);
    ASSERT_TRUE(FillFreeCharacters(costs, kResolutionMultiHires, 256, *image).has_value());
    ExpectSameImage(*image, *truth);
}

TEST(CharsetFillTest, RefusedInputsChangeNothing) {
    auto image = std::make_unique<C64CharImage>();
    const std::array<std::uint8_t, 8> first{1, 2, 3, 4, 5, 6, 7, 8};
    const std::array<std::uint8_t, 8> second{8, 7, 6, 5, 4, 3, 2, 1};
    for (int cell = 0; cell < kCellCount; ++cell)
        image->AddCell(3, (cell % 2 == 0 ? first : second).data(), cell);
    ASSERT_EQ(image->CharCount, 2);
    const auto before = std::make_unique<C64CharImage>(*image);
    const ColorCosts good(static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight);
    // The costs' size and the limit.
    struct Case {
        std::size_t size;
        int maxChars;
    };
    const Case cases[] = {
        {0, 100}, {320 * 199, 100}, {good.size(), 0}, {good.size(), 1}, {good.size(), 257}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " costs, limit " << c.maxChars);
        const ColorCosts costs(c.size);
        EXPECT_FALSE(
            FillFreeCharacters(costs, kResolutionMultiHires, c.maxChars, *image).has_value());
        EXPECT_EQ(image->CharCount, before->CharCount);
        EXPECT_EQ(image->ScreenCodes, before->ScreenCodes);
        EXPECT_EQ(image->Charset, before->Charset);
        EXPECT_EQ(image->ColorRam, before->ColorRam);
    }
}

} // namespace
} // namespace mosaikon
