#include "reduce/ColorReduction.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The distances of one channel value to the 16 palette entries, |trunc(weight * (v - c))|,
// remembered for every value met: a work picture's channels take few different values, and
// reading the 16 answers beats working them out for each pixel. The search over the three
// channels' sums keeps Nearest's order: best 765 with index 0 to start, strictly smaller
// distances only.
class NearestTable {
public:
    NearestTable(const Weights& w, const Channels& c)
        : w_(w), c_(c), lanes_(std::make_unique_for_overwrite<Lanes[]>(3 * kValues)),
          // Weights up to 1 keep every distance within 16 bits.
          usable_(std::abs(w.r) <= 1.0 && std::abs(w.g) <= 1.0 && std::abs(w.b) <= 1.0) {
        built_.fill(false);
    }

    [[gnu::always_inline]] inline int Nearest(int r, int g, int b) {
        // Values outside [kLow, kLow + kValues) go the long way; dithered photographs stay
        // well inside.
        const unsigned ur = static_cast<unsigned>(r) - static_cast<unsigned>(kLow);
        const unsigned ug = static_cast<unsigned>(g) - static_cast<unsigned>(kLow);
        const unsigned ub = static_cast<unsigned>(b) - static_cast<unsigned>(kLow);
        if (!usable_ || (ur | ug | ub) >= kValues) // kValues is a power of two
            return mosaikon::Nearest(r, g, b, w_, c_);
        const Lanes& lr = Get(0, ur);
        const Lanes& lg = Get(1, ug);
        const Lanes& lb = Get(2, ub);
#if defined(__SSE2__)
        const __m128i low = _mm_add_epi16(_mm_add_epi16(Load(lr, 0), Load(lg, 0)), Load(lb, 0));
        const __m128i high = _mm_add_epi16(_mm_add_epi16(Load(lr, 8), Load(lg, 8)), Load(lb, 8));
        __m128i m = _mm_min_epi16(low, high);
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0x4E));
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0xB1));
        m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
        const int best = _mm_cvtsi128_si32(m) & 0xFFFF;
        if (best >= 765)
            return 0;
        const __m128i wanted = _mm_set1_epi16(static_cast<short>(best));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(low, wanted))) |
            (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, wanted))) << 16);
        return __builtin_ctz(mask) / 2;
#else
        int best = 765;
        int bestIndex = 0;
        for (int i = 0; i < 16; ++i) {
            const int d = lr.d[i] + lg.d[i] + lb.d[i];
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        return bestIndex;
#endif
    }

private:
    static constexpr int kLow = -256;
    static constexpr unsigned kValues = 1024;
    struct alignas(16) Lanes {
        std::int16_t d[16];
    };

#if defined(__SSE2__)
    static __m128i Load(const Lanes& l, int from) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(l.d + from));
    }
#endif

    [[gnu::always_inline]] inline const Lanes& Get(unsigned channel, unsigned u) {
        const std::size_t at = channel * kValues + u;
        if (!built_[at]) [[unlikely]]
            Build(channel, u);
        return lanes_[at];
    }

    [[gnu::noinline]] void Build(unsigned channel, unsigned u) {
        const std::size_t at = channel * kValues + u;
        const double weight = channel == 0 ? w_.r : channel == 1 ? w_.g : w_.b;
        const int* entries = channel == 0 ? c_.r : channel == 1 ? c_.g : c_.b;
        const int v = static_cast<int>(u) + kLow;
        for (int i = 0; i < 16; ++i)
            lanes_[at].d[i] =
                static_cast<std::int16_t>(std::abs(WeightedDiff(weight, v - entries[i])));
        built_[at] = true;
    }

    Weights w_;
    Channels c_;
    std::unique_ptr<Lanes[]> lanes_;
    bool usable_;
    std::array<bool, 3 * kValues> built_;
};

} // namespace

int NearestPaletteIndex(int r, int g, int b, const Weights& w, const Palette& palette) {
    return Nearest(r, g, b, w, SplitPalette(palette));
}

