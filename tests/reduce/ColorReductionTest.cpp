/*
 * Checks the reduction of a 320 x 200 picture to a 16-colour palette from the bottom up: channel
 * weights, the nearest entry for one colour, whole pictures with and without error diffusion, and
 * the choice of register colours from the pixel counts. Picture pixels hold red and blue the other
 * way round from a TColor, so SwapRedBlue stands at each crossing between the two. Small made-up
 * palettes make the expected results computable by hand, and a photograph covers ordinary input.
 */
#include "reduce/ColorReduction.h"

#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace mosaikon {
namespace {

// A palette of one colour, so that a case only has to set the entries that matter to it.
Palette Filled(TColor c) {
    Palette p{};
    p.fill(c);
    return p;
}

TEST(BrightnessWeights, ReducedOnlyForIndexZero) {
    const Weights reduced = BrightnessWeights(kBrightnessReduced);
    EXPECT_DOUBLE_EQ(reduced.r, 0.299);
    EXPECT_DOUBLE_EQ(reduced.g, 0.587);
    EXPECT_DOUBLE_EQ(reduced.b, 0.114);
    // Indexes that stand for no setting, such as -1 or 7, also get the full weights.
    for (int index : {kBrightnessNormal, -1, 2, 7}) {
        const Weights w = BrightnessWeights(index);
        EXPECT_EQ(w.r, 1.0);
        EXPECT_EQ(w.g, 1.0);
        EXPECT_EQ(w.b, 1.0);
    }
}

struct NearestCase {
    const char* name;
    // Plain ints, because values below 0 and above 255 are valid input here.
    int r, g, b;
    int brightness;
    std::vector<std::pair<int, TColor>> entries; // entries set on a palette filled with rest
    TColor rest;
    int expected;
    // When set, rest has no effect.
    bool onVice = false; // start from the VICE preset instead
};

TEST(NearestPaletteIndex, Table) {
    // The distance is the sum of the three weighted channel differences, each cut to a whole
    // number. Reduced, 3/1/8 apart gives 0.897, 0.587 and 0.912, so 0 in all; 4/2/9 gives 1.196,
    // 1.174 and 1.026, so 3. An entry must be below 765 to be taken: 300 against 45 is 255 per
    // channel, exactly 765, so index 0 stays. On a tie the lowest index wins.
    const NearestCase cases[] = {
        {"exact colour", 146, 74, 64, kBrightnessNormal, {}, 0, 2, true},
        {"duplicates: lowest index",
         10,
         20,
         30,
         kBrightnessNormal,
         {{9, MakeColor(10, 20, 30)}, {4, MakeColor(10, 20, 30)}},
         0x00FFFFFF,
         4},
        {"reduced: 3/1/8 apart counts nothing",
         53,
         51,
         58,
         kBrightnessReduced,
         {{5, MakeColor(50, 50, 50)}},
         MakeColor(200, 0, 200),
         5},
        {"reduced: a lower entry also at zero wins",
         53,
         51,
         58,
         kBrightnessReduced,
         {{5, MakeColor(50, 50, 50)}, {2, MakeColor(52, 50, 50)}},
         MakeColor(200, 0, 200),
         2},
        {"reduced: 4/2/9 apart counts",
         54,
         52,
         59,
         kBrightnessReduced,
         {{5, MakeColor(50, 50, 50)}, {7, MakeColor(51, 51, 51)}},
         MakeColor(200, 0, 200),
         7},
        {"white against all black is index 0", 255, 255, 255, kBrightnessNormal, {}, 0, 0},
        {"everything at 765 or more is index 0",
         300,
         300,
         300,
         kBrightnessNormal,
         {{6, MakeColor(45, 45, 45)}},
         0,
         0},
        {"out of range values are matched as they stand",
         -40,
         0,
         0,
         kBrightnessNormal,
         {{3, MakeColor(0, 0, 0)}, {1, MakeColor(0, 30, 0)}},
         0x00FFFFFF,
         3},
        // -0.897 truncates to 0 (not -1), so entry 1 is at distance 0 like entry 8 and wins.
        {"negative products truncate toward zero",
         0,
         0,
         0,
         kBrightnessReduced,
         {{1, MakeColor(3, 0, 0)}, {8, MakeColor(0, 0, 0)}},
         0x00FFFFFF,
         1},
    };
    for (const auto& c : cases) {
        Palette p = c.onVice ? VicePreset() : Filled(c.rest);
        for (const auto& [i, color] : c.entries)
            p[static_cast<std::size_t>(i)] = color;
        EXPECT_EQ(NearestPaletteIndex(c.r, c.g, c.b, BrightnessWeights(c.brightness), p),
                  c.expected)
            << c.name;
    }
}

Picture Uniform(std::uint32_t scanLinePixel) {
    return Picture(320, 200, scanLinePixel);
}

// Finds the palette index of a work pixel, the lowest one if the colour is repeated, or -1 if the
// palette lacks it. The fourth byte is compared too, so a pixel with a stray value there also
// gives -1.
int IndexAt(const Picture& work, const Palette& p, int x, int y) {
    const TColor c = SwapRedBlue(work.At(x, y));
    for (int i = 0; i < 16; ++i)
        if (p[static_cast<std::size_t>(i)] == c)
            return i;
    return -1;
}

TEST(ReduceColors, NoneMapsEveryPixelOnItsOwn) {
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    Picture input(320, 200, 0);
    for (auto& px : input.pixels)
        px = rng(); // random fourth byte too: it must be ignored
    const Palette& p = VicePreset();
    for (int brightness : {kBrightnessReduced, kBrightnessNormal}) {
        Picture work;
        const PixelCounts counts = ReduceColors(input, work, p, kDitherNone, brightness);
        PixelCounts expectedCounts{};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // The expected index comes from this pixel alone. Any error carried over from a
                // neighbour would make the work picture differ from it.
                const TColor c = SwapRedBlue(input.At(x, y));
                const int k = NearestPaletteIndex(RedOf(c), GreenOf(c), BlueOf(c),
                                                  BrightnessWeights(brightness), p);
                ++expectedCounts[static_cast<std::size_t>(k)];
                ASSERT_EQ(work.At(x, y), SwapRedBlue(p[static_cast<std::size_t>(k)]))
                    << x << "," << y;
            }
        EXPECT_EQ(counts, expectedCounts);
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 64000);
    }
}

