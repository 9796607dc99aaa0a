/*
 * Measures how visibly two pictures differ, as one mean figure. Each picture is blurred, its
 * blurred channels are turned into linear light and then CIELAB, and the two Lab lists are
 * compared pixel by pixel, the distances being averaged. An unusable picture travels through this
 * chain as an empty list, which becomes an absent result at the end. The first picture's Lab list
 * can be made once and reused against many second pictures. Apart from the curve table, built once
 * and then only read, the functions share no state.
 */
#include "reduce/PictureDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mosaikon {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Takes a channel already scaled to 0-1. The straight part near black meets the power curve at
// 0.04045, where both give about 0.00313.
double LinearExact(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The sRGB curve for channel values 0-255 from a table of 4096 steps, interpolated (within
// 1e-6 of the exact curve); the figure converts two whole blurred pictures.
constexpr int kLinearSteps = 4096;

} // namespace

double Linear(double channel) {
    // Built on the first call only. The entry past step 4096 is there for channel 255: it gives i
    // = 4096, and the interpolation below still reads i + 1.
    static const auto table = [] {
        std::array<double, kLinearSteps + 2> t{};
        for (int i = 0; i <= kLinearSteps + 1; ++i)
            t[static_cast<std::size_t>(i)] = LinearExact(static_cast<double>(i) / kLinearSteps);
        return t;
    }();
    // The clamp keeps the table index in range for channels outside 0-255. Channel 128 gives x =
    // 2056.03, so the result lies 0.03 of the way from entry 2056 to entry 2057.
    const double x = std::clamp(channel, 0.0, 255.0) / 255.0 * kLinearSteps;
    const auto i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    return table[i] + f * (table[i + 1] - table[i]);
}

// The cube root of a positive t: an estimate from the bits of t (within a few per cent), then
// two of Halley's steps (each cubes the relative error), to about 1e-13. Several times
// faster than std::cbrt, which the figure calls three times per pixel and picture.
double CubeRoot(double t) {
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    // Dividing the bit pattern by three divides the exponent by three, and the added constant
    // restores the exponent bias lost in doing so. This needs a clear sign bit, hence the demand
    // for a positive t.
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double y;
    std::memcpy(&y, &bits, sizeof y);
    for (int step = 0; step < 2; ++step) {
        const double y3 = y * y * y;
        // The factor is 1 once y cubed equals t, so the root is a fixed point. For t = 8 and y =
        // 2.1 it is 25.261 / 26.522, which brings y to 2.00015 in one step.
        y *= (y3 + 2.0 * t) / (2.0 * y3 + t);
    }
    return y;
}

namespace {

// Below about 0.00886 a straight line replaces the cube root, whose slope grows without bound
// towards zero. Both branches give 6/29 at the joint, and black never reaches CubeRoot.
double LabF(double t) {
    constexpr double kDelta = 6.0 / 29.0;
    return t > kDelta * kDelta * kDelta ? CubeRoot(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}

double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Hue angle in degrees, 0-360; 0 for a neutral colour.
double Hue(double b, double a) {
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
}

// Dividing by the sum keeps the brightness of even areas unchanged. The raw weights 1, 0.607,
// 0.135 and 0.011 become about 0.399, 0.242, 0.054 and 0.004 from the centre outwards.
std::array<double, 2 * kDifferenceRadius + 1> Kernel() {
    std::array<double, 2 * kDifferenceRadius + 1> w{};
    double sum = 0.0;
    for (int k = -kDifferenceRadius; k <= kDifferenceRadius; ++k) {
        const double v = std::exp(-(k * k) / (2.0 * kDifferenceSigma * kDifferenceSigma));
        w[static_cast<std::size_t>(k + kDifferenceRadius)] = v;
        sum += v;
    }
    for (double& v : w)
        v /= sum;
    return w;
}

} // namespace

Lab SrgbToLab(double red, double green, double blue) {
    const double r = Linear(red);
    const double g = Linear(green);
    const double b = Linear(blue);
    // sRGB primaries to XYZ, relative to the D65 white (0.95047, 1, 1.08883).
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    // Each row of factors sums to its white value, so equal channels give x = y = z and hence a
    // and b of practically zero; white comes out as L = 100.
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Lab SrgbToLab(TColor color) {
    return SrgbToLab(RedOf(color), GreenOf(color), BlueOf(color));
}

double Ciede2000(const Lab& first, const Lab& second) {
    // Powers, hypotenuses and the hue terms are written out: the figure evaluates this for
    // every pixel, and the cluster Reduce four times per pixel.
    constexpr double k25To7 = 6103515625.0; // 25^7
    const auto pow7 = [](double x) {
        const double x2 = x * x;
        return x2 * x2 * x2 * x;
    };
    const double c1 = std::sqrt(first.a * first.a + first.b * first.b);
    const double c2 = std::sqrt(second.a * second.a + second.b * second.b);
    const double cMean7 = pow7((c1 + c2) / 2.0);
    // Stretches the a axis for greyish pairs: g is 0.5 at zero chroma, making a 1.5 times as
    // large, and falls towards 0 as the chroma grows.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + k25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1p = std::sqrt(a1 * a1 + first.b * first.b);
    const double c2p = std::sqrt(a2 * a2 + second.b * second.b);
    const double h1 = Hue(first.b, a1);
    const double h2 = Hue(second.b, a2);

    const double dL = second.L - first.L;
    const double dC = c2p - c1p;
    double dh = 0.0;
    // A neutral colour has no hue, so the hue difference stays 0 if either chroma is zero.
    // Otherwise the shorter way round is taken: hues 350 and 10 give -340, which becomes 20.
    if (c1p * c2p != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    // 2 sqrt(C1' C2') sin(dh / 2) without the sine: its square is 2 (C1' C2' - a1' a2' - b1 b2),
    // its sign that of dh.
    const double dH2 = std::max(0.0, 2.0 * (c1p * c2p - a1 * a2 - first.b * second.b));
    // The max above stops a rounding error from putting a negative number under the root.
    const double dH = dh == 0.0 ? 0.0 : dh < 0.0 ? -std::sqrt(dH2) : std::sqrt(dH2);

    const double lMean = (first.L + second.L) / 2.0;
    const double cpMean = (c1p + c2p) / 2.0;
    // With a neutral colour the sum is left as it is, since Hue gave 0 for that one and the sum is
    // the other's hue. Otherwise the mean lies on the shorter arc: 340 and 10 sum to 350 and give
    // 355, not 175.
    double hMean = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::abs(h1 - h2) <= 180.0)
            hMean /= 2.0;
        else
            hMean = hMean < 360.0 ? (hMean + 360.0) / 2.0 : (hMean - 360.0) / 2.0;
    }
    // T = 1 - 0.17 cos(h - 30) + 0.24 cos(2h) + 0.32 cos(3h + 6) - 0.20 cos(4h - 63), the
    // multiple angles from one sine and cosine.
    const double ch = std::cos(Radians(hMean));
    const double sh = std::sin(Radians(hMean));
    const double c2h = 2.0 * ch * ch - 1.0, s2h = 2.0 * sh * ch;
    const double c3h = ch * (4.0 * ch * ch - 3.0), s3h = sh * (3.0 - 4.0 * sh * sh);
    const double c4h = 2.0 * c2h * c2h - 1.0, s4h = 2.0 * s2h * c2h;
    const double cos30 = std::sqrt(3.0) / 2.0, sin30 = 0.5;
    const double cos6 = std::cos(Radians(6.0)), sin6 = std::sin(Radians(6.0));
    const double cos63 = std::cos(Radians(63.0)), sin63 = std::sin(Radians(63.0));
    const double t = 1.0 - 0.17 * (ch * cos30 + sh * sin30) + 0.24 * c2h +
                     0.32 * (c3h * cos6 - s3h * sin6) - 0.20 * (c4h * cos63 + s4h * sin63);
    const double hq = (hMean - 275.0) / 25.0;
    // The turn is 30 degrees at hue 275 and fades on either side, to about 11 at hue 300, so rt
    // matters only around the blues.
    const double dTheta = 30.0 * std::exp(-hq * hq);
    const double cpMean7 = pow7(cpMean);
    const double rc = 2.0 * std::sqrt(cpMean7 / (cpMean7 + k25To7));
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cpMean;
    const double sh2 = 1.0 + 0.015 * cpMean * t;
    const double rt = -std::sin(Radians(2.0 * dTheta)) * rc;

    const double l = dL / sl;
    const double c = dC / sc;
    const double h = dH / sh2;
    // The rt term may be negative, but rt stays above -2, so the sum under the root cannot fall
    // below zero.
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

// Two one-dimensional passes cost 14 taps per pixel where a square kernel would need 49. A picture
// whose pixel count does not match its size gives an empty list.
std::vector<std::array<float, 3>> BlurPicture(const Picture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    if (w <= 0 || h <= 0 || picture.pixels.size() != static_cast<std::size_t>(w) * h)
        return {};
    const auto kernel = Kernel();
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    // The column pass needs the row results unaltered, so each pass writes to a buffer of its own.
    std::vector<std::array<float, 3>> rows(picture.pixels.size());
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* line = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            double r = 0.0, g = 0.0, b = 0.0;
            for (int k = -kDifferenceRadius; k <= kDifferenceRadius; ++k) {
                // At x = 0 the taps -3 to 0 all read pixel 0, which then carries about 0.70 of the
                // weight.
                const std::uint32_t p = line[std::clamp(x + k, 0, w - 1)];
                const double wk = kernel[static_cast<std::size_t>(k + kDifferenceRadius)];
                // Picture words hold red in the high byte, the reverse of TColor, so RedOf and
                // BlueOf would swap the channels here.
                r += wk * ((p >> 16) & 255u);
                g += wk * ((p >> 8) & 255u);
                b += wk * (p & 255u);
            }
            rows[at(x, y)] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        }
    }
    std::vector<std::array<float, 3>> out(picture.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double r = 0.0, g = 0.0, b = 0.0;
            for (int k = -kDifferenceRadius; k <= kDifferenceRadius; ++k) {
                const auto& p = rows[at(x, std::clamp(y + k, 0, h - 1))];
                const double wk = kernel[static_cast<std::size_t>(k + kDifferenceRadius)];
                r += wk * p[0];
                g += wk * p[1];
                b += wk * p[2];
            }
            out[at(x, y)] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        }
    }
    return out;
}

