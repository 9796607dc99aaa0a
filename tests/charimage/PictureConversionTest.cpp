// The conversion against the picture itself: legal pictures (made here, and MOSAIKON's own
// output pictures) come back exactly at every palette preset; each cell costs no more than
// Convert's way; pictures a screen cannot show are told apart; the preset of a picture.
#include "charimage/PictureConversion.h"

#include "charimage/BestLogo.h"
#include "charimage/CharsetCluster.h"
#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace mosaikon {
namespace {

struct Preset {
    const char* name;
    const Palette& palette;
};

std::vector<Preset> Presets() {
    return {{"vice", VicePreset()}, {"ccs", CcsPreset()}, {"pepto", PeptoPreset()}};
}

// A legal screen: the registers, a pool of `pool` random characters, and each cell a random
// character from the pool with a random colour RAM value (0-15, or 8-15 for multi only).
std::unique_ptr<C64CharImage> RandomScreen(unsigned seed, int pool, bool multiOnly) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 15), byte(0, 255), high(8, 15);
    auto image = std::make_unique<C64CharImage>();
    const int b = code(random);
    int m1 = code(random), m2 = code(random);
    image->SetRegisters(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(m1),
                        static_cast<std::uint8_t>(m2));
    std::vector<std::array<std::uint8_t, 8>> chars(static_cast<std::size_t>(pool));
    for (auto& c : chars)
        for (auto& v : c)
            v = static_cast<std::uint8_t>(byte(random));
    std::uniform_int_distribution<int> which(0, pool - 1);
    for (int cell = 0; cell < 1000; ++cell) {
        const auto value = static_cast<std::uint8_t>(multiOnly ? high(random) : code(random));
        image->AddCell(value, chars[static_cast<std::size_t>(which(random))].data(), cell);
    }
    return image;
}

std::optional<Picture> Photo(const std::string& name) {
    return testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
}

TEST(PictureConversionTest, LegalScreensComeBackExactlyAtEveryPreset) {
    struct Case {
        unsigned seed;
        int pool;
        bool multiOnly;
        int maxChars;
    };
    const Case cases[] = {{1, 100, false, 128},
                          {2, 128, false, 128},
                          {3, 60, true, 128},
                          {4, 250, false, 256},
                          {5, 200, true, 200}};
    for (const Preset& preset : Presets()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset.name) + " seed " + std::to_string(c.seed));
            auto screen = RandomScreen(c.seed, c.pool, c.multiOnly);
            Picture picture;
            DrawCharImage(*screen, picture, preset.palette);
            const int resolution = c.multiOnly ? kResolutionMultiOnly : kResolutionMultiHires;
            const auto logo = FindExactLogo(picture, preset.palette, resolution, c.maxChars);
            ASSERT_TRUE(logo.has_value());
            EXPECT_EQ(logo->output, picture);
            EXPECT_LE(logo->image.GetCharCount(), c.maxChars);
            Picture drawn;
            DrawCharImage(logo->image, drawn, preset.palette);
            EXPECT_EQ(drawn, picture);
            if (c.multiOnly) {
                EXPECT_EQ(logo->image.GetHiresCount(), 0);
            }
        }
    }
}

