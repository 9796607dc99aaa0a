// For the tests of charsets chosen again against the picture: whether an image is whole (every
// screen code names a character of the set, every character is used, the mode counts agree
// with the cells), and two screens to start from.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"
#include "charimage/CharsetCluster.h"
#include "charimage/PictureConversion.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

// Every screen code names a character of the set, the set's counts agree with its cells.
inline void ExpectWhole(const C64CharImage& image, int resolution) {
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

// Whole, and still with the shared colours it had.
inline void ExpectWholeWith(const C64CharImage& image, const RegisterChoice& registers,
                            int resolution) {
    EXPECT_EQ(image.BackgroundColor, registers.background);
    EXPECT_EQ(image.Multicolor1, registers.multicolor1);
    EXPECT_EQ(image.Multicolor2, registers.multicolor2);
    ExpectWhole(image, resolution);
}

// Drawn, the image shows the picture pixel for pixel.
inline void ExpectDrawsAs(const C64CharImage& image, const Picture& picture,
                          const Palette& palette) {
    Picture drawn;
    DrawCharImage(image, drawn, palette);
    EXPECT_EQ(drawn, picture);
}

// Two characters on $D021 black, $D022 green, $D023 blue: the left half of the screen the
// stripes, the right half the frame, all in white.
constexpr std::array<std::uint8_t, 8> kStripes{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
constexpr std::array<std::uint8_t, 8> kFrame{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
inline std::unique_ptr<C64CharImage> TwoCharacterScreen() {
    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(0, 5, 6);
    for (int cell = 0; cell < kCellCount; ++cell)
        image->AddCell(1, (cell % 40 < 20 ? kStripes : kFrame).data(), cell);
    return image;
}

// Many characters in every colour RAM value, hires and multicolour, `seed` varying them.
inline std::unique_ptr<C64CharImage> VariedScreen(int seed) {
    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(6, 14, 3);
    for (int cell = 0; cell < kCellCount; ++cell) {
        std::array<std::uint8_t, 8> character{};
        for (std::size_t y = 0; y < 8; ++y)
            character[y] =
                static_cast<std::uint8_t>((cell * (seed + 36) + static_cast<int>(y) * 11) % 7 * 29);
        image->AddCell(static_cast<std::uint8_t>(cell % 16), character.data(), cell);
    }
    return image;
}

// The same characters, cells and colour RAM.
inline void ExpectSameImage(const C64CharImage& image, const C64CharImage& truth) {
    EXPECT_EQ(image.CharCount, truth.CharCount);
    EXPECT_EQ(image.Charset, truth.Charset);
    EXPECT_EQ(image.ScreenCodes, truth.ScreenCodes);
    EXPECT_EQ(image.ColorRam, truth.ColorRam);
}

// A photograph converted against itself with its cheapest shared colours and reduced by
// cluster to maxChars characters.
struct ReducedPhoto {
    Picture input;
    ColorCosts costs;
    RegisterChoice registers{};
    std::unique_ptr<C64CharImage> image;
};
inline std::optional<ReducedPhoto> ReducePhoto(const char* photo, const Palette& palette,
                                               int resolution, int maxChars) {
    const std::string file = std::string(MOSAIKON_PHOTOS_DIR) + "/" + photo + "-320x200.ppm";
    auto input = testing::ReadPpm(file);
    if (!input)
        return std::nullopt;
    ReducedPhoto r{*input, PictureColorCosts(*input, palette), {}, nullptr};
    r.registers = CheapestRegisters(r.costs, resolution, 1).front();
    r.image = std::make_unique<C64CharImage>();
    Picture output;
    if (!ConvertToPicture(r.costs, palette, r.registers, resolution, *r.image, output))
        return std::nullopt;
    r.image->SetMaxChars(maxChars);
    ReduceWithMethod(ReduceMethod::Cluster, *r.image, maxChars, r.input, palette,
                     kDefaultStructureWeight);
    return r;
}

} // namespace mosaikon
