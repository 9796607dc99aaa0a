// The further ways to Process: every method writes a work picture of the palette's colours
// only, strength 0 is None, full-strength Stevenson-Arce is the Part's pass, the ordered
// patterns repeat, error diffusion comes closer to the photographs than None and still mixes
// a flat colour to its mean, and the perceptual match beats the Normal one.
#include "reduce/Dithering.h"

#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>

namespace mosaikon {
namespace {

constexpr DitherMethod kAllMethods[] = {DitherMethod::None,           DitherMethod::StevensonArce,
                                        DitherMethod::FloydSteinberg, DitherMethod::Atkinson,
                                        DitherMethod::SierraLite,     DitherMethod::Bayer4,
                                        DitherMethod::Bayer8};
constexpr DitherMethod kDiffusion[] = {DitherMethod::StevensonArce, DitherMethod::FloydSteinberg,
                                       DitherMethod::Atkinson, DitherMethod::SierraLite};
constexpr int kMatches[] = {kBrightnessReduced, kBrightnessNormal, kBrightnessPerceptual};
constexpr const char* kPhotos[] = {"astronaut", "camera", "chelsea",           "clock_motion",
                                   "coffee",    "coins",  "hubble_deep_field", "ihc",
                                   "retina",    "rocket"};

Picture Photo(const std::string& name) {
    const auto p = testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
    return p ? *p : Picture(1, 1);
}

// A picture of random colours, with a fourth byte that must be ignored.
Picture Noise(unsigned seed) {
    std::mt19937 random(seed);
    Picture p;
    for (auto& pixel : p.pixels)
        pixel = random();
    return p;
}

Palette Shuffled() {
    // Another palette with a repeated colour, so that codes and colours differ.
    Palette p = PeptoPreset();
    std::swap(p[1], p[9]);
    p[14] = p[3];
    return p;
}

TEST(DitheringTest, EveryMethodWritesOnlyPaletteColoursAndCountsThem) {
    const Picture input = Noise(7);
    for (const Palette& palette : {VicePreset(), Shuffled()}) {
        for (const DitherMethod method : kAllMethods) {
            for (const int match : kMatches) {
                for (const int strength : {100, 37}) {
                    Picture work;
                    const PixelCounts counts =
                        ReduceColorsWith(input, work, palette, {method, strength, match});
                    ASSERT_EQ(work.width, 320);
                    ASSERT_EQ(work.height, 200);
                    PixelCounts seen{};
                    for (const std::uint32_t pixel : work.pixels) {
                        const TColor c = SwapRedBlue(pixel);
                        const auto at = std::find(palette.begin(), palette.end(), c);
                        ASSERT_NE(at, palette.end()) << DitherMethodName(method) << " " << match;
                        ++seen[static_cast<std::size_t>(at - palette.begin())];
                    }
                    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 64000);
                    // Counted by code; a repeated colour is counted under one of its codes.
                    for (std::size_t k = 0; k < 16; ++k) {
                        const auto first = static_cast<std::size_t>(
                            std::find(palette.begin(), palette.end(), palette[k]) -
                            palette.begin());
                        if (first == k) {
                            int sum = 0;
                            for (std::size_t j = 0; j < 16; ++j)
                                sum += palette[j] == palette[k] ? counts[j] : 0;
                            EXPECT_EQ(sum, seen[k]) << DitherMethodName(method) << " code " << k;
                        }
                    }
                }
            }
        }
    }
}

TEST(DitheringTest, StrengthZeroIsNone) {
    for (const Picture& input : {Noise(3), Photo("coffee")}) {
        for (const int match : kMatches) {
            Picture none;
            const PixelCounts noneCounts =
                ReduceColorsWith(input, none, VicePreset(), {DitherMethod::None, 100, match});
            for (const DitherMethod method : kAllMethods) {
                Picture work;
                EXPECT_EQ(ReduceColorsWith(input, work, VicePreset(), {method, 0, match}),
                          noneCounts)
                    << DitherMethodName(method);
                EXPECT_TRUE(work == none) << DitherMethodName(method) << " " << match;
            }
        }
    }
}

TEST(DitheringTest, FullStevensonArceAndNoneAreThePartsPass) {
    const Picture input = Photo("chelsea");
    for (const auto& [method, index, brightness] :
         {std::tuple{DitherMethod::StevensonArce, kDitherStevensonArce, kBrightnessReduced},
          std::tuple{DitherMethod::None, kDitherNone, kBrightnessReduced},
          std::tuple{DitherMethod::None, kDitherNone, kBrightnessNormal}}) {
        Picture expected, work;
        const PixelCounts counts = ReduceColors(input, expected, VicePreset(), index, brightness);
        EXPECT_EQ(ReduceColorsWith(input, work, VicePreset(), {method, 100, brightness}), counts);
        EXPECT_TRUE(work == expected);
    }
    // Below full strength the diffusion is weaker: the picture changes.
    Picture full, half;
    ReduceColorsWith(input, full, VicePreset(),
                     {DitherMethod::StevensonArce, 100, kBrightnessReduced});
    ReduceColorsWith(input, half, VicePreset(),
                     {DitherMethod::StevensonArce, 50, kBrightnessReduced});
    EXPECT_FALSE(full == half);
}

TEST(DitheringTest, OrderedPatternsRepeatOverFlatColour) {
    // A flat colour between two palette colours: the pattern shows, and repeats with the
    // matrix, so every 8 x 8 cell is the same.
    Picture input(320, 200, SwapRedBlue(MakeColor(90, 90, 90)));
    for (const auto& [method, size] :
         {std::pair{DitherMethod::Bayer4, 4}, std::pair{DitherMethod::Bayer8, 8}}) {
        Picture work;
        const PixelCounts counts =
            ReduceColorsWith(input, work, VicePreset(), {method, 100, kBrightnessNormal});
        EXPECT_GE(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; }), 2);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(work.At(x, y), work.At(x % size, y % size)) << x << "," << y;
    }
}

