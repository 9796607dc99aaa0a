// The structure figure: pictures made by hand whose SSIM follows from the formula alone, and
// photographs and noise against a direct computation written out window by window.
#include "reduce/PictureStructure.h"

#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace mosaikon {
namespace {

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// The mean SSIM computed as the paper defines it, one window at a time: the 11 x 11 Gaussian
// weights normalised in two dimensions, the means, the population variances and the
// covariance about those means, and the index, averaged over the pixels at least 5 from
// every edge.
double DirectSsim(const Picture& a, const Picture& b) {
    const auto luma = [](std::uint32_t p) {
        return (0.2125 * ((p >> 16) & 255) + 0.7154 * ((p >> 8) & 255) + 0.0721 * (p & 255)) /
               255.0;
    };
    double g[11][11], total = 0.0;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j)
            total += g[i][j] = std::exp(-((i - 5) * (i - 5) + (j - 5) * (j - 5)) / 4.5);
    double sum = 0.0;
    int count = 0;
    for (int y = 5; y < a.height - 5; ++y) {
        for (int x = 5; x < a.width - 5; ++x) {
            double mx = 0, my = 0;
            for (int i = 0; i < 11; ++i)
                for (int j = 0; j < 11; ++j) {
                    mx += g[i][j] / total * luma(a.At(x + j - 5, y + i - 5));
                    my += g[i][j] / total * luma(b.At(x + j - 5, y + i - 5));
                }
            double vx = 0, vy = 0, cxy = 0;
            for (int i = 0; i < 11; ++i)
                for (int j = 0; j < 11; ++j) {
                    const double dx = luma(a.At(x + j - 5, y + i - 5)) - mx;
                    const double dy = luma(b.At(x + j - 5, y + i - 5)) - my;
                    vx += g[i][j] / total * dx * dx;
                    vy += g[i][j] / total * dy * dy;
                    cxy += g[i][j] / total * dx * dy;
                }
            const double c1 = 0.0001, c2 = 0.0009;
            sum +=
                (2 * mx * my + c1) * (2 * cxy + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++count;
        }
    }
    return sum / count;
}

Picture Noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    Picture p(w, h, 0);
    for (auto& v : p.pixels)
        v = random() & 0xFFFFFFu;
    return p;
}

Picture Photo(const char* name) {
    auto p = testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
    return p ? *p : Picture(1, 1);
}

TEST(PictureStructure, IsOneForAPictureWithItself) {
    for (const Picture& p :
         {Photo("coffee"), Photo("retina"), Noise(40, 30, 1), Picture(11, 11, Rgb(10, 200, 30))}) {
        const auto s = PictureStructure(p, p);
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(*s, 1.0, 1e-12);
    }
}

// Two flat pictures have no variance: the index is (2 a b + C1) / (a^2 + b^2 + C1) for their
// lumas a and b, which checks the luma weights and C1 (against black, C1 / (a^2 + C1)).
TEST(PictureStructure, FlatPicturesFollowTheLuminanceTermAlone) {
    struct Case {
        std::uint32_t first, second;
        double lumaFirst, lumaSecond;
    };
    const Case cases[] = {
        {Rgb(255, 0, 0), 0, 0.2125, 0.0},
        {Rgb(0, 255, 0), 0, 0.7154, 0.0},
        {Rgb(0, 0, 255), 0, 0.0721, 0.0},
        {Rgb(255, 255, 255), 0, 1.0, 0.0},
        {Rgb(255, 255, 255), Rgb(0, 255, 0), 1.0, 0.7154},
        {Rgb(51, 102, 153), Rgb(200, 100, 0), (0.2125 * 51 + 0.7154 * 102 + 0.0721 * 153) / 255,
         (0.2125 * 200 + 0.7154 * 100) / 255},
    };
    for (const Case& k : cases) {
        const double a = k.lumaFirst, b = k.lumaSecond;
        const auto s = PictureStructure(Picture(16, 12, k.first), Picture(16, 12, k.second));
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(*s, (2 * a * b + 1e-4) / (a * a + b * b + 1e-4), 1e-12) << a << " " << b;
    }
    // Black against white is as far apart as two pictures get: 1e-4 / 1.0001.
    EXPECT_NEAR(*PictureStructure(Picture(20, 20, 0), Picture(20, 20, 0xFFFFFF)), 1e-4 / 1.0001,
                1e-15);
}

