// More ways to Process: error diffusion by Floyd-Steinberg, Atkinson and Sierra Lite, ordered
// patterns (Bayer 4 x 4 and 8 x 8), a strength for each, and a perceptual colour match. The
// result is an ordinary work picture of the 16 palette colours with its pixel counts.
#pragma once

#include "reduce/ColorReduction.h"

#include <optional>
#include <string>

namespace mosaikon {

// A third colour match beside the Brightness group's two: the palette colour nearest in
// OKLab (Euclidean distance), the space made so that equal distances look equally different.
constexpr int kBrightnessPerceptual = 2;

enum class DitherMethod {
    None,
    StevensonArce,
    FloydSteinberg,
    Atkinson,
    SierraLite,
    Bayer4,
    Bayer8,
};

// "none", "stevenson-arce", "floyd-steinberg", "atkinson", "sierra-lite", "bayer4",
// "bayer8", and back.
const char* DitherMethodName(DitherMethod method);
std::optional<DitherMethod> DitherMethodByName(const std::string& name);

struct ProcessSettings {
    DitherMethod dither = DitherMethod::None;
    // The error (or the pattern) is scaled by strength %, 0-100; 0 is the same as None.
    int strength = 100;
    // kBrightnessReduced, kBrightnessNormal or kBrightnessPerceptual.
    int brightnessIndex = kBrightnessNormal;
};

// Process with any method. None, and Stevenson-Arce at full strength, with the Reduced or
// Normal match are ReduceColors itself, bit for bit. The other ways work on real-valued
// working pixels kept within 0-255: error diffusion carries the whole error of each channel
// (Stevenson-Arce keeps its weighting by the brightness weights), scaled by the strength,
// in raster order; the ordered patterns add the threshold of the pixel's place in the
// matrix, spanning kOrderedSpread channel steps at full strength, before the match.
// Floyd-Steinberg, Atkinson and Sierra Lite give each pixel the palette colour with the
// least sum of the match's distances to the working value and to the pixel's own colour,
// so that the carried error never turns a pixel into a colour far from its own.
PixelCounts ReduceColorsWith(const Picture& input, Picture& work, const Palette& palette,
                             const ProcessSettings& settings);

// The span of the ordered patterns' thresholds at full strength, in channel steps.
constexpr double kOrderedSpread = 64.0;

// A colour in OKLab: lightness and the two opponent axes.
struct OkLab {
    double L;
    double a;
    double b;
};
// An sRGB colour (channels 0-255) in OKLab.
OkLab ToOkLab(double red, double green, double blue);

// The palette index nearest to an sRGB colour (channels 0-255) in OKLab; the lowest index
// on a tie.
int NearestPerceptualIndex(double red, double green, double blue, const Palette& palette);

} // namespace mosaikon
