// How far one picture is from another as a person sees it: both blurred a little,
// taken into CIELAB and compared pixel by pixel with CIEDE2000.
#pragma once

#include "palette/Color.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

struct Lab {
    double L;
    double a;
    double b;
};

// An sRGB channel value (0-255, fractions allowed, clamped) to linear light, 0-1, from a
// table within 1e-6 of the exact curve.
double Linear(double channel);
// The cube root of a positive number, to about 1e-13, faster than std::cbrt.
double CubeRoot(double t);

// sRGB channel values (0-255, fractions allowed) to CIELAB under the D65 white point.
Lab SrgbToLab(double red, double green, double blue);
Lab SrgbToLab(TColor color);

// The CIEDE2000 colour difference with kL = kC = kH = 1.
double Ciede2000(const Lab& first, const Lab& second);

// The blur in front of the comparison: a Gaussian of sigma 1 pixel cut off at 3 pixels on
// either side (7 taps, weights summing to 1), run along the rows and then the columns over
// the red, green and blue values; a tap beyond the picture's edge reads the edge pixel.
constexpr double kDifferenceSigma = 1.0;
constexpr int kDifferenceRadius = 3;

// The blurred red, green and blue values of every pixel, row by row.
std::vector<std::array<float, 3>> BlurPicture(const Picture& picture);
// The blurred picture in CIELAB, row by row.
std::vector<Lab> BlurredLab(const Picture& picture);

// The mean CIEDE2000 difference over all pixels of the two blurred pictures (0: identical).
// Nothing when the pictures differ in size or hold no pixel.
std::optional<double> PictureDifference(const Picture& first, const Picture& second);
// The same with the first picture already blurred and in CIELAB (as BlurredLab gives it).
std::optional<double> PictureDifference(const std::vector<Lab>& first, const Picture& second);

// A figure with the given number of decimals.
std::string FixedText(double value, int decimals);
// The figure with two decimals, "14.73".
std::string DifferenceText(double difference);

} // namespace mosaikon