// Same means, opposite structure: a picture of fine stripes and its negative. Where the
// window sees equal means the index is (C2 - 2 v) / (2 v + C2) < 0, so the figure is below
// zero; the direct computation agrees.
TEST(PictureStructure, StripesAgainstTheirNegativeAreBelowZero) {
    Picture stripes(31, 21, 0), negative(31, 21, 0);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 31; ++x) {
            stripes.At(x, y) = x % 2 ? 0xFFFFFF : 0;
            negative.At(x, y) = x % 2 ? 0 : 0xFFFFFF;
        }
    const auto s = PictureStructure(stripes, negative);
    ASSERT_TRUE(s.has_value());
    EXPECT_LT(*s, -0.9);
    EXPECT_NEAR(*s, DirectSsim(stripes, negative), 1e-12);
}

// Photographs, their colour-reduced and blurred relatives, and noise of odd sizes, against
// the window-by-window computation; the figure is symmetric and a prepared first picture
// gives the same.
TEST(PictureStructure, MatchesTheDirectComputation) {
    const Picture coffee = Photo("coffee"), chelsea = Photo("chelsea");
    Picture posterised = coffee;
    for (auto& v : posterised.pixels)
        v &= 0xC0C0C0u;
    const std::pair<Picture, Picture> pairs[] = {
        {coffee, chelsea},
        {coffee, posterised},
        {Noise(23, 17, 2), Noise(23, 17, 3)},
        {Noise(11, 11, 4), Noise(11, 11, 5)},
        {Noise(12, 40, 6), Picture(12, 40, Rgb(128, 128, 128))},
    };
    for (const auto& [a, b] : pairs) {
        const double direct = DirectSsim(a, b);
        const auto s = PictureStructure(a, b);
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(*s, direct, 1e-10);
        EXPECT_NEAR(*PictureStructure(b, a), direct, 1e-10);
        EXPECT_EQ(*PictureStructure(PrepareStructure(a), b), *s);
    }
    // Losing detail lowers the figure.
    EXPECT_LT(*PictureStructure(coffee, posterised), 1.0);
    EXPECT_GT(*PictureStructure(coffee, posterised), *PictureStructure(coffee, chelsea));
}

// The local variance of a prepared picture: zero on flat ground, a quarter for fine black and
// white stripes seen by a wide window (the stripes' weights differ a little from half).
TEST(PictureStructure, LocalVarianceOfFlatAndStripedPictures) {
    for (const double v : LocalVariance(PrepareStructure(Picture(15, 13, Rgb(9, 99, 199)))))
        EXPECT_NEAR(v, 0.0, 1e-15);
    Picture stripes(15, 13, 0);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 15; x += 2)
            stripes.At(x, y) = 0xFFFFFF;
    const auto variance = LocalVariance(PrepareStructure(stripes));
    ASSERT_EQ(variance.size(), 5u * 3u);
    for (const double v : variance)
        EXPECT_NEAR(v, 0.25, 0.01);
}

TEST(PictureStructure, RefusesPicturesOfOtherSizesOrSmallerThanTheWindow) {
    EXPECT_FALSE(PictureStructure(Picture(20, 20), Picture(20, 21)).has_value());
    EXPECT_FALSE(PictureStructure(Picture(10, 30), Picture(10, 30)).has_value());
    EXPECT_FALSE(PictureStructure(Picture(30, 10), Picture(30, 10)).has_value());
    EXPECT_FALSE(PictureStructure(Picture(0, 0), Picture(0, 0)).has_value());
    EXPECT_TRUE(PrepareStructure(Picture(10, 10)).mean.empty());
    Picture broken(20, 20);
    broken.pixels.resize(7);
    EXPECT_FALSE(PictureStructure(broken, Picture(20, 20)).has_value());
    EXPECT_FALSE(PictureStructure(Picture(20, 20), broken).has_value());
}

TEST(PictureStructure, TextHasFourDecimals) {
    EXPECT_EQ(StructureText(0.42514), "0.4251");
    EXPECT_EQ(StructureText(0.48124), "0.4812");
    EXPECT_EQ(StructureText(0.99996), "1.0000");
    EXPECT_EQ(StructureText(1.0), "1.0000");
    EXPECT_EQ(StructureText(-0.03), "-0.0300");
}

} // namespace
} // namespace mosaikon
