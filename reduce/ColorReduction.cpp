#include "reduce/ColorReduction.h"

#include <cstdlib>

namespace mosaikon {

Weights BrightnessWeights(int brightnessIndex) {
    if (brightnessIndex == kBrightnessReduced)
        return {0.299, 0.587, 0.114};
    return {1.0, 1.0, 1.0};
}

namespace {

// One weighted channel difference, truncated toward zero.
inline int WeightedDiff(double weight, int diff) {
    return static_cast<int>(weight * static_cast<double>(diff));
}

struct Channels {
    int r[16];
    int g[16];
    int b[16];
};

Channels SplitPalette(const Palette& palette) {
    Channels c{};
    for (int i = 0; i < 16; ++i) {
        c.r[i] = RedOf(palette[static_cast<std::size_t>(i)]);
        c.g[i] = GreenOf(palette[static_cast<std::size_t>(i)]);
        c.b[i] = BlueOf(palette[static_cast<std::size_t>(i)]);
    }
    return c;
}

inline int Nearest(int r, int g, int b, const Weights& w, const Channels& c) {
    int best = 765;
    int bestIndex = 0;
    for (int i = 0; i < 16; ++i) {
        const int d = std::abs(WeightedDiff(w.r, r - c.r[i])) +
                      std::abs(WeightedDiff(w.g, g - c.g[i])) +
                      std::abs(WeightedDiff(w.b, b - c.b[i]));
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

struct Tap {
    int dx;
    int dy;
    int weight;
};

// Stevenson-Arce error diffusion; the weights add up to 200.
constexpr Tap kTaps[12] = {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},
                           {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},  {2, 2, 12},
                           {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12},  {3, 3, 5}};

} // namespace

int NearestPaletteIndex(int r, int g, int b, const Weights& w, const Palette& palette) {
    return Nearest(r, g, b, w, SplitPalette(palette));
}

PixelCounts ReduceColors(const Picture& input, Picture& work, const Palette& palette,
                         int ditheringIndex, int brightnessIndex) {
    constexpr int W = Picture::kWidth;
    constexpr int H = Picture::kHeight;
    const Weights w = BrightnessWeights(brightnessIndex);
    const Channels pal = SplitPalette(palette);
    const bool dither = ditheringIndex == kDitherStevensonArce;

    std::vector<int> red(W * H, 0), green(W * H, 0), blue(W * H, 0);
    const int rows = input.height < H ? input.height : H;
    const int cols = input.width < W ? input.width : W;
    for (int y = 0; y < rows; ++y) {
        const std::uint32_t* line = input.ScanLine(y);
        for (int x = 0; x < cols; ++x) {
            const TColor v = SwapRedBlue(line[x]);
            red[y * W + x] = RedOf(v);
            green[y * W + x] = GreenOf(v);
            blue[y * W + x] = BlueOf(v);
        }
    }

    PixelCounts counts{};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int at = y * W + x;
            const int r = red[at], g = green[at], b = blue[at];
            const int k = Nearest(r, g, b, w, pal);
            const double eR = w.r * static_cast<double>(r - pal.r[k]);
            const double eG = w.g * static_cast<double>(g - pal.g[k]);
            const double eB = w.b * static_cast<double>(b - pal.b[k]);
            red[at] = pal.r[k];
            green[at] = pal.g[k];
            blue[at] = pal.b[k];
            ++counts[static_cast<std::size_t>(k)];
            if (!dither)
                continue;
            for (const Tap& t : kTaps) {
                const int tx = x + t.dx;
                const int ty = y + t.dy;
                if (tx < 0 || tx >= W || ty >= H)
                    continue;
                const int to = ty * W + tx;
                red[to] = static_cast<int>(red[to] + (eR * t.weight) * 0.005);
                green[to] = static_cast<int>(green[to] + (eG * t.weight) * 0.005);
                blue[to] = static_cast<int>(blue[to] + (eB * t.weight) * 0.005);
            }
        }
    }

    work = Picture(W, H, 0);
    for (int y = 0; y < H; ++y) {
        std::uint32_t* line = work.ScanLine(y);
        for (int x = 0; x < W; ++x) {
            const int at = y * W + x;
            line[x] = SwapRedBlue(MakeColor(red[at], green[at], blue[at]));
        }
    }
    return counts;
}

RegisterChoice ChooseRegisterColors(const PixelCounts& counts) {
    RegisterChoice choice{-1, -1, -1};
    int m = 0;
    for (int i = 0; i < 16; ++i) {
        if (counts[static_cast<std::size_t>(i)] > m) {
            m = counts[static_cast<std::size_t>(i)];
            choice.background = i;
        }
    }
    m = 0;
    for (int i = 0; i < 16; ++i) {
        if (i != choice.background && counts[static_cast<std::size_t>(i)] >= m) {
            m = counts[static_cast<std::size_t>(i)];
            choice.multicolor1 = i;
        }
    }
    m = 0;
    for (int i = 0; i < 16; ++i) {
        if (i != choice.background && i != choice.multicolor1 &&
            counts[static_cast<std::size_t>(i)] >= m) {
            m = counts[static_cast<std::size_t>(i)];
            choice.multicolor2 = i;
        }
    }
    return choice;
}

} // namespace mosaikon
