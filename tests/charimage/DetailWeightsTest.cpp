// Small, strong details: how far each pixel stands out from its cell, the weights made of it,
// the reduction that keeps them and the best logo that keeps a thin bright line.
#include "TestSupport.h"

#include "charimage/BestLogo.h"
#include "charimage/CharsetCluster.h"
#include "charimage/DetailWeights.h"
#include "charimage/PictureConversion.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureStructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace mosaikon {
namespace {

using testing::Char;

constexpr int kLineX = 3; // the column of the line in its cell

// Cells of 2 x 2 blocks of `ground` (a random third of them) on `dark`, and a few cells of
// `dark` with a one-pixel-wide line of `line` down their fourth column. Colours as the
// picture holds them.
struct Dotted {
    Picture picture;
    std::vector<int> lineCells;
};
Dotted DottedPicture(unsigned seed, int lines, TColor dark, TColor ground, TColor line) {
    std::mt19937 random(seed);
    Dotted s{Picture(Picture::kWidth, Picture::kHeight, dark), {}};
    for (int y = 0; y < Picture::kHeight; y += 2)
        for (int x = 0; x < Picture::kWidth; x += 2)
            if (random() % 3 == 0)
                for (int d = 0; d < 4; ++d)
                    s.picture.At(x + d % 2, y + d / 2) = ground;
    for (int k = 0; k < lines; ++k) {
        const int cell = (5 + 7 * k) % 25 * 40 + (7 + 11 * k) % 40;
        s.lineCells.push_back(cell);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                s.picture.At(cell % 40 * 8 + x, cell / 40 * 8 + y) = x == kLineX ? line : dark;
    }
    return s;
}

// How many pixels of the lines `output` shows as `target` does.
int LinePixelsKept(const Dotted& s, const Picture& output) {
    int kept = 0;
    for (const int cell : s.lineCells)
        for (int y = 0; y < 8; ++y) {
            const int px = cell % 40 * 8 + kLineX, py = cell / 40 * 8 + y;
            kept += output.At(px, py) == s.picture.At(px, py) ? 1 : 0;
        }
    return kept;
}

TEST(DetailOfPixels, MeasuresHowFarEachPixelStandsOutFromItsCell) {
    const Palette& p = VicePreset();
    const TColor black = SwapRedBlue(p[0]), white = SwapRedBlue(p[1]), grey = SwapRedBlue(p[11]);
    Picture picture(Picture::kWidth, Picture::kHeight, black);
    // Cell 1: a white line; cell 2: half white, half black; cell 3: one lone grey pixel.
    for (int y = 0; y < 8; ++y) {
        picture.At(8 + kLineX, y) = white;
        for (int x = 0; x < 4; ++x)
            picture.At(16 + x, y) = white;
    }
    picture.At(24 + 5, 6) = grey;
    const std::vector<float> detail = DetailOfPixels(picture);
    ASSERT_EQ(detail.size(), picture.pixels.size());
    const auto at = [&](int x, int y) { return detail[static_cast<std::size_t>(y) * 320 + x]; };
    EXPECT_EQ(at(0, 0), 0.0f); // a cell of one colour
    EXPECT_EQ(at(4, 5), 0.0f);
    // The line: its pixels stand out, the ground hardly; the mean over the cell is 1.
    EXPECT_NEAR(at(8 + kLineX, 2), 7.0, 1e-4);
    EXPECT_NEAR(at(8, 2), 1.0 / 7.0, 1e-4);
    // Half and half: no pixel stands out.
    EXPECT_NEAR(at(16, 0), 1.0, 1e-4);
    EXPECT_NEAR(at(23, 7), 1.0, 1e-4);
    // A lone pixel is cut to the limit.
    EXPECT_FLOAT_EQ(at(29, 6), static_cast<float>(kMaxDetail));
    EXPECT_TRUE(DetailOfPixels(Picture(10, 10, black)).empty());
}

TEST(DetailWeights, KeepEachCellsWeightAndShareItByDetail) {
    const Dotted s = DottedPicture(1, 3, 0x101010u, 0x404040u, 0xf0f0f0u);
    const std::vector<float> detail = DetailOfPixels(s.picture);
    for (const double strength : {0.25, 0.5, 2.0}) {
        SCOPED_TRACE(strength);
        const std::vector<float> weight = DetailWeights(detail, strength);
        ASSERT_EQ(weight.size(), detail.size());
        for (const int cell : {0, 1, 517, s.lineCells[0], s.lineCells[2]}) {
            double sum = 0.0;
            for (int i = 0; i < 64; ++i) {
                const std::size_t at =
                    static_cast<std::size_t>(cell / 40 * 8 + i / 8) * 320 + cell % 40 * 8 + i % 8;
                sum += weight[at];
                EXPECT_GT(weight[at], 0.0f);
            }
            EXPECT_NEAR(sum, 64.0, 1e-3) << cell;
        }
        const int line = s.lineCells[1];
        const std::size_t onLine = static_cast<std::size_t>(line / 40 * 8) * 320 + line % 40 * 8;
        EXPECT_GT(weight[onLine + kLineX], 2.0f * weight[onLine]);
    }
    for (const double none : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const std::vector<float> weight = DetailWeights(detail, none);
        ASSERT_EQ(weight.size(), detail.size());
        EXPECT_TRUE(std::all_of(weight.begin(), weight.end(), [](float w) { return w == 1.0f; }));
    }
    EXPECT_TRUE(DetailWeights(std::vector<float>(100, 1.0f), 0.5).empty());
}

TEST(StrangerCosts, PriceTheColoursACellDoesNotHold) {
    const Palette& p = VicePreset();
    // Left cell: black and white pixels (of the palette); the next: black and a grey off it.
    Picture picture(Picture::kWidth, Picture::kHeight, SwapRedBlue(p[0]));
    picture.At(3, 3) = SwapRedBlue(p[1]);
    picture.At(12, 5) = 0x8b8a7cu;
    const ColorCosts costs = PictureColorCosts(picture, p);
    const ColorCosts priced = StrangerCosts(costs, 3.0);
    ASSERT_EQ(priced.size(), costs.size());
    const std::size_t white = 3 * 320 + 3, black = 0, grey = 5 * 320 + 12, next = 9;
    EXPECT_EQ(priced[white][1], 0.0f); // exact stays exact
    EXPECT_EQ(priced[black][0], 0.0f);
    EXPECT_EQ(priced[black][1], costs[black][1]);        // white is held by the cell
    EXPECT_EQ(priced[white][2], costs[white][2] * 4.0f); // red is not
    // The grey pixel's nearest palette colour is held by its cell, the others are dearer.
    const auto& g = costs[grey];
    const auto nearest = static_cast<std::size_t>(std::min_element(g.begin(), g.end()) - g.begin());
    EXPECT_EQ(priced[next][nearest], costs[next][nearest]);
    EXPECT_EQ(priced[next][1], costs[next][1] * 4.0f);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_GT(priced[grey][k], 0.0f);
    for (const double none : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(StrangerCosts(costs, none), costs);
    const ColorCosts small(100);
    EXPECT_EQ(StrangerCosts(small, 3.0), small);
}

// The dotted screen (blue on black) as hires cells of its palette colours, each cell its own
// character, reduced to a few characters: the weighted reduction keeps the lines that colour alone
// gives up to the ground's many cells.
TEST(ClusterKeepingDetails, KeepsAThinBrightLineThatColourAloneLoses) {
    const Palette& p = VicePreset();
    int plainKept = 0, detailKept = 0, all = 0;
    for (const unsigned seed : {1u, 2u, 3u})
        for (const int limit : {8, 16, 32, 64, 128}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " limit " << limit);
            const Dotted s =
                DottedPicture(seed, 1, SwapRedBlue(p[0]), SwapRedBlue(p[6]), SwapRedBlue(p[1]));
            C64CharImage before;
            before.SetRegisters(0, 11, 12);
            for (int cell = 0; cell < kCellCount; ++cell) {
                Char c{};
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        if (s.picture.At(cell % 40 * 8 + x, cell / 40 * 8 + y) != SwapRedBlue(p[0]))
                            c[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
                const bool line = cell == s.lineCells[0];
                before.AddCell(line ? 1 : 6, c.data(), cell);
            }
            Picture shown;
            DrawCharImage(before, shown, p);
            ASSERT_EQ(shown, s.picture);
            int kept[2] = {};
            for (const int weighed : {0, 1}) {
                C64CharImage image = before;
                image.SetMaxChars(limit);
                const std::vector<float> weights =
                    weighed ? DetailWeights(DetailOfPixels(s.picture), 0.5) : std::vector<float>{};
                ClusterKeepingDetails(image, s.picture, p, kDefaultStructureWeight, weights);
                EXPECT_TRUE(image.Fits());
                EXPECT_LE(image.GetCharCount(), limit);
                EXPECT_EQ(image.ColorRam, before.ColorRam);
                Picture output;
                DrawCharImage(image, output, p);
                kept[weighed] = LinePixelsKept(s, output);
            }
            EXPECT_GE(kept[1], kept[0]);
            plainKept += kept[0];
            detailKept += kept[1];
            all += 8;
        }
    RecordProperty("line pixels kept", std::to_string(plainKept) + " / " +
                                           std::to_string(detailKept) + " of " +
                                           std::to_string(all));
    EXPECT_GE(detailKept, plainKept + all / 5);
    EXPECT_GE(detailKept, all * 8 / 10);
}

// Weights that do not fit the target, or hold a weight out of range, leave ClusterToFit.
TEST(ClusterKeepingDetails, UnfitWeightsAreClusterToFit) {
    const Palette& p = VicePreset();
    const Dotted s = DottedPicture(4, 2, 0x101010u, 0x505050u, 0xe0e0e0u);
    C64CharImage before;
    Picture output;
    ASSERT_TRUE(ConvertToPicture(PictureColorCosts(s.picture, p), p, {0, 11, 12},
                                 kResolutionMultiHires, before, output));
    before.SetMaxChars(24);
    C64CharImage plain = before;
    ClusterToFit(plain, s.picture, p);
    std::vector<float> outOfRange(s.picture.pixels.size(), 1.0f);
    outOfRange[77] = std::numeric_limits<float>::quiet_NaN();
    for (const auto& weights : {std::vector<float>{}, std::vector<float>(64, 2.0f), outOfRange}) {
        C64CharImage image = before;
        ClusterKeepingDetails(image, s.picture, p, kDefaultStructureWeight, weights);
        EXPECT_EQ(image.Charset, plain.Charset);
        EXPECT_EQ(image.ScreenCodes, plain.ScreenCodes);
    }
}

// A thin bright line on a busy ground of colours outside the palette: the best logo shows it
// bright at any limit.
TEST(BestLogoDetails, AThinBrightLineSurvives) {
    const Palette& p = VicePreset();
    for (const int limit : {16, 128}) {
        SCOPED_TRACE(limit);
        const Dotted s = DottedPicture(2, 6, 0x141414u, 0x3c3c3cu, 0xf4f4f4u);
        const auto best = MakeBestLogo(s.picture, p, {kResolutionMultiHires, limit});
        ASSERT_TRUE(best.has_value());
        EXPECT_NE(best->way, BestWay::Exact);
        for (const int cell : s.lineCells)
            for (int y = 0; y < 8; ++y) {
                const int px = cell % 40 * 8, py = cell / 40 * 8 + y;
                EXPECT_GT(Luma(best->output.At(px + kLineX, py)), 0.6) << cell;
                EXPECT_LT(Luma(best->output.At(px + kLineX + 2, py)), 0.3) << cell;
            }
    }
}

// Two words of blocky letters on near black, the left one blue, the right one yellow (colours
// outside the palette): the pixels of the letters of each word, as the best logo shows them.
Picture TwoWords(unsigned seed, TColor left, TColor right) {
    std::mt19937 random(seed);
    Picture picture(Picture::kWidth, Picture::kHeight, 0x101010u);
    for (int word = 0; word < 2; ++word)
        for (int letter = 0; letter < 4; ++letter) {
            const int x0 = 16 + word * 160 + letter * 34, y0 = 60;
            for (int y = 0; y < 80; y += 4)
                for (int x = 0; x < 28; x += 4)
                    if (x < 8 || y < 8 || y >= 72 || random() % 4 == 0)
                        for (int d = 0; d < 16; ++d)
                            picture.At(x0 + x + d % 4, y0 + y + d / 4) = word == 0 ? left : right;
        }
    return picture;
}

double Distance(TColor a, TColor b) {
    double sum = 0.0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double d =
            static_cast<double>((a >> shift) & 255u) - static_cast<double>((b >> shift) & 255u);
        sum += d * d;
    }
    return sum;
}

// At a small budget the words share characters; no pixel of either shows the other's colour
// (is nearer to it than to its own word's colour and to the ground).
TEST(BestLogoDetails, TwoWordsDoNotExchangeTheirColours) {
    const Palette& p = VicePreset();
    const TColor left = 0x3048b0u, right = 0xc8c060u, ground = 0x101010u;
    for (const unsigned seed : {3u, 5u, 6u})
        for (const int limit : {24, 32}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " limit " << limit);
            const Picture input = TwoWords(seed, left, right);
            const auto best = MakeBestLogo(input, p, {kResolutionMultiHires, limit});
            ASSERT_TRUE(best.has_value());
            int exchanged = 0, lettered = 0;
            for (int y = 0; y < Picture::kHeight; ++y)
                for (int x = 0; x < Picture::kWidth; ++x) {
                    const TColor o = best->output.At(x, y);
                    const double own = Distance(o, x < 160 ? left : right);
                    const double other = Distance(o, x < 160 ? right : left);
                    lettered += std::min(own, other) < Distance(o, ground) ? 1 : 0;
                    exchanged += other < own && other < Distance(o, ground) ? 1 : 0;
                }
            EXPECT_GT(lettered, 9000);
            EXPECT_EQ(exchanged, 0) << BestWayName(best->way) << (best->refined ? ", refined" : "");
        }
}

} // namespace
} // namespace mosaikon