// MOSAIKON's own logos (the photographs through the proposal, reduced by merging or by
// cluster) converted again give the same picture within the logo's own limit, though the
// characters of cells with a choice (own colour = a shared one) mix their pairs freely.
TEST(PictureConversionTest, OwnOutputPicturesComeBackExactly) {
    struct Case {
        const char* photo;
        ReduceMethod method;
        int resolution;
        int maxChars;
    };
    const Case cases[] = {{"astronaut", ReduceMethod::Cluster, kResolutionMultiHires, 128},
                          {"coffee", ReduceMethod::Merge, kResolutionMultiHires, 200},
                          {"rocket", ReduceMethod::Cluster, kResolutionMultiOnly, 128}};
    for (const Preset& preset : Presets()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset.name) + " " + c.photo);
            const auto input = Photo(c.photo);
            ASSERT_TRUE(input.has_value());
            Picture work;
            const RegisterChoice registers = ChooseRegisterColors(
                ReduceColors(*input, work, preset.palette, kDitherNone, kBrightnessNormal));
            C64CharImage image;
            Picture output;
            ASSERT_TRUE(Convert(work, preset.palette, registers, c.resolution, image, output));
            image.SetMaxChars(c.maxChars);
            ReduceWithMethod(c.method, image, c.maxChars, *input, preset.palette);
            DrawCharImage(image, output, preset.palette);

            const auto logo = FindExactLogo(output, preset.palette, c.resolution, c.maxChars);
            ASSERT_TRUE(logo.has_value());
            EXPECT_EQ(logo->output, output);
            // The same registers show it exactly, and the search keeps within the limit.
            const auto codes = PaletteCodes(output, preset.palette);
            ASSERT_TRUE(codes.has_value());
            EXPECT_TRUE(ShowsExactly(*codes, registers, c.resolution));
            EXPECT_LE(logo->image.GetCharCount(), c.maxChars);
        }
    }
}

// The triples are converted on several threads; the logo chosen is the one the first of the
// triples with the fewest characters gives, on one thread or many.
TEST(PictureConversionTest, TheSameExactLogoOnAnyNumberOfThreads) {
    struct Case {
        unsigned seed;
        int pool;
        bool multiOnly;
        int maxChars;
    };
    const Case cases[] = {{11, 40, false, 128}, {12, 120, true, 128}, {13, 250, false, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        auto screen = RandomScreen(c.seed, c.pool, c.multiOnly);
        Picture picture;
        DrawCharImage(*screen, picture, VicePreset());
        const int resolution = c.multiOnly ? kResolutionMultiOnly : kResolutionMultiHires;
        const auto one = FindExactLogo(picture, VicePreset(), resolution, c.maxChars, 1);
        ASSERT_TRUE(one.has_value());
        for (const int threads : {2, 3, 6, 48}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const auto many = FindExactLogo(picture, VicePreset(), resolution, c.maxChars, threads);
            ASSERT_TRUE(many.has_value());
            EXPECT_EQ(many->registers.background, one->registers.background);
            EXPECT_EQ(many->registers.multicolor1, one->registers.multicolor1);
            EXPECT_EQ(many->registers.multicolor2, one->registers.multicolor2);
            EXPECT_EQ(many->image.GetCharCount(), one->image.GetCharCount());
            EXPECT_EQ(many->output, one->output);
        }
    }
}

TEST(PictureConversionTest, PicturesNoScreenShowsAreToldApart) {
    const Palette& p = VicePreset();
    Picture picture(320, 200, SwapRedBlue(p[0]));
    // A hires cell of three colours cannot be shown in hires, and its pairs are not doubled.
    picture.At(0, 0) = SwapRedBlue(p[1]);
    picture.At(1, 0) = SwapRedBlue(p[2]);
    const auto codes = PaletteCodes(picture, p);
    ASSERT_TRUE(codes.has_value());
    EXPECT_FALSE(ShowsExactly(*codes, {0, 1, 2}, kResolutionMultiHires));
    // Doubling the pairs makes it a multicolour cell; colour 10 cannot be its own colour.
    picture.At(1, 0) = SwapRedBlue(p[1]);
    picture.At(2, 0) = SwapRedBlue(p[10]);
    picture.At(3, 0) = SwapRedBlue(p[10]);
    const auto doubled = PaletteCodes(picture, p);
    ASSERT_TRUE(doubled.has_value());
    EXPECT_TRUE(ShowsExactly(*doubled, {0, 1, 10}, kResolutionMultiOnly));
    EXPECT_TRUE(ShowsExactly(*doubled, {0, 3, 10}, kResolutionMultiOnly)); // 1 its own
    EXPECT_FALSE(ShowsExactly(*doubled, {0, 1, 3}, kResolutionMultiOnly));
    // Two colours 8-15 besides the background: only the registers can hold them.
    picture.At(4, 0) = SwapRedBlue(p[9]);
    picture.At(5, 0) = SwapRedBlue(p[9]);
    const auto wide = PaletteCodes(picture, p);
    ASSERT_TRUE(wide.has_value());
    EXPECT_FALSE(ShowsExactly(*wide, {0, 1, 10}, kResolutionMultiHires));
    EXPECT_TRUE(ShowsExactly(*wide, {0, 9, 10}, kResolutionMultiHires));
    const auto logo = FindExactLogo(picture, p, kResolutionMultiHires, 128);
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->output, picture);

    // A colour that is not in the palette.
    picture.At(100, 100) = 0x123456u;
    EXPECT_FALSE(PaletteCodes(picture, p).has_value());
    EXPECT_FALSE(FindExactLogo(picture, p, kResolutionMultiHires, 256).has_value());
    // More different characters than the limit.
    auto screen = RandomScreen(7, 300, false);
    Picture crowded;
    DrawCharImage(*screen, crowded, p);
    EXPECT_FALSE(FindExactLogo(crowded, p, kResolutionMultiHires, 256).has_value());
    EXPECT_TRUE(FindExactLogo(crowded, p, kResolutionMultiHires, 1000).has_value());
}

