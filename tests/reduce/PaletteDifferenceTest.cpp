// The difference figure from the kept per-colour differences: the very number of the figure
// worked out in full, for photographs reduced to each palette (flat and dithered), for flat
// shapes, and for pictures with colours outside the palette.
#include "reduce/PaletteDifference.h"

#include "palette/PaletteModel.h"
#include "reduce/ColorReduction.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace mosaikon {
namespace {

Picture Photo(const char* name) {
    const auto photo =
        testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
    return photo.value_or(Picture(1, 1));
}

// Rectangles of palette colours over a background, some narrower than the blur.
Picture Shapes(const Palette& palette) {
    Picture p(320, 200, SwapRedBlue(palette[6]));
    for (int k = 0; k < 12; ++k)
        for (int y = 10 + 15 * k; y < 14 + 15 * k + k; ++y)
            for (int x = 20 * k; x < 20 * k + 3 + 3 * k; ++x)
                p.At(x, y) = SwapRedBlue(palette[static_cast<std::size_t>(k + 1)]);
    return p;
}

TEST(PaletteDifferenceTest, EqualsTheFigureToTheLastBit) {
    struct Case {
        const char* input;
        const char* output; // reduced to the palette; nothing: flat shapes
        const Palette* palette;
        int dithering;
    };
    const Case cases[] = {
        {"coffee", "coffee", &VicePreset(), kDitherNone},
        {"coffee", "coffee", &VicePreset(), kDitherStevensonArce},
        {"chelsea", "chelsea", &PeptoPreset(), kDitherNone},
        {"rocket", "rocket", &CcsPreset(), kDitherStevensonArce},
        {"coins", nullptr, &VicePreset(), kDitherNone},
        {"camera", "astronaut", &PeptoPreset(), kDitherNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + (c.output ? c.output : "shapes"));
        const Picture input = Photo(c.input);
        ASSERT_EQ(input.width, 320);
        Picture output = Shapes(*c.palette);
        if (c.output != nullptr)
            ReduceColors(Photo(c.output), output, *c.palette, c.dithering, kBrightnessNormal);
        const std::vector<Lab> lab = BlurredLab(input);
        const PaletteDifference figure(lab, *c.palette);
        const double full = *PictureDifference(lab, output);
        // Worked out, then read back from what was kept.
        EXPECT_EQ(figure(output), full);
        const std::size_t kept = figure.Kept();
        EXPECT_GT(kept, 0u);
        EXPECT_LE(kept, input.pixels.size());
        EXPECT_EQ(figure(output), full);
        EXPECT_EQ(figure.Kept(), kept);
        // A second picture of the palette: each pixel keeps at most one more colour.
        Picture second = Shapes(*c.palette);
        EXPECT_EQ(figure(second), *PictureDifference(lab, second));
        EXPECT_LE(figure.Kept(), 2 * input.pixels.size());
    }
}

TEST(PaletteDifferenceTest, ColoursOutsideThePaletteAndSizes) {
    const Picture input = Photo("coins");
    const std::vector<Lab> lab = BlurredLab(input);
    const PaletteDifference figure(lab, VicePreset());
    // The photograph itself: almost no pixel is a palette colour.
    EXPECT_EQ(figure(input), *PictureDifference(lab, input));
    Picture mixed = Shapes(VicePreset());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x)
            mixed.At(x, y) = input.At(x, y);
    EXPECT_EQ(figure(mixed), *PictureDifference(lab, mixed));
    EXPECT_FALSE(figure(Picture(10, 10)).has_value());
    EXPECT_FALSE(PaletteDifference({}, VicePreset())(Picture(1, 1)).has_value());
}

// Each pixel's difference worked out in full from the output's blurred values.
std::vector<double> PixelDifferences(const std::vector<Lab>& input, const Picture& output) {
    const auto blurred = BlurPicture(output);
    std::vector<double> d(input.size());
    std::transform(input.begin(), input.end(), blurred.begin(), d.begin(),
                   [](const Lab& in, const std::array<float, 3>& out) {
                       return Ciede2000(in, SrgbToLab(out[0], out[1], out[2]));
                   });
    return d;
}

// The comparison of two outputs as worked out in full: the sums over the pixels whose blurred
// values differ.
bool AtMostAsFarInFull(const std::vector<Lab>& input, const Picture& first, const Picture& second) {
    const auto a = BlurPicture(first), b = BlurPicture(second);
    const auto da = PixelDifferences(input, first), db = PixelDifferences(input, second);
    double firstSum = 0.0, secondSum = 0.0;
    for (std::size_t i = 0; i < input.size(); ++i)
        if (a[i] != b[i]) {
            firstSum += da[i];
            secondSum += db[i];
        }
    return firstSum <= secondSum;
}

// Two outputs compared from the kept differences, both ways round, as in full: photographs
// reduced flat and dithered, flat shapes, one pixel changed either way, and equal outputs.
TEST(PaletteDifferenceTest, ComparesTwoOutputsAsInFull) {
    const Picture input = Photo("chelsea");
    ASSERT_EQ(input.width, 320);
    const std::vector<Lab> lab = BlurredLab(input);
    const PaletteDifference figure(lab, VicePreset());
    Picture flat, dithered;
    ReduceColors(input, flat, VicePreset(), kDitherNone, kBrightnessNormal);
    ReduceColors(input, dithered, VicePreset(), kDitherStevensonArce, kBrightnessNormal);
    const Picture shapes = Shapes(VicePreset());
    // One pixel of the flat output in the colour just above and just below it.
    Picture brighter = flat, darker = flat;
    brighter.At(160, 100) = SwapRedBlue(VicePreset()[1]);
    darker.At(160, 100) = SwapRedBlue(VicePreset()[0]);
    const std::vector<std::pair<const Picture*, const Picture*>> pairs = {
        {&flat, &dithered}, {&flat, &shapes},     {&dithered, &shapes}, {&flat, &brighter},
        {&flat, &darker},   {&brighter, &darker}, {&flat, &flat},       {&input, &dithered},
    };
    int firstCloser = 0, secondCloser = 0;
    for (const auto& [first, second] : pairs) {
        for (const bool swapped : {false, true}) {
            const Picture& a = swapped ? *second : *first;
            const Picture& b = swapped ? *first : *second;
            const bool full = AtMostAsFarInFull(lab, a, b);
            EXPECT_EQ(figure.AtMostAsFar(a, b), full);
            ++(full ? firstCloser : secondCloser);
        }
    }
    // Both answers are met, so a comparison turned round cannot pass.
    EXPECT_GT(firstCloser, 2);
    EXPECT_GT(secondCloser, 2);
    EXPECT_EQ(figure.AtMostAsFar(flat, flat), true);
    EXPECT_FALSE(figure.AtMostAsFar(flat, Picture(10, 10)).has_value());
}

// Threads that fill the kept differences at once all get the figure worked out in full.
TEST(PaletteDifferenceTest, SameFigureFromSeveralThreads) {
    const Picture input = Photo("chelsea");
    Picture output;
    ReduceColors(Photo("coffee"), output, VicePreset(), kDitherStevensonArce, kBrightnessNormal);
    const std::vector<Lab> lab = BlurredLab(input);
    const double full = *PictureDifference(lab, output);
    const PaletteDifference figure(lab, VicePreset());
    std::vector<double> got(4, -1.0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = figure(output).value_or(-2.0); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(got, std::vector<double>(4, full));
}

} // namespace
} // namespace mosaikon
