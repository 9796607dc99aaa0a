// The difference figure: CIEDE2000 against published test pairs, the sRGB to CIELAB
// conversion against published values, the blur, and whole pictures made by hand.
#include "reduce/PictureDifference.h"

#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mosaikon {
namespace {

// Checks the difference figure in layers: the colour formula and the colour conversion against
// tables, the blur alone, then PictureDifference, which joins them, on whole pictures. The
// kSrgbColors table serves twice, for single colours and, through Uniform, as flat pictures.
// Expected blur values come from Weight, which works out the kernel again independently of
// BlurPicture. The tests share only constants and helpers, so they can run in any order.
struct DeltaCase {
    Lab first;
    Lab second;
    double published;
};

// The 34 pairs of Table 1 of G. Sharma, W. Wu and E. N. Dalal, "The CIEDE2000
// color-difference formula: implementation notes, supplementary test data, and mathematical
// observations", Color Research and Application 30(1), 21-30 (2005); the same numbers are in
// the authors' ciede2000testdata.txt.
const DeltaCase kSharmaPairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

// Pairs 10 and 11 differ only in the last digit of one b value, 0.0010 against 0.0011, yet the
// result jumps from 7.1792 to 7.2195, because the hue difference crosses 180 degrees and the mean
// hue flips to the other side. Both argument orders are needed to catch a wrong sign or branch
// there.
TEST(Ciede2000, MatchesThePublishedPairsBothWays) {
    for (std::size_t i = 0; i < std::size(kSharmaPairs); ++i) {
        const DeltaCase& k = kSharmaPairs[i];
        // The bound is half a unit of the table's fourth decimal, so the result must round to the
        // published figure.
        EXPECT_NEAR(Ciede2000(k.first, k.second), k.published, 5e-5) << "pair " << i + 1;
        EXPECT_NEAR(Ciede2000(k.second, k.first), k.published, 5e-5) << "pair " << i + 1;
    }
}

// The comparison is exact, as equal inputs make each difference term zero. The first colour of
// pair 7 is neutral, with a and b both 0, so this also covers a colour without a hue.
TEST(Ciede2000, IsZeroForEqualColours) {
    for (const DeltaCase& k : kSharmaPairs)
        EXPECT_EQ(Ciede2000(k.first, k.first), 0.0);
}

// The colour is in TColor channel order: SrgbToLab takes it directly, while a Picture needs it
// passed through Uniform.
struct LabCase {
    TColor color;
    Lab published;
};

// sRGB (D65) colours and their CIELAB values as Bruce Lindbloom's colour calculator gives
// them (www.brucelindbloom.com).
const LabCase kSrgbColors[] = {
    {MakeColor(0, 0, 0), {0.0, 0.0, 0.0}},
    {MakeColor(255, 255, 255), {100.0, 0.0, 0.0}},
    {MakeColor(128, 128, 128), {53.5850, 0.0, 0.0}},
    {MakeColor(255, 0, 0), {53.2408, 80.0925, 67.2032}},
    {MakeColor(0, 255, 0), {87.7347, -86.1827, 83.1793}},
    {MakeColor(0, 0, 255), {32.2970, 79.1875, -107.8602}},
};

// The tolerances leave room for differently rounded matrix and white point constants, but not for
// exchanged channels: red has L 53.24 and blue 32.30.
TEST(SrgbToLab, MatchesPublishedValues) {
    for (const LabCase& k : kSrgbColors) {
        const Lab lab = SrgbToLab(k.color);
        EXPECT_NEAR(lab.L, k.published.L, 0.02) << std::hex << k.color;
        EXPECT_NEAR(lab.a, k.published.a, 0.05) << std::hex << k.color;
        EXPECT_NEAR(lab.b, k.published.b, 0.05) << std::hex << k.color;
    }
}

// Picture pixels hold red and blue the other way round from TColor, hence the swap.
Picture Uniform(TColor color) {
    return Picture(Picture::kWidth, Picture::kHeight, SwapRedBlue(color));
}

// The blur leaves a flat picture as it is, so every pixel has the same difference and their
// average equals it. The expected value uses the published Lab values rather than SrgbToLab, so an
// error in the conversion shows here too.
TEST(PictureDifference, UniformPicturesGiveTheDifferenceOfTheirColours) {
    struct Case {
        LabCase first;
        LabCase second;
    };
    // The cases pick their colours by index, so reordering kSrgbColors changes what is compared.
    const Case cases[] = {
        {kSrgbColors[1], kSrgbColors[0]}, // white and black: 100
        {kSrgbColors[3], kSrgbColors[5]},
        {kSrgbColors[4], kSrgbColors[2]},
        {kSrgbColors[2], kSrgbColors[2]},
    };
    for (const Case& k : cases) {
        const auto d = PictureDifference(Uniform(k.first.color), Uniform(k.second.color));
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(*d, Ciede2000(k.first.published, k.second.published), 0.05)
            << std::hex << k.first.color << " " << k.second.color;
    }
    // White against black is exactly 100 by the formula: the lightness difference is 100 and its
    // divisor is 1 at the mean lightness of 50. That permits a tighter bound.
    EXPECT_NEAR(*PictureDifference(Uniform(MakeColor(255, 255, 255)), Uniform(0)), 100.0, 1e-3);
}

TEST(PictureDifference, IsZeroForTheSamePhotographAndSymmetric) {
    const auto photo = testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/chelsea-320x200.ppm");
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(*PictureDifference(*photo, *photo), 0.0);
    const Picture gray = Uniform(MakeColor(128, 128, 128));
    const double there = *PictureDifference(*photo, gray);
    // Guards the symmetry check below, which a function returning zero for everything would pass.
    EXPECT_GT(there, 1.0);
    EXPECT_NEAR(*PictureDifference(gray, *photo), there, 1e-9);
}

TEST(PictureDifference, RefusesPicturesOfDifferentSizesOrWithoutPixels) {
    // Both pictures have 64000 pixels, so comparing pixel counts alone would not refuse them.
    EXPECT_FALSE(PictureDifference(Picture(320, 200), Picture(200, 320)).has_value());
    EXPECT_FALSE(PictureDifference(Picture(0, 0), Picture(0, 0)).has_value());
    // This overload takes the first picture already converted to Lab. The sizes agree at zero, so
    // emptiness must be refused separately.
    EXPECT_FALSE(PictureDifference(std::vector<Lab>{}, Picture(0, 0)).has_value());
    // A picture smaller than the seven-tap kernel is valid, because clamping gives each tap a
    // pixel to read.
    EXPECT_TRUE(PictureDifference(Picture(3, 1), Picture(3, 1)).has_value());
}

// The kernel's weights as the blur is defined: exp(-k^2 / 2) for k = -3..3, normalised.
double Weight(int k) {
    // The sum is about 2.506, which gives weights of about 0.399, 0.242, 0.054 and 0.0044 for
    // distances 0 to 3.
    double sum = 0.0;
    for (int j = -3; j <= 3; ++j)
        sum += std::exp(-(j * j) / 2.0);
    return std::exp(-(k * k) / 2.0) / sum;
}

TEST(BlurPicture, ReachesThreePixelsAndClampsAtTheEdges) {
    // One black pixel in white: the blur changes exactly the 7 x 7 pixels around it.
    Picture dot = Uniform(MakeColor(255, 255, 255));
    dot.At(100, 100) = 0;
    const auto blurred = BlurPicture(dot);
    ASSERT_EQ(blurred.size(), dot.pixels.size());
    int changed = 0;
    for (int y = 0; y < dot.height; ++y)
        for (int x = 0; x < dot.width; ++x) {
            const float v = blurred[static_cast<std::size_t>(y * dot.width + x)][1];
            const bool near = std::abs(x - 100) <= 3 && std::abs(y - 100) <= 3;
            // The weakest change is at the corners of the square: 255 times Weight(3) squared is
            // about 0.005, giving 254.995. The threshold lies between that and an untouched 255,
            // with room for float rounding.
            if (v < 254.9999f)
                ++changed;
            EXPECT_EQ(v < 254.9999f, near) << x << "," << y;
        }
    EXPECT_EQ(changed, 49);
    // The two passes multiply their weights, so the dot takes 0.399 squared, about 0.159, from its
    // own pixel and leaves about 214.4.
    EXPECT_NEAR(blurred[100 * 320 + 100][0], 255.0 * (1.0 - Weight(0) * Weight(0)), 1e-3);

    // A black first column: taps left of the picture read it again.
    Picture edge = Uniform(MakeColor(255, 255, 255));
    for (int y = 0; y < edge.height; ++y)
        edge.At(0, y) = 0;
    const auto e = BlurPicture(edge);
    // In column 0 the centre tap and the three clamped left taps are black, leaving only the right
    // ones, about 0.30 or 76.6. Column 1 gains the centre weight, column 3 loses only its farthest
    // tap, and column 4 is out of reach. Rows are all alike, so the vertical pass changes nothing.
    const double white0 = Weight(1) + Weight(2) + Weight(3);
    EXPECT_NEAR(e[50 * 320 + 0][2], 255.0 * white0, 1e-3);
    EXPECT_NEAR(e[50 * 320 + 1][2], 255.0 * (Weight(0) + white0), 1e-3);
    EXPECT_NEAR(e[50 * 320 + 3][2], 255.0 * (1.0 - Weight(3)), 1e-3);
    EXPECT_NEAR(e[50 * 320 + 4][2], 255.0, 1e-3);
}

TEST(PictureDifference, ComparesAfterTheBlur) {
    // A one-pixel black and white checkerboard and its inverse differ by 100 in every
    // pixel, but both blur to nearly the same grey.
    Picture board(Picture::kWidth, Picture::kHeight, 0);
    // Copied while still black, so the loop only has to write white into one of the two pictures
    // at each position.
    Picture inverse = board;
    for (int y = 0; y < board.height; ++y)
        for (int x = 0; x < board.width; ++x)
            ((x + y) % 2 == 0 ? board : inverse).At(x, y) = 0xFFFFFF;
    const double d = *PictureDifference(board, inverse);
    // The kernel does not cancel the pattern entirely: away from the edges the blurred values stay
    // about 0.025 either side of 127.5, so the difference is small but not zero.
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, 1.0);
    // Against plain black the board counts as its blurred grey.
    EXPECT_NEAR(*PictureDifference(board, Uniform(0)),
                Ciede2000(SrgbToLab(127.5, 127.5, 127.5), SrgbToLab(0, 0, 0)), 0.5);
}

// 11.235001 shows that the text is rounded, not cut off. It lies clearly above the halfway point,
// as 11.235 itself has no exact binary form.
TEST(DifferenceText, HasTwoDecimals) {
    EXPECT_EQ(DifferenceText(14.734), "14.73");
    EXPECT_EQ(DifferenceText(0.0), "0.00");
    EXPECT_EQ(DifferenceText(11.235001), "11.24");
}

} // namespace
} // namespace mosaikon