namespace {

// One working pixel: red, green, blue and an unused fourth lane, so that the error
// diffusion works on all three channels at once. Each lane is converted to double, added
// and truncated exactly as it would be on its own.
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

constexpr int kWidth = Picture::kWidth;
constexpr int kHeight = Picture::kHeight;
// Three columns on either side of a working row take the spread that falls outside the
// picture, so that it needs no test; they are never read.
constexpr int kMargin = 3;
constexpr int kStride = kWidth + 2 * kMargin;

struct RowSetup {
    const Weights& w;
    const Channels& pal;
    const std::uint32_t* outPixel; // the work picture's pixel for each palette index
    bool dither;
};

// Reduces one row: rows[0] is the row itself, rows[1..3] the rows below it (only the first
// `below` of them lie inside the picture), each pointing at column 0.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void ReduceRow(Int4* const rows[4], int below, std::uint32_t* line, const RowSetup& s,
               NearestTable& nearest, PixelCounts& counts) {
    Int4* r0 = rows[0];
    Int4* r1 = rows[1];
    Int4* r2 = rows[2];
    Int4* r3 = rows[3];
    for (int x = 0; x < kWidth; ++x) {
        const Int4 v = r0[x];
        const int r = v[0], g = v[1], b = v[2];
        const int k = nearest.Nearest(r, g, b);
        line[x] = s.outPixel[k];
        ++counts[static_cast<std::size_t>(k)];
        if (!s.dither)
            continue;
        const Double4 e = {s.w.r * static_cast<double>(r - s.pal.r[k]),
                           s.w.g * static_cast<double>(g - s.pal.g[k]),
                           s.w.b * static_cast<double>(b - s.pal.b[k]), 0.0};
        // Stevenson-Arce error diffusion; the weights add up to 200. Each channel is
        // truncated toward zero after every addition.
        auto spread = [&](Int4* row, int dx, int weight) {
            const Double4 add = (e * static_cast<double>(weight)) * 0.005;
            Int4& cell = row[x + dx];
            const Double4 sum =
                Double4{static_cast<double>(cell[0]), static_cast<double>(cell[1]),
                        static_cast<double>(cell[2]), static_cast<double>(cell[3])} +
                add;
            cell = Int4{static_cast<int>(sum[0]), static_cast<int>(sum[1]),
                        static_cast<int>(sum[2]), static_cast<int>(sum[3])};
        };
        spread(r0, 2, 32);
        if (below >= 1) {
            spread(r1, -3, 12);
            spread(r1, -1, 26);
            spread(r1, 1, 30);
            spread(r1, 3, 16);
        }
        if (below >= 2) {
            spread(r2, -2, 12);
            spread(r2, 0, 26);
            spread(r2, 2, 12);
        }
        if (below >= 3) {
            spread(r3, -3, 5);
            spread(r3, -1, 12);
            spread(r3, 1, 12);
            spread(r3, 3, 5);
        }
    }
}

} // namespace

PixelCounts ReduceColors(const Picture& input, Picture& work, const Palette& palette,
                         int ditheringIndex, int brightnessIndex) {
    constexpr int W = kWidth;
    constexpr int H = kHeight;
    const Weights w = BrightnessWeights(brightnessIndex);
    const Channels pal = SplitPalette(palette);

    // The work picture is written in place when it has the right size. It may be the input
    // picture itself: every row is read (into the working rows below) before the row four
    // above it is written. An input of another size is read from a copy in that case.
    const bool workFits = work.width == W && work.height == H &&
                          work.pixels.size() == static_cast<std::size_t>(W) * H;
    std::unique_ptr<Picture> copy;
    const Picture* source = &input;
    if (&input == &work && !workFits) {
        copy = std::make_unique<Picture>(input);
        source = copy.get();
    }
    if (!workFits)
        work = Picture(W, H, 0);
    const int rows = source->height < H ? source->height : H;
    const int cols = source->width < W ? source->width : W;

    // The working pixels of the row being reduced and of the three below it, which the
    // error diffusion reaches; row y lives in place y mod 4.
    std::array<std::array<Int4, kStride>, 4> working;
    auto fill = [&](int y) {
        auto& row = working[static_cast<std::size_t>(y & 3)];
        row.fill(Int4{0, 0, 0, 0});
        if (y >= rows)
            return;
        const std::uint32_t* line = source->ScanLine(y);
        for (int x = 0; x < cols; ++x) {
            const TColor v = SwapRedBlue(line[x]);
            row[static_cast<std::size_t>(x + kMargin)] = Int4{RedOf(v), GreenOf(v), BlueOf(v), 0};
        }
    };
    for (int y = 0; y < 4 && y < H; ++y)
        fill(y);

    std::uint32_t outPixel[16];
    for (int k = 0; k < 16; ++k)
        outPixel[k] = SwapRedBlue(MakeColor(pal.r[k], pal.g[k], pal.b[k]));
    const RowSetup setup{w, pal, outPixel, ditheringIndex == kDitherStevensonArce};
    NearestTable nearest(w, pal);

    PixelCounts counts{};
    for (int y = 0; y < H; ++y) {
        Int4* const place[4] = {working[static_cast<std::size_t>(y & 3)].data() + kMargin,
                                working[static_cast<std::size_t>((y + 1) & 3)].data() + kMargin,
                                working[static_cast<std::size_t>((y + 2) & 3)].data() + kMargin,
                                working[static_cast<std::size_t>((y + 3) & 3)].data() + kMargin};
        ReduceRow(place, H - 1 - y, work.ScanLine(y), setup, nearest, counts);
        // This row's place now holds the row four below.
        if (y + 4 < H)
            fill(y + 4);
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