// Summed over a picture, the cost of showing each pixel as `shown` shows it.
double CostOf(const ColorCosts& costs, const Picture& shown, const Palette& palette) {
    const auto codes = PaletteCodes(shown, palette);
    double total = 0.0;
    for (std::size_t i = 0; codes && i < codes->size(); ++i)
        total += costs[i][(*codes)[i]];
    return total;
}

TEST(PictureConversionTest, EachCellCostsNoMoreThanConvertsWay) {
    struct Case {
        const char* photo;
        int resolution;
    };
    for (const Case& c :
         {Case{"chelsea", kResolutionMultiHires}, Case{"coins", kResolutionMultiOnly}}) {
        SCOPED_TRACE(c.photo);
        const auto input = Photo(c.photo);
        ASSERT_TRUE(input.has_value());
        const Palette& p = VicePreset();
        Picture work;
        const RegisterChoice registers =
            ChooseRegisterColors(ReduceColors(*input, work, p, kDitherNone, kBrightnessNormal));
        const ColorCosts costs = PictureColorCosts(*input, p);
        C64CharImage converted, direct;
        Picture convertedOutput, directOutput;
        ASSERT_TRUE(Convert(work, p, registers, c.resolution, converted, convertedOutput));
        const auto total =
            ConvertToPicture(costs, p, registers, c.resolution, direct, directOutput);
        ASSERT_TRUE(total.has_value());
        EXPECT_NEAR(*total, CostOf(costs, directOutput, p), 1e-6 * *total);
        EXPECT_LT(*total, CostOf(costs, convertedOutput, p));
        if (c.resolution == kResolutionMultiOnly) {
            EXPECT_EQ(direct.GetHiresCount(), 0);
        }
        // Cell by cell, too: the cheapest way costs no more than Convert's cell.
        const auto convertedCodes = PaletteCodes(convertedOutput, p);
        ASSERT_TRUE(convertedCodes.has_value());
        for (int cell = 0; cell < 1000; cell += 37) {
            const auto choices =
                CheapestCellChoices(costs, cell / 40, cell % 40, registers, c.resolution);
            ASSERT_FALSE(choices.empty());
            double convertCost = 0.0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const auto i =
                        static_cast<std::size_t>((cell / 40 * 8 + y) * 320 + cell % 40 * 8 + x);
                    convertCost += costs[i][(*convertedCodes)[i]];
                }
            EXPECT_LE(choices.front().cost, convertCost + 1e-6);
        }
    }
}