// With the Normal match on every photograph; with the perceptual one on average (in the
// dark sky of hubble_deep_field the error carried in sRGB values leaves dots that OKLab
// does not see as far).
TEST(DitheringTest, ErrorDiffusionComesCloserToThePhotosThanNone) {
    for (const int match : {kBrightnessNormal, kBrightnessPerceptual}) {
        double none = 0.0;
        std::map<DitherMethod, double> diffused;
        int closer = 0;
        for (const char* name : kPhotos) {
            const Picture input = Photo(name);
            ASSERT_EQ(input.width, 320) << name;
            const std::vector<Lab> lab = BlurredLab(input);
            Picture work;
            ReduceColorsWith(input, work, VicePreset(), {DitherMethod::None, 100, match});
            const double noneFigure = *PictureDifference(lab, work);
            none += noneFigure;
            for (const DitherMethod method :
                 {DitherMethod::FloydSteinberg, DitherMethod::Atkinson, DitherMethod::SierraLite}) {
                ReduceColorsWith(input, work, VicePreset(), {method, 100, match});
                const double figure = *PictureDifference(lab, work);
                diffused[method] += figure;
                closer += figure < noneFigure ? 1 : 0;
                if (match == kBrightnessNormal) {
                    EXPECT_LT(figure, noneFigure) << DitherMethodName(method) << " " << name;
                }
            }
        }
        for (const auto& [method, sum] : diffused)
            EXPECT_LT(sum, none) << DitherMethodName(method) << " " << match;
        EXPECT_GE(closer, 27) << match; // of 30
    }
}