// A pixel that equals a palette entry leaves no error, so diffusion must not alter it either. With
// the reduced match this also relies on no two Pepto colours being so close that their distance
// truncates to 0, since the lower index would then replace the higher.
TEST(ReduceColors, PaletteColoursComeOutUnchanged) {
    const Palette& p = PeptoPreset();
    Picture input(320, 200, 0);
    // Runs of 8 pixels, moved on by one colour per row, bring all 16 colours into every row. The
    // 0xAB in the fourth byte must not reach the work picture.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            input.At(x, y) =
                SwapRedBlue(p[static_cast<std::size_t>((x / 8 + y) % 16)]) | 0xAB000000u;
    for (int dither : {kDitherStevensonArce, kDitherNone}) {
        Picture work;
        const PixelCounts counts = ReduceColors(input, work, p, dither, kBrightnessReduced);
        for (std::size_t i = 0; i < input.pixels.size(); ++i)
            ASSERT_EQ(work.pixels[i], input.pixels[i] & 0x00FFFFFFu) << i;
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 64000);
    }
}

// A grey ramp palette (entry i is i, i, i) turns every value 0-15 that a pixel receives as
// error into that palette index, so the work picture shows where each share of one source
// pixel's error went. The source (55, 55, 55) maps to entry 15 with an error of 40 per channel.
struct Spread {
    int x, y;
    std::vector<std::tuple<int, int, int>> hits; // dx, dy, received value
};

