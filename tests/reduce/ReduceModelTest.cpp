// ReduceColors against a plain model of Process: whole-picture channel arrays, a search over
// the 16 entries for every pixel, the twelve taps with their bounds tests. The engine's
// remembered distances and its working rows must give exactly the same pictures and counts,
// also where the channels wander far outside 0-255 and where the work picture is the input.
#include "reduce/ColorReduction.h"

#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace mosaikon {
namespace {

struct ModelResult {
    Picture work;
    PixelCounts counts{};
};

ModelResult Model(const Picture& input, const Palette& palette, int dithering, int brightness) {
    constexpr int W = 320;
    constexpr int H = 200;
    const Weights w = BrightnessWeights(brightness);
    std::vector<int> red(W * H, 0), green(W * H, 0), blue(W * H, 0);
    for (int y = 0; y < std::min(input.height, H); ++y)
        for (int x = 0; x < std::min(input.width, W); ++x) {
            const TColor v = SwapRedBlue(input.At(x, y));
            red[y * W + x] = RedOf(v);
            green[y * W + x] = GreenOf(v);
            blue[y * W + x] = BlueOf(v);
        }
    auto weighted = [](double weight, int d) { return std::abs(static_cast<int>(weight * d)); };
    struct Tap {
        int dx, dy, weight;
    };
    const Tap taps[12] = {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},
                          {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},  {2, 2, 12},
                          {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12},  {3, 3, 5}};
    ModelResult result;
    result.work = Picture(W, H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int at = y * W + x;
            const int r = red[at], g = green[at], b = blue[at];
            int best = 765, k = 0;
            for (int i = 0; i < 16; ++i) {
                const TColor c = palette[static_cast<std::size_t>(i)];
                const int d = weighted(w.r, r - RedOf(c)) + weighted(w.g, g - GreenOf(c)) +
                              weighted(w.b, b - BlueOf(c));
                if (d < best) {
                    best = d;
                    k = i;
                }
            }
            const TColor c = palette[static_cast<std::size_t>(k)];
            result.work.At(x, y) = SwapRedBlue(MakeColor(RedOf(c), GreenOf(c), BlueOf(c)));
            ++result.counts[static_cast<std::size_t>(k)];
            if (dithering != kDitherStevensonArce)
                continue;
            const double eR = w.r * (r - RedOf(c));
            const double eG = w.g * (g - GreenOf(c));
            const double eB = w.b * (b - BlueOf(c));
            for (const Tap& t : taps) {
                if (x + t.dx < 0 || x + t.dx >= W || y + t.dy >= H)
                    continue;
                const int to = at + t.dy * W + t.dx;
                red[to] = static_cast<int>(red[to] + (eR * t.weight) * 0.005);
                green[to] = static_cast<int>(green[to] + (eG * t.weight) * 0.005);
                blue[to] = static_cast<int>(blue[to] + (eB * t.weight) * 0.005);
            }
        }
    return result;
}

Picture Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p(w, h, 0);
    for (auto& px : p.pixels)
        px = rng();
    return p;
}

// A few palettes: the presets, one whose colours lie far from most pixels (so that the
// diffusion piles the error up far beyond 0-255), and one with equal entries (ties).
std::vector<std::pair<const char*, Palette>> Palettes() {
    Palette dark{};
    dark.fill(MakeColor(0, 0, 0));
    dark[9] = MakeColor(255, 0, 0);
    Palette twins{};
    for (int i = 0; i < 16; ++i)
        twins[static_cast<std::size_t>(i)] = MakeColor(i / 2 * 36, 255 - i / 2 * 36, 128);
    return {{"vice", VicePreset()}, {"pepto", PeptoPreset()}, {"dark", dark}, {"twins", twins}};
}

TEST(ReduceColorsModel, SamePicturesAndCountsAsThePlainModel) {
    const auto photo = testing::ReadPpm(MOSAIKON_PHOTOS_DIR "/chelsea-320x200.ppm");
    ASSERT_TRUE(photo.has_value());
    const std::pair<const char*, Picture> inputs[] = {
        {"photo", *photo},
        {"noise", Noise(320, 200, 11)},
        {"small noise", Noise(123, 45, 12)},   // the rest of the work picture starts black
        {"large noise", Noise(400, 260, 13)}}; // only the top-left 320 x 200 counts
    for (const auto& [palette, p] : Palettes()) {
        for (const auto& [input, picture] : inputs) {
            for (const int dithering : {kDitherStevensonArce, kDitherNone}) {
                for (const int brightness : {kBrightnessReduced, kBrightnessNormal}) {
                    SCOPED_TRACE(::testing::Message()
                                 << palette << ", " << input << ", dithering " << dithering
                                 << ", brightness " << brightness);
                    const ModelResult expected = Model(picture, p, dithering, brightness);
                    Picture work(7, 3, 0x55u); // the wrong size: replaced
                    EXPECT_EQ(ReduceColors(picture, work, p, dithering, brightness),
                              expected.counts);
                    EXPECT_TRUE(work == expected.work);
                }
            }
        }
    }
}

// The work picture may be the input picture itself, of the right size or not.
TEST(ReduceColorsModel, WorkPictureMayBeTheInput) {
    for (const auto& [w, h] : {std::pair{320, 200}, std::pair{100, 300}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        const Picture input = Noise(w, h, 21);
        const ModelResult expected =
            Model(input, VicePreset(), kDitherStevensonArce, kBrightnessReduced);
        Picture same = input;
        EXPECT_EQ(ReduceColors(same, same, VicePreset(), kDitherStevensonArce, kBrightnessReduced),
                  expected.counts);
        EXPECT_TRUE(same == expected.work);
    }
}

} // namespace
} // namespace mosaikon