// The diffusions still mix: a flat colour between palette colours comes out as a mixture
// whose mean is the flat colour, where None gives one colour throughout. Atkinson passes on
// three quarters of the error, and near black the working values lose what falls below 0,
// so there the mean is only held closer to the flat colour than None's.
TEST(DitheringTest, ErrorDiffusionMixesAFlatColourToItsMean) {
    // The mean over the inner part (the first rows and columns settle the error).
    const auto meanOf = [](const Picture& work) {
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = 20; y < 200; ++y)
            for (int x = 20; x < 300; ++x, ++n) {
                const TColor c = SwapRedBlue(work.At(x, y));
                sum[0] += RedOf(c);
                sum[1] += GreenOf(c);
                sum[2] += BlueOf(c);
            }
        return std::array<double, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    const auto away = [](const std::array<double, 3>& mean, TColor flat) {
        return std::abs(mean[0] - RedOf(flat)) + std::abs(mean[1] - GreenOf(flat)) +
               std::abs(mean[2] - BlueOf(flat));
    };
    for (const TColor flat : {MakeColor(60, 60, 60), MakeColor(150, 110, 70)}) {
        const Picture input(320, 200, SwapRedBlue(flat));
        for (const int match : {kBrightnessNormal, kBrightnessPerceptual}) {
            Picture none;
            ReduceColorsWith(input, none, VicePreset(), {DitherMethod::None, 100, match});
            const double noneAway = away(meanOf(none), flat);
            ASSERT_GT(noneAway, 20.0);
            for (const DitherMethod method :
                 {DitherMethod::FloydSteinberg, DitherMethod::Atkinson, DitherMethod::SierraLite}) {
                Picture work;
                const PixelCounts counts =
                    ReduceColorsWith(input, work, VicePreset(), {method, 100, match});
                EXPECT_GE(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; }),
                          2)
                    << DitherMethodName(method);
                const double a = away(meanOf(work), flat);
                const bool exact = method != DitherMethod::Atkinson && match == kBrightnessNormal;
                EXPECT_LT(a, exact                              ? 3.0
                             : method == DitherMethod::Atkinson ? noneAway
                                                                : noneAway / 2)
                    << DitherMethodName(method) << " " << match << " " << flat;
            }
        }
    }
}

TEST(DitheringTest, PerceptualMatchIsCloserThanNormalOnAverage) {
    double normal = 0.0, perceptual = 0.0;
    for (const char* name : kPhotos) {
        const Picture input = Photo(name);
        const std::vector<Lab> lab = BlurredLab(input);
        Picture work;
        ReduceColorsWith(input, work, VicePreset(), {DitherMethod::None, 100, kBrightnessNormal});
        normal += *PictureDifference(lab, work);
        ReduceColorsWith(input, work, VicePreset(),
                         {DitherMethod::None, 100, kBrightnessPerceptual});
        perceptual += *PictureDifference(lab, work);
    }
    EXPECT_LT(perceptual, normal);
}

TEST(DitheringTest, PerceptualMatchFindsThePaletteColoursThemselves) {
    const Palette palette = VicePreset();
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(NearestPerceptualIndex(RedOf(palette[k]), GreenOf(palette[k]), BlueOf(palette[k]),
                                         palette),
                  static_cast<int>(k));
    // The lowest code of a repeated colour.
    const Palette shuffled = Shuffled();
    EXPECT_EQ(NearestPerceptualIndex(RedOf(shuffled[14]), GreenOf(shuffled[14]),
                                     BlueOf(shuffled[14]), shuffled),
              3);
    // Pure blue is nearer the VICE blue (6) than purple (4) or light blue (14).
    EXPECT_EQ(NearestPerceptualIndex(0, 0, 255, palette), 6);
}

TEST(DitheringTest, MethodNamesGoBothWays) {
    for (const DitherMethod method : kAllMethods)
        EXPECT_EQ(DitherMethodByName(DitherMethodName(method)), method);
    EXPECT_FALSE(DitherMethodByName("floyd"));
    EXPECT_FALSE(DitherMethodByName(""));
}

} // namespace
} // namespace mosaikon
