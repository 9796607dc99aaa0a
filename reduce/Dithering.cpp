#include "reduce/Dithering.h"

#include "reduce/PictureDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace mosaikon {

namespace {

struct Tap {
    int dx;
    int dy;
    double share;
};

// The error diffusion kernels: where the error of a pixel goes, and which share of it.
constexpr std::array<Tap, 12> kStevensonArce = {{{2, 0, 32 / 200.0},
                                                 {-3, 1, 12 / 200.0},
                                                 {-1, 1, 26 / 200.0},
                                                 {1, 1, 30 / 200.0},
                                                 {3, 1, 16 / 200.0},
                                                 {-2, 2, 12 / 200.0},
                                                 {0, 2, 26 / 200.0},
                                                 {2, 2, 12 / 200.0},
                                                 {-3, 3, 5 / 200.0},
                                                 {-1, 3, 12 / 200.0},
                                                 {1, 3, 12 / 200.0},
                                                 {3, 3, 5 / 200.0}}};
constexpr std::array<Tap, 4> kFloydSteinberg = {
    {{1, 0, 7 / 16.0}, {-1, 1, 3 / 16.0}, {0, 1, 5 / 16.0}, {1, 1, 1 / 16.0}}};
// Atkinson passes on three quarters of the error.
constexpr std::array<Tap, 6> kAtkinson = {{{1, 0, 1 / 8.0},
                                           {2, 0, 1 / 8.0},
                                           {-1, 1, 1 / 8.0},
                                           {0, 1, 1 / 8.0},
                                           {1, 1, 1 / 8.0},
                                           {0, 2, 1 / 8.0}}};
constexpr std::array<Tap, 3> kSierraLite = {{{1, 0, 2 / 4.0}, {-1, 1, 1 / 4.0}, {0, 1, 1 / 4.0}}};

std::span<const Tap> KernelOf(DitherMethod method) {
    switch (method) {
    case DitherMethod::StevensonArce:
        return kStevensonArce;
    case DitherMethod::FloydSteinberg:
        return kFloydSteinberg;
    case DitherMethod::Atkinson:
        return kAtkinson;
    case DitherMethod::SierraLite:
        return kSierraLite;
    default:
        return {};
    }
}

// The Bayer index matrix of size n (a power of two), built by doubling from 2 x 2.
std::vector<int> BayerMatrix(int n) {
    std::vector<int> m = {0};
    for (int size = 1; size < n; size *= 2) {
        std::vector<int> next(static_cast<std::size_t>(4 * size * size));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int v = 4 * m[static_cast<std::size_t>(y * size + x)];
                const auto at = [&](int yy, int xx) {
                    return static_cast<std::size_t>(yy * 2 * size + xx);
                };
                next[at(y, x)] = v;
                next[at(y, x + size)] = v + 2;
                next[at(y + size, x)] = v + 3;
                next[at(y + size, x + size)] = v + 1;
            }
        }
        m = std::move(next);
    }
    return m;
}

double SafeCubeRoot(double t) {
    return t > 0.0 ? CubeRoot(t) : 0.0;
}