// The colours CheapestRegisters names first cost (through ConvertToPicture) no more than any
// other triple, and what it prices is what the conversion then costs.
TEST(PictureConversionTest, CheapestRegistersAreTheCheapestTriples) {
    const auto input = Photo("coins");
    ASSERT_TRUE(input.has_value());
    const Palette& p = VicePreset();
    const ColorCosts costs = PictureColorCosts(*input, p);
    for (const int resolution : {kResolutionMultiHires, kResolutionMultiOnly}) {
        SCOPED_TRACE(resolution);
        const auto cheapest = CheapestRegisters(costs, resolution, 3, 16, 3);
        ASSERT_EQ(cheapest.size(), 3u);
        const auto costOf = [&](const RegisterChoice& r) {
            C64CharImage image;
            Picture output;
            return ConvertToPicture(costs, p, r, resolution, image, output).value_or(-1.0);
        };
        const double first = costOf(cheapest[0]);
        EXPECT_LE(first, costOf(cheapest[1]) * (1 + 1e-6));
        EXPECT_LE(costOf(cheapest[1]), costOf(cheapest[2]) * (1 + 1e-6));
        // The order of the multicolours does not change the cost.
        const RegisterChoice swapped{cheapest[0].background, cheapest[0].multicolor2,
                                     cheapest[0].multicolor1};
        EXPECT_NEAR(costOf(swapped), first, 1e-6 * first);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> code(0, 15);
        for (int i = 0; i < 12; ++i) {
            const RegisterChoice r{code(random), code(random), code(random)};
            EXPECT_LE(first, costOf(r) * (1 + 1e-6))
                << r.background << ' ' << r.multicolor1 << ' ' << r.multicolor2;
        }
    }
    EXPECT_TRUE(CheapestRegisters({}, kResolutionMultiHires, 3).empty());
}

// The pricing runs on several threads; the list, ties in their order included, is the same
// on one and on eight: for a photograph and for a flat screen on which many triples cost the
// same.
TEST(PictureConversionTest, CheapestRegistersTheSameOnAnyNumberOfThreads) {
    const auto input = Photo("coins");
    ASSERT_TRUE(input.has_value());
    const Palette& p = VicePreset();
    Picture flat(320, 200, SwapRedBlue(p[6]));
    for (int x = 0; x < 160; ++x)
        flat.At(x, 7) = SwapRedBlue(p[14]);
    struct Case {
        const Picture* picture;
        int resolution;
    };
    const Case cases[] = {{&input.value(), kResolutionMultiHires},
                          {&flat, kResolutionMultiHires},
                          {&flat, kResolutionMultiOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        const ColorCosts costs = PictureColorCosts(*c.picture, p);
        const auto one = CheapestRegisters(costs, c.resolution, 12, 5, 1);
        const auto many = CheapestRegisters(costs, c.resolution, 12, 5, 8);
        ASSERT_EQ(one.size(), 12u);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(many[i].background, one[i].background) << i;
            EXPECT_EQ(many[i].multicolor1, one[i].multicolor1) << i;
            EXPECT_EQ(many[i].multicolor2, one[i].multicolor2) << i;
        }
    }
}

TEST(PictureConversionTest, ThePresetOfAPicture) {
    for (const Preset& preset : Presets()) {
        auto screen = RandomScreen(11, 100, false);
        Picture picture;
        DrawCharImage(*screen, picture, preset.palette);
        const PresetChoice found = PresetOfPicture(picture);
        EXPECT_TRUE(found.exact) << preset.name;
        EXPECT_EQ(found.name, preset.name);
        EXPECT_EQ(found.palette, preset.palette);
    }
    const auto photo = Photo("astronaut");
    ASSERT_TRUE(photo.has_value());
    const PresetChoice none = PresetOfPicture(*photo);
    EXPECT_FALSE(none.exact);
    EXPECT_EQ(none.name, "vice");
    EXPECT_EQ(none.palette, VicePreset());
}

} // namespace
} // namespace mosaikon