// Each neighbour starts at 0 and receives a value that is itself a ramp colour, so it matches
// exactly and passes nothing further. That keeps the picture down to the twelve shares of the one
// source pixel.
TEST(ReduceColors, StevensonArceSpreadsTwelveTapsAndSkipsTheOutside) {
    Palette ramp{};
    for (int i = 0; i < 16; ++i)
        ramp[static_cast<std::size_t>(i)] = MakeColor(i, i, i);
    // 40 x weight x 0.005, truncated: 32 -> 6, 12 -> 2, 26 -> 5, 30 -> 6, 16 -> 3, 5 -> 1.
    const std::vector<std::tuple<int, int, int>> all = {
        {2, 0, 6}, {-3, 1, 2}, {-1, 1, 5}, {1, 1, 6},  {3, 1, 3}, {-2, 2, 2},
        {0, 2, 5}, {2, 2, 2},  {-3, 3, 1}, {-1, 3, 2}, {1, 3, 2}, {3, 3, 1}};
    // Picks the taps that stay inside the picture. Their values are not changed, because the share
    // of a tap that falls outside is lost and not spread over the others.
    auto only = [&](auto keep) {
        std::vector<std::tuple<int, int, int>> out;
        for (const auto& t : all)
            if (keep(std::get<0>(t), std::get<1>(t)))
                out.push_back(t);
        return out;
    };
    // One source in the open, then sources near the bottom, right and left edges. At x = 318, for
    // example, the four taps with dx of 2 or 3 drop out and eight remain.
    const Spread cases[] = {
        {100, 50, all},
        {100, 199, only([](int, int dy) { return dy == 0; })},
        {100, 198, only([](int, int dy) { return dy <= 1; })},
        {100, 197, only([](int, int dy) { return dy <= 2; })},
        {317, 50, only([](int dx, int) { return dx <= 2; })},
        {318, 50, only([](int dx, int) { return dx <= 1; })},
        {319, 50, only([](int dx, int) { return dx <= 0; })},
        {2, 50, only([](int dx, int) { return dx >= -2; })},
        {1, 50, only([](int dx, int) { return dx >= -1; })},
        {0, 50, only([](int dx, int) { return dx >= 0; })},
    };
    for (const auto& c : cases) {
        Picture input = Uniform(0);
        input.At(c.x, c.y) = SwapRedBlue(MakeColor(55, 55, 55));
        Picture work;
        // The Normal match is needed here: with the reduced weights, ramp entries one step apart
        // differ by 0 after truncation, so a received 6 would come out as entry 5.
        ReduceColors(input, work, ramp, kDitherStevensonArce, kBrightnessNormal);
        std::vector<int> expected(64000, 0);
        expected[static_cast<std::size_t>(c.y * 320 + c.x)] = 15;
        // The index stays in range because the cases already leave out the taps beyond an edge.
        for (const auto& [dx, dy, v] : c.hits)
            expected[static_cast<std::size_t>((c.y + dy) * 320 + c.x + dx)] = v;
        // Every pixel is compared, so a share that wraps round to the next row or lands in the
        // wrong place fails too.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(IndexAt(work, ramp, x, y),
                          expected[static_cast<std::size_t>(y * 320 + x)])
                    << "source " << c.x << "," << c.y << " at " << x << "," << y;
    }
}

TEST(ReduceColors, RealPhotographCountsAddUp) {
    const auto input = testing::ReadPpm(MOSAIKON_PHOTOS_DIR "/coffee-320x200.ppm");
    // Stops here if the photograph cannot be read, because the optional is dereferenced below.
    ASSERT_TRUE(input.has_value());
    Picture a, b;
    const PixelCounts dithered =
        ReduceColors(*input, a, VicePreset(), kDitherStevensonArce, kBrightnessReduced);
    const PixelCounts plain =
        ReduceColors(*input, b, VicePreset(), kDitherNone, kBrightnessReduced);
    EXPECT_EQ(std::accumulate(dithered.begin(), dithered.end(), 0), 64000);
    EXPECT_EQ(std::accumulate(plain.begin(), plain.end(), 0), 64000);
    EXPECT_NE(a, b) << "diffusion must change a photograph";
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Diffusion may push working values outside 0-255, yet what is written must still be a
            // palette colour.
            ASSERT_NE(IndexAt(a, VicePreset(), x, y), -1) << x << "," << y;
            ASSERT_EQ(a.At(x, y) >> 24, 0u);
        }
}

struct RegisterCase {
    const char* name;
    // Codes that are not listed count 0.
    std::vector<std::pair<int, int>> counts; // code, count
    RegisterChoice expected;
};

TEST(ChooseRegisterColors, Table) {
    // The background is the code with the largest count, the lowest one on a tie. The two
    // multicolours follow by count among the rest, but there the highest code wins a tie. Codes
    // that never occur take part with 0, so a picture of colour 0 alone gets 15 and 14. In the
    // last case 2, 5 and 11 tie at 8000, which gives 11 and then 5.
    const RegisterCase cases[] = {
        {"one colour 0", {{0, 64000}}, {0, 15, 14}},
        {"one colour 15", {{15, 64000}}, {15, 14, 13}},
        {"one colour 14", {{14, 64000}}, {14, 15, 13}},
        {"two colours", {{3, 40000}, {9, 24000}}, {3, 9, 15}},
        {"two colours, the one left is 15", {{15, 40000}, {2, 24000}}, {15, 2, 14}},
        {"equal largest: lower is background", {{6, 32000}, {4, 32000}}, {4, 6, 15}},
        {"equal below the background: highest wins",
         {{1, 40000}, {2, 8000}, {5, 8000}, {11, 8000}},
         {1, 11, 5}},
    };
    for (const auto& c : cases) {
        PixelCounts counts{};
        for (const auto& [code, n] : c.counts)
            counts[static_cast<std::size_t>(code)] = n;
        const RegisterChoice r = ChooseRegisterColors(counts);
        EXPECT_EQ(r.background, c.expected.background) << c.name;
        EXPECT_EQ(r.multicolor1, c.expected.multicolor1) << c.name;
        EXPECT_EQ(r.multicolor2, c.expected.multicolor2) << c.name;
    }
}

} // namespace
} // namespace mosaikon