OkLab OkLabOf(double red, double green, double blue) {
    const double r = Linear(red), g = Linear(green), b = Linear(blue);
    const double l = SafeCubeRoot(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = SafeCubeRoot(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = SafeCubeRoot(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720865 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

using Distances = std::array<double, 16>;

class PerceptualMatch {
public:
    explicit PerceptualMatch(const Palette& palette) {
        for (std::size_t i = 0; i < 16; ++i)
            colors_[i] = OkLabOf(RedOf(palette[i]), GreenOf(palette[i]), BlueOf(palette[i]));
    }
    int Nearest(double red, double green, double blue) const {
        const OkLab p = OkLabOf(red, green, blue);
        int best = 0;
        double bestDistance = 0.0;
        for (std::size_t i = 0; i < 16; ++i) {
            const double d = Squared(p, colors_[i]);
            if (i == 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    }
    // The OKLab distance of a colour to each palette colour.
    Distances To(double red, double green, double blue) const {
        const OkLab p = OkLabOf(red, green, blue);
        Distances d{};
        for (std::size_t i = 0; i < 16; ++i)
            d[i] = std::sqrt(Squared(p, colors_[i]));
        return d;
    }

private:
    static double Squared(const OkLab& p, const OkLab& q) {
        const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
        return dL * dL + da * da + db * db;
    }
    std::array<OkLab, 16> colors_{};
};

// The weighted channel distance of a colour to each palette colour (the Reduced and Normal
// matches' measure, without their rounding).
Distances WeightedDistances(const std::array<double, 3>& v, const Weights& w,
                            const Palette& palette) {
    Distances d{};
    for (std::size_t i = 0; i < 16; ++i)
        d[i] = w.r * std::abs(v[0] - RedOf(palette[i])) +
               w.g * std::abs(v[1] - GreenOf(palette[i])) +
               w.b * std::abs(v[2] - BlueOf(palette[i]));
    return d;
}

// The index with the least sum of the two distances; the lowest on a tie.
int LeastSum(const Distances& first, const Distances& second) {
    int best = 0;
    for (std::size_t i = 1; i < 16; ++i)
        if (first[i] + second[i] <
            first[static_cast<std::size_t>(best)] + second[static_cast<std::size_t>(best)])
            best = static_cast<int>(i);
    return best;
}

constexpr int kWidth = Picture::kWidth;
constexpr int kHeight = Picture::kHeight;

} // namespace

OkLab ToOkLab(double red, double green, double blue) {
    return OkLabOf(red, green, blue);
}

const char* DitherMethodName(DitherMethod method) {
    switch (method) {
    case DitherMethod::None:
        return "none";
    case DitherMethod::StevensonArce:
        return "stevenson-arce";
    case DitherMethod::FloydSteinberg:
        return "floyd-steinberg";
    case DitherMethod::Atkinson:
        return "atkinson";
    case DitherMethod::SierraLite:
        return "sierra-lite";
    case DitherMethod::Bayer4:
        return "bayer4";
    case DitherMethod::Bayer8:
        return "bayer8";
    }
    return "none";
}

std::optional<DitherMethod> DitherMethodByName(const std::string& name) {
    for (const DitherMethod m :
         {DitherMethod::None, DitherMethod::StevensonArce, DitherMethod::FloydSteinberg,
          DitherMethod::Atkinson, DitherMethod::SierraLite, DitherMethod::Bayer4,
          DitherMethod::Bayer8})
        if (name == DitherMethodName(m))
            return m;
    return std::nullopt;
}

int NearestPerceptualIndex(double red, double green, double blue, const Palette& palette) {
    return PerceptualMatch(palette).Nearest(red, green, blue);
}

PixelCounts ReduceColorsWith(const Picture& input, Picture& work, const Palette& palette,
                             const ProcessSettings& settings) {
    const bool perceptual = settings.brightnessIndex == kBrightnessPerceptual;
    const int strength = std::clamp(settings.strength, 0, 100);
    if (!perceptual && (settings.dither == DitherMethod::None ||
                        (settings.dither == DitherMethod::StevensonArce && strength == 100))) {
        return ReduceColors(input, work, palette,
                            settings.dither == DitherMethod::None ? kDitherNone
                                                                  : kDitherStevensonArce,
                            settings.brightnessIndex);
    }

    // The working pixels: three channels per pixel, with three columns on either side and
    // three rows below that take the spread falling outside the picture.
    constexpr int kMargin = 3;
    constexpr int kStride = kWidth + 2 * kMargin;
    std::vector<std::array<double, 3>> working(static_cast<std::size_t>(kStride) *
                                               (kHeight + kMargin));
    const auto at = [](int x, int y) {
        return static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(x + kMargin);
    };
    const int rows = std::min(input.height, kHeight);
    const int cols = std::min(input.width, kWidth);
    if (input.pixels.size() >= static_cast<std::size_t>(input.width) * input.height) {
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t* line = input.ScanLine(y);
            for (int x = 0; x < cols; ++x) {
                const TColor v = SwapRedBlue(line[x]);
                working[at(x, y)] = {static_cast<double>(RedOf(v)), static_cast<double>(GreenOf(v)),
                                     static_cast<double>(BlueOf(v))};
            }
        }
    }

    const double scale = strength / 100.0;
    const std::span<const Tap> kernel = KernelOf(settings.dither);
    const int order = settings.dither == DitherMethod::Bayer4   ? 4
                      : settings.dither == DitherMethod::Bayer8 ? 8
                                                                : 0;
    std::vector<double> threshold;
    if (order > 0) {
        const std::vector<int> matrix = BayerMatrix(order);
        for (const int m : matrix)
            threshold.push_back(((m + 0.5) / (order * order) - 0.5) * kOrderedSpread * scale);
    }
    // Stevenson-Arce spreads the error weighted by the brightness weights, as the Part's
    // pass does; the other kernels spread the whole error.
    const Weights w = BrightnessWeights(settings.brightnessIndex);
    const std::array<double, 3> carry =
        settings.dither == DitherMethod::StevensonArce && !perceptual
            ? std::array<double, 3>{w.r * scale, w.g * scale, w.b * scale}
            : std::array<double, 3>{scale, scale, scale};
    const PerceptualMatch perceptualMatch(palette);
    // Floyd-Steinberg, Atkinson and Sierra Lite choose each pixel's colour by its distance
    // to the working value (the pixel with the error carried to it) plus its distance to
    // the pixel's own colour. Judged by the working value alone, a small error carried far
    // across dark or flat ground grows into a lone dot of a far palette colour, and at the
    // blur of the difference figure such sparse dots are noise, further from the picture
    // than None's even colour. The second distance keeps the choice to colours between the
    // pixel's own and the working value's: where two palette colours lie on either side of
    // the pixel's colour the error still mixes them, while a colour far from the pixel
    // itself is taken only when the error has come to outweigh that distance.
    const bool anchored = (settings.dither == DitherMethod::FloydSteinberg ||
                           settings.dither == DitherMethod::Atkinson ||
                           settings.dither == DitherMethod::SierraLite) &&
                          scale > 0.0;
    std::vector<std::array<double, 3>> ownColours;
    if (anchored)
        ownColours = working;

    if (work.width != kWidth || work.height != kHeight ||
        work.pixels.size() != static_cast<std::size_t>(kWidth) * kHeight)
        work = Picture(kWidth, kHeight, 0);
    PixelCounts counts{};
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* out = work.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            std::array<double, 3> v = working[at(x, y)];
            const std::array<double, 3> own = anchored ? ownColours[at(x, y)] : v;
            if (order > 0) {
                const double t =
                    threshold[static_cast<std::size_t>((y % order) * order + x % order)];
                for (double& c : v)
                    c += t;
            }
            for (double& c : v)
                c = std::clamp(c, 0.0, 255.0);
            int k = 0;
            if (anchored && perceptual)
                k = LeastSum(perceptualMatch.To(v[0], v[1], v[2]),
                             perceptualMatch.To(own[0], own[1], own[2]));
            else if (anchored)
                k = LeastSum(WeightedDistances(v, w, palette), WeightedDistances(own, w, palette));
            else if (perceptual)
                k = perceptualMatch.Nearest(v[0], v[1], v[2]);
            else
                k = NearestPaletteIndex(static_cast<int>(std::lround(v[0])),
                                        static_cast<int>(std::lround(v[1])),
                                        static_cast<int>(std::lround(v[2])), w, palette);
            const TColor chosen = palette[static_cast<std::size_t>(k)] & 0xFFFFFFu;
            out[x] = SwapRedBlue(chosen);
            ++counts[static_cast<std::size_t>(k)];
            if (kernel.empty() || scale == 0.0)
                continue;
            const std::array<double, 3> error = {(v[0] - RedOf(chosen)) * carry[0],
                                                 (v[1] - GreenOf(chosen)) * carry[1],
                                                 (v[2] - BlueOf(chosen)) * carry[2]};
            for (const Tap& tap : kernel) {
                const int tx = x + tap.dx, ty = y + tap.dy;
                if (tx < 0 || tx >= kWidth || ty >= kHeight)
                    continue;
                auto& target = working[at(tx, ty)];
                for (std::size_t c = 0; c < 3; ++c)
                    target[c] += error[c] * tap.share;
            }
        }
    }
    return counts;
}

} // namespace mosaikon