std::vector<Lab> BlurredLab(const Picture& picture) {
    const auto blurred = BlurPicture(picture);
    std::vector<Lab> lab(blurred.size());
    for (std::size_t i = 0; i < blurred.size(); ++i)
        lab[i] = SrgbToLab(blurred[i][0], blurred[i][1], blurred[i][2]);
    return lab;
}

// Only the pixel counts can be compared, as the list carries no width; the caller must see that
// both pictures have the same shape. The check for an empty list also keeps the division below
// from being by zero.
std::optional<double> PictureDifference(const std::vector<Lab>& first, const Picture& second) {
    if (first.empty() || first.size() != second.pixels.size())
        return std::nullopt;
    const auto other = BlurredLab(second);
    // The blur gives an empty list when the second picture's width and height do not fit its
    // pixels.
    if (other.size() != first.size())
        return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < first.size(); ++i)
        sum += Ciede2000(first[i], other[i]);
    return sum / static_cast<double>(first.size());
}

// The sizes are compared here because the Lab list passed on no longer shows them: 320 x 200 and
// 200 x 320 hold equally many pixels.
std::optional<double> PictureDifference(const Picture& first, const Picture& second) {
    if (first.width != second.width || first.height != second.height)
        return std::nullopt;
    return PictureDifference(BlurredLab(first), second);
}

std::string FixedText(double value, int decimals) {
    // Room for 63 characters and the terminator; snprintf cuts off longer text instead of writing
    // past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string DifferenceText(double difference) {
    return FixedText(difference, 2);
}

} // namespace mosaikon
