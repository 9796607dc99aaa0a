// The search in three steps. (1) For every code triple, the colour each pixel shows after
// Convert is worked out per cell from tables of palette indices (Convert's own rules, taken
// apart: the direct hires test depends only on $D021; a pixel pair's candidate on the pair
// and the three codes; the own colour on the pairs' candidates), and priced pair by pair by
// the CIELAB distance of the pair's mean colour to the blurred input there. Cells that the
// direct hires test takes are priced once per $D021. $D022 and $D023 are estimated as an
// unordered pair (swapping them changes Convert's result only on exact ties). (2) The best
// estimates go through the real Convert in both orders and are judged unreduced by the score.
// (3) The best of those, and the proposal, go through the reduction and are judged again:
// the lowest objective whose difference figure is not above the proposal's wins.
// Steps run on the threads the settings give (two unless told) where there are cores; every
// result has its own slot, so the outcome does not depend on the threads.
#include "charimage/RegisterSearch.h"

#include "reduce/PictureDifference.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

namespace mosaikon {

namespace {

constexpr int kPairsPerCell = 32;

// Palette tables in index form. Colours are compared as whole values, as Convert does.
struct Tables {
    Palette p{};
    std::array<std::array<bool, 16>, 16> same{};
    std::array<int, 16> index8{};               // highest k in 0-7 showing the colour; -1
    std::array<std::array<int, 16>, 16> dist{}; // Convert's pixel distance
    std::array<std::array<std::array<int, 16>, 16>, 16> pairDist{}; // [a][b][t]
    std::array<std::array<std::uint8_t, 16>, 16> fixedBest{};       // of P[0]-P[7], for a pair
    std::array<std::array<int, 16>, 16> fixedDist{};

    explicit Tables(const Palette& palette) : p(palette) {
        for (int i = 0; i < 16; ++i) {
            index8[static_cast<std::size_t>(i)] = -1;
            for (int j = 0; j < 16; ++j) {
                const TColor a = p[static_cast<std::size_t>(i)], b = p[static_cast<std::size_t>(j)];
                same[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = a == b;
                dist[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) +
                    std::abs(BlueOf(a) - BlueOf(b));
                if (j < 8 && a == b)
                    index8[static_cast<std::size_t>(i)] = j;
            }
        }
        for (std::size_t a = 0; a < 16; ++a) {
            for (std::size_t b = 0; b < 16; ++b) {
                for (std::size_t t = 0; t < 16; ++t) {
                    const auto half = [](int x, int y, int z) {
                        return std::abs((x + y - 2 * z) / 2);
                    };
                    pairDist[a][b][t] = half(RedOf(p[a]), RedOf(p[b]), RedOf(p[t])) +
                                        half(GreenOf(p[a]), GreenOf(p[b]), GreenOf(p[t])) +
                                        half(BlueOf(p[a]), BlueOf(p[b]), BlueOf(p[t]));
                }
                // P[7] down to P[0], strictly smaller only, from 765 with P[0].
                int best = 765;
                std::uint8_t chosen = 0;
                for (int t = 7; t >= 0; --t) {
                    if (pairDist[a][b][static_cast<std::size_t>(t)] < best) {
                        best = pairDist[a][b][static_cast<std::size_t>(t)];
                        chosen = static_cast<std::uint8_t>(t);
                    }
                }
                fixedBest[a][b] = chosen;
                fixedDist[a][b] = best;
            }
        }
    }
};

// One cell of the work picture in palette indices.
struct CellData {
    std::array<std::uint8_t, 64> px{}; // [y * 8 + x]
    std::array<int, 16> counters{};    // pixels per highest equal index
    int used = 0;                      // colours present (U16)
    // The different pixel pairs (left, right) of the cell, how often each occurs, and the
    // type of each of the 32 pairs: Convert's choices for a pair depend on its two colours.
    int types = 0;
    std::array<std::uint8_t, kPairsPerCell> left{}, right{}, count{}, typeOf{};
};

CellData ReadCellData(const Picture& work, int row, int column, const Palette& palette) {
    CellData d;
    Cell w, kept;
    ReadCell(work, row, column, w, kept);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const TColor v = w[y][x];
            int k = -1;
            for (int i = 15; i >= 0 && k < 0; --i)
                if (palette[static_cast<std::size_t>(i)] == v)
                    k = i;
            if (k < 0) {
                // Not a palette colour (the palette changed since Process): the estimate
                // takes the nearest one; the real Convert judges the candidates.
                k = NearestPaletteIndex(RedOf(v), GreenOf(v), BlueOf(v), BrightnessWeights(1),
                                        palette);
            } else {
                ++d.counters[static_cast<std::size_t>(k)];
            }
            d.px[y * 8 + x] = static_cast<std::uint8_t>(k);
        }
    }
    for (const int n : d.counters)
        d.used += n > 0 ? 1 : 0;
    for (std::size_t j = 0; j < kPairsPerCell; ++j) {
        const std::uint8_t a = d.px[(j / 4) * 8 + (j % 4) * 2],
                           b = d.px[(j / 4) * 8 + (j % 4) * 2 + 1];
        std::size_t type = 0;
        while (type < static_cast<std::size_t>(d.types) &&
               (d.left[type] != a || d.right[type] != b))
            ++type;
        if (type == static_cast<std::size_t>(d.types)) {
            d.left[type] = a;
            d.right[type] = b;
            ++d.types;
        }
        ++d.count[type];
        d.typeOf[j] = static_cast<std::uint8_t>(type);
    }
    return d;
}

// The codes a hires cell shows: QuantizeHires(P[c0], P[c1]) of the pixels, a set bit where
// the result differs from P[c1], shown in c0, a clear bit in $D021.
void HiresCodes(const Tables& t, const CellData& d, int c0, int c1, int background,
                CellCodes& out) {
    const auto& d0 = t.dist;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t s = d.px[i];
        const bool takesC1 =
            d0[s][static_cast<std::size_t>(c0)] > d0[s][static_cast<std::size_t>(c1)];
        const bool set =
            !takesC1 && !t.same[static_cast<std::size_t>(c0)][static_cast<std::size_t>(c1)];
        out[i / 8][i % 8] = static_cast<std::uint8_t>(set ? c0 : background);
    }
}

// The direct hires test of Convert; the foreground and background indices when it holds.
bool DirectHires(const Tables& t, const CellData& d, int background, bool allowHires, int& fg,
                 int& bgIndex) {
    if (d.used > 2 || !allowHires)
        return false;
    bgIndex = 0;
    bool bgFound = false;
    for (int k = 0; k < 16; ++k) {
        if (d.counters[static_cast<std::size_t>(k)] > 0 &&
            t.same[static_cast<std::size_t>(k)][static_cast<std::size_t>(background)]) {
            bgIndex = k;
            bgFound = true;
            break;
        }
    }
    fg = 0;
    bool fgFound = false;
    for (int k = 7; k >= 1; --k) {
        if (k != bgIndex && d.counters[static_cast<std::size_t>(k)] > 0) {
            fg = k;
            fgFound = true;
            break;
        }
    }
    return (d.used == 1 && (bgFound || fgFound)) || (d.used == 2 && bgFound && fgFound) ||
           d.used == 0;
}

// Convert's multicolour answers for one code triple, for every pair of palette indices and
// every own colour: worked out once per triple, then read for each cell.
struct TripleTables {
    std::array<std::uint8_t, 256> pair{}; // QuantizePairs' candidate for pair (a, b): [a * 16 + b]
    std::array<std::int8_t, 16> index8{}; // the own-colour counter a candidate adds to
    std::array<std::array<std::uint8_t, 16>, 8> multi{}; // QuantizeMulti: [m][candidate]
    std::array<std::uint8_t, 16> slot{}; // the colour list entry a colour counts for
    int bg = 0;

    // base and baseDist: each pair's best of $D021 and P[0]-P[7], $D021 first (BaseTables).
    void Set(const Tables& t, const std::array<std::uint8_t, 256>& base,
             const std::array<int, 256>& baseDist, int background, int m1, int m2) {
        bg = background;
        const auto ub = static_cast<std::size_t>(background), u1 = static_cast<std::size_t>(m1),
                   u2 = static_cast<std::size_t>(m2);
        // From $D023 down: strictly smaller only, from 765 with P[0].
        for (std::size_t ab = 0; ab < 256; ++ab) {
            const auto& pd = t.pairDist[ab / 16][ab % 16];
            const int d2 = pd[u2], d1 = pd[u1], d0 = baseDist[ab];
            if (d2 <= d1 && d2 <= d0 && d2 < 765)
                pair[ab] = static_cast<std::uint8_t>(m2);
            else if (d1 <= d0 && d1 < 765)
                pair[ab] = static_cast<std::uint8_t>(m1);
            else
                pair[ab] = d0 < 765 ? base[ab] : 0;
        }
        for (std::size_t v = 0; v < 16; ++v) {
            index8[v] = static_cast<std::int8_t>(t.index8[v]);
            slot[v] = t.same[v][u2] ? 3 : t.same[v][u1] ? 2 : t.same[v][ub] ? 1 : 0;
        }
        for (std::size_t m = 0; m < 8; ++m) {
            const std::array<std::size_t, 4> list = {m, ub, u1, u2};
            for (std::size_t v = 0; v < 16; ++v) {
                int best = 765;
                std::size_t chosen = 0;
                for (std::size_t i = 4; i-- > 0;) {
                    const int dd = t.dist[v][list[i]];
                    if (dd < best) {
                        best = dd;
                        chosen = i;
                    }
                }
                multi[m][v] = static_cast<std::uint8_t>(list[chosen]);
            }
        }
    }
};

// Each pair's best of $D021 and P[0]-P[7], in the scan order of Convert ($D021 first).
void BaseTables(const Tables& t, int bg, std::array<std::uint8_t, 256>& base,
                std::array<int, 256>& baseDist) {
    for (std::size_t ab = 0; ab < 256; ++ab) {
        const std::size_t a = ab / 16, b = ab % 16;
        const int dBg = t.pairDist[a][b][static_cast<std::size_t>(bg)];
        if (dBg <= t.fixedDist[a][b]) {
            base[ab] = static_cast<std::uint8_t>(bg);
            baseDist[ab] = dBg;
        } else {
            base[ab] = t.fixedBest[a][b];
            baseDist[ab] = t.fixedDist[a][b];
        }
    }
}

// The multicolour way of one cell: fills the code of each pair type and returns -1, or
// returns the own colour m when the hires fallback takes the cell.
int MultiCodes(const TripleTables& tt, const CellData& d, bool allowHires,
               std::array<std::uint8_t, 32>& pairs) {
    const auto types = static_cast<std::size_t>(d.types);
    std::array<int, 8> c8{};
    for (std::size_t j = 0; j < types; ++j) {
        const std::uint8_t r = tt.pair[static_cast<std::size_t>(d.left[j]) * 16 + d.right[j]];
        pairs[j] = r;
        const int k8 = tt.index8[r];
        if (k8 >= 0)
            c8[static_cast<std::size_t>(k8)] += d.count[j];
    }
    std::size_t m = 0;
    for (std::size_t k = 1; k < 8; ++k)
        if (c8[k] > c8[m])
            m = k;
    std::array<int, 4> c4{};
    const auto& multi = tt.multi[m];
    for (std::size_t j = 0; j < types; ++j) {
        const std::uint8_t u = multi[pairs[j]];
        pairs[j] = u;
        c4[tt.slot[u]] += d.count[j];
    }
    const int used4 = (c4[0] > 0) + (c4[1] > 0) + (c4[2] > 0) + (c4[3] > 0);
    if (used4 <= 2 && allowHires && c4[0] > 0 && c4[1] > 0)
        return static_cast<int>(m);
    // Shown as encoded: $D021's colour as 00, then $D022, $D023, the own colour; every pair
    // holds one of them, so it shows its own colour.
    return -1;
}

float Distance76(const Lab& x, const Lab& y) {
    const double dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
    return static_cast<float>(std::sqrt(dL * dL + da * da + db * db));
}

// The prices of the estimate: per pixel pair of the picture, the CIELAB distance of the
// colour it shows (the mean of its two pixels, as the blur mixes them) to the blurred input.
struct Prices {
    std::vector<std::array<float, 16>> even; // [pair][code], both pixels in one colour
    std::vector<Lab> pairLab;                // the blurred input's mean over the pair
    std::array<std::array<Lab, 16>, 16> mixed{};

    Prices(const std::vector<Lab>& input, const Palette& palette)
        : even(static_cast<std::size_t>(kCellCount) * kPairsPerCell), pairLab(even.size()) {
        for (std::size_t a = 0; a < 16; ++a)
            for (std::size_t b = 0; b < 16; ++b)
                mixed[a][b] = SrgbToLab((RedOf(palette[a]) + RedOf(palette[b])) / 2.0,
                                        (GreenOf(palette[a]) + GreenOf(palette[b])) / 2.0,
                                        (BlueOf(palette[a]) + BlueOf(palette[b])) / 2.0);
        for (int cell = 0; cell < kCellCount; ++cell) {
            const int row = cell / kScreenColumns, column = cell % kScreenColumns;
            for (int j = 0; j < kPairsPerCell; ++j) {
                const std::size_t at = static_cast<std::size_t>(
                    (row * 8 + j / 4) * Picture::kWidth + column * 8 + (j % 4) * 2);
                const Lab& l = input[at];
                const Lab& r = input[at + 1];
                const Lab mean = {(l.L + r.L) / 2, (l.a + r.a) / 2, (l.b + r.b) / 2};
                const std::size_t pp = static_cast<std::size_t>(cell * kPairsPerCell + j);
                pairLab[pp] = mean;
                for (std::size_t c = 0; c < 16; ++c)
                    even[pp][c] = Distance76(mean, mixed[c][c]);
            }
        }
    }

    float Hires(int cell, const CellCodes& codes) const {
        float sum = 0.0f;
        for (std::size_t j = 0; j < kPairsPerCell; ++j) {
            const std::size_t pp = static_cast<std::size_t>(cell) * kPairsPerCell + j;
            const std::uint8_t l = codes[j / 4][(j % 4) * 2], r = codes[j / 4][(j % 4) * 2 + 1];
            sum += l == r ? even[pp][l] : Distance76(pairLab[pp], mixed[l][r]);
        }
        return sum;
    }
};

// Runs task(i) for i in 0..count-1 on up to `threads` threads (at least one: the calling
// thread, which reports progress after each of its tasks). False when cancelled.
bool RunTasks(int count, const std::function<void(int)>& task,
              const std::function<bool(int done)>& report, int threads) {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        for (;;) {
            if (stop.load())
                return;
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            task(i);
            done.fetch_add(1);
        }
    };
    std::vector<std::thread> helpers;
    const int helpersWanted =
        std::thread::hardware_concurrency() > 1 ? std::min(threads, count) - 1 : 0;
    for (int h = 0; h < helpersWanted; ++h) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads: those there are do it all.
            break;
        }
    }
    for (;;) {
        if (!report(done.load())) {
            stop.store(true);
            break;
        }
        const int i = next.fetch_add(1);
        if (i >= count)
            break;
        task(i);
        done.fetch_add(1);
    }
    for (std::thread& helper : helpers)
        helper.join();
    return !stop.load() && report(count);
}

struct Candidate {
    RegisterChoice registers;
    double estimate = 0.0;
    double unreduced = 0.0; // the objective
    OutputJudgement final{};
};

bool ValidChoice(const RegisterChoice& r) {
    const auto ok = [](int c) { return c >= 0 && c < 16; };
    return ok(r.background) && ok(r.multicolor1) && ok(r.multicolor2);
}

} // namespace

namespace {

// The objective from any difference figure.
template <typename Difference>
OutputScore ObjectiveWith(Difference difference, const Picture& input, double structureWeight) {
    auto structure =
        std::make_shared<const StructureTerm>(StructureWeights(input, structureWeight));
    return [difference, structure](const Picture& output) {
        OutputJudgement judged;
        judged.difference = difference(output).value_or(std::numeric_limits<double>::max());
        judged.objective = judged.difference + StructureLoss(*structure, output);
        return judged;
    };
}

} // namespace

OutputScore LogoObjective(const Picture& input, double structureWeight) {
    auto lab = std::make_shared<const std::vector<Lab>>(BlurredLab(input));
    return ObjectiveWith([lab](const Picture& output) { return PictureDifference(*lab, output); },
                         input, structureWeight);
}

OutputScore LogoObjective(std::shared_ptr<const PaletteDifference> difference, const Picture& input,
                          double structureWeight) {
    return ObjectiveWith([difference](const Picture& output) { return (*difference)(output); },
                         input, structureWeight);
}

CellCodes EstimatedCell(const Picture& work, int row, int column, const Palette& palette,
                        const RegisterChoice& registers, int resolutionIndex) {
    const Tables t(palette);
    const CellData d = ReadCellData(work, row, column, palette);
    const bool allowHires = resolutionIndex == kResolutionMultiHires;
    // A code outside 0-15 counts as 0, as in ConvertCell.
    const auto code = [](int c) { return c >= 0 && c < 16 ? c : 0; };
    const int bg = code(registers.background), m1 = code(registers.multicolor1),
              m2 = code(registers.multicolor2);
    CellCodes codes{};
    int fg = 0, bgIndex = 0;
    if (DirectHires(t, d, bg, allowHires, fg, bgIndex)) {
        HiresCodes(t, d, fg, bgIndex, bg, codes);
        return codes;
    }
    std::array<std::uint8_t, 256> base{};
    std::array<int, 256> baseDist{};
    BaseTables(t, bg, base, baseDist);
    TripleTables tt;
    tt.Set(t, base, baseDist, bg, m1, m2);
    std::array<std::uint8_t, 32> pairs{};
    const int m = MultiCodes(tt, d, allowHires, pairs);
    if (m >= 0) {
        HiresCodes(t, d, m, bg, bg, codes);
        return codes;
    }
    for (std::size_t j = 0; j < kPairsPerCell; ++j)
        codes[j / 4][(j % 4) * 2] = codes[j / 4][(j % 4) * 2 + 1] = pairs[d.typeOf[j]];
    return codes;
}

bool FinalOutput(const Picture& input, const Picture& work, const Palette& palette,
                 const RegisterChoice& registers, const RegisterSearchSettings& settings,
                 Picture& output, int* charsBefore) {
    auto image = std::make_unique<C64CharImage>();
    image->SetMaxChars(settings.maxChars);
    if (!Convert(work, palette, registers, settings.resolutionIndex, *image, output))
        return false;
    if (charsBefore != nullptr)
        *charsBefore = image->GetCharCount();
    if (settings.reduceMethod && !image->Fits()) {
        ReduceWithMethod(*settings.reduceMethod, *image, settings.maxChars, input, palette,
                         settings.structureWeight);
        DrawCharImage(*image, output, palette);
    }
    return true;
}

std::optional<RegisterSearchResult>
SearchRegisters(const Picture& input, const Picture& work, const Palette& palette,
                const RegisterChoice& proposal, const RegisterSearchSettings& settings,
                const OutputScore& score, const SearchProgress& progress) {
    if (work.width != Picture::kWidth || work.height != Picture::kHeight ||
        work.pixels.size() != static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight ||
        !ValidChoice(proposal))
        return std::nullopt;
    const auto tell = [&](double share) { return !progress || progress(share); };
    // Shares of the whole: the estimate, the unreduced check, the reduced check.
    constexpr double kEstimateShare = 0.3, kUnreducedShare = 0.35;
    if (!tell(0.0))
        return std::nullopt;

    const Tables t(palette);
    const bool allowHires = settings.resolutionIndex == kResolutionMultiHires;
    std::vector<CellData> cells(kCellCount);
    for (int c = 0; c < kCellCount; ++c)
        cells[static_cast<std::size_t>(c)] =
            ReadCellData(work, c / kScreenColumns, c % kScreenColumns, palette);
    const Prices prices(
        BlurredLab(input.width == Picture::kWidth && input.height == Picture::kHeight ? input
                                                                                      : work),
        palette);
    if (!tell(0.05))
        return std::nullopt;
    // The price of each pair type of each cell in each colour: the sum over its pairs.
    std::vector<std::array<std::array<float, 16>, kPairsPerCell>> typePrice(kCellCount);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        for (auto& p : typePrice[c])
            p.fill(0.0f);
        for (std::size_t j = 0; j < kPairsPerCell; ++j) {
            const auto& even = prices.even[c * kPairsPerCell + j];
            auto& p = typePrice[c][cells[c].typeOf[j]];
            for (std::size_t k = 0; k < 16; ++k)
                p[k] += even[k];
        }
    }

    // (1) The estimate of every triple, $D022 <= $D023.
    std::vector<std::array<std::array<double, 16>, 16>> estimate(16);
    const auto estimateFor = [&](int bg) {
        auto& table = estimate[static_cast<std::size_t>(bg)];
        for (auto& row : table)
            row.fill(std::numeric_limits<double>::max());
        double fixed = 0.0;
        std::vector<int> open;
        CellCodes codes{};
        for (int c = 0; c < kCellCount; ++c) {
            const CellData& d = cells[static_cast<std::size_t>(c)];
            int fg = 0, bgIndex = 0;
            if (DirectHires(t, d, bg, allowHires, fg, bgIndex)) {
                HiresCodes(t, d, fg, bgIndex, bg, codes);
                fixed += prices.Hires(c, codes);
            } else {
                open.push_back(c);
            }
        }
        // The hires fallback's price per cell and own colour, worked out when first met.
        std::vector<std::array<float, 8>> fallback(open.size());
        for (auto& f : fallback)
            f.fill(-1.0f);
        std::array<std::uint8_t, 32> pairs{};
        std::array<std::uint8_t, 256> base{};
        std::array<int, 256> baseDist{};
        BaseTables(t, bg, base, baseDist);
        TripleTables tt;
        for (int m1 = 0; m1 < 16; ++m1) {
            for (int m2 = m1; m2 < 16; ++m2) {
                tt.Set(t, base, baseDist, bg, m1, m2);
                double sum = fixed;
                for (std::size_t i = 0; i < open.size(); ++i) {
                    const int c = open[i];
                    const CellData& d = cells[static_cast<std::size_t>(c)];
                    const int m = MultiCodes(tt, d, allowHires, pairs);
                    if (m >= 0) {
                        float& f = fallback[i][static_cast<std::size_t>(m)];
                        if (f < 0.0f) {
                            HiresCodes(t, d, m, bg, bg, codes);
                            f = prices.Hires(c, codes);
                        }
                        sum += f;
                    } else {
                        const auto& price = typePrice[static_cast<std::size_t>(c)];
                        float cell = 0.0f;
                        for (std::size_t j = 0; j < static_cast<std::size_t>(d.types); ++j)
                            cell += price[j][pairs[j]];
                        sum += cell;
                    }
                }
                table[static_cast<std::size_t>(m1)][static_cast<std::size_t>(m2)] = sum;
            }
        }
    };
    if (!RunTasks(
            16, estimateFor,
            [&](int done) { return tell(0.05 + (kEstimateShare - 0.05) * done / 16.0); },
            settings.threads))
        return std::nullopt;

    // The best estimates, as unordered triples.
    std::vector<Candidate> ranked;
    for (int bg = 0; bg < 16; ++bg)
        for (int m1 = 0; m1 < 16; ++m1)
            for (int m2 = m1; m2 < 16; ++m2)
                ranked.push_back({{bg, m1, m2},
                                  estimate[static_cast<std::size_t>(bg)][static_cast<std::size_t>(
                                      m1)][static_cast<std::size_t>(m2)]});
    const auto byEstimate = [](const Candidate& a, const Candidate& b) {
        if (a.estimate != b.estimate)
            return a.estimate < b.estimate;
        return std::tie(a.registers.background, a.registers.multicolor1, a.registers.multicolor2) <
               std::tie(b.registers.background, b.registers.multicolor1, b.registers.multicolor2);
    };
    const std::size_t shortList = std::min<std::size_t>(kUnreducedCandidates, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(shortList), ranked.end(),
                      byEstimate);
    ranked.resize(shortList);

    // (2) Both orders of each through Convert, judged unreduced.
    std::vector<Candidate> checked;
    for (const Candidate& c : ranked) {
        checked.push_back(c);
        if (c.registers.multicolor1 != c.registers.multicolor2) {
            Candidate swapped = c;
            std::swap(swapped.registers.multicolor1, swapped.registers.multicolor2);
            checked.push_back(swapped);
        }
    }
    std::vector<std::unique_ptr<Picture>> outputs(checked.size());
    RegisterSearchSettings unreduced = settings;
    unreduced.reduceMethod.reset();
    const auto judgeUnreduced = [&](int i) {
        Candidate& c = checked[static_cast<std::size_t>(i)];
        auto output = std::make_unique<Picture>();
        FinalOutput(input, work, palette, c.registers, unreduced, *output);
        outputs[static_cast<std::size_t>(i)] = std::move(output);
    };
    if (!RunTasks(
            static_cast<int>(checked.size()), judgeUnreduced,
            [&](int done) {
                return tell(kEstimateShare + 0.05 * done / static_cast<double>(checked.size()));
            },
            settings.threads))
        return std::nullopt;
    // Swapped orders mostly give the same picture: judged once.
    std::vector<int> firstSame(checked.size());
    for (std::size_t i = 0; i < checked.size(); ++i) {
        firstSame[i] = static_cast<int>(i);
        if (i > 0 && *outputs[i] == *outputs[i - 1] &&
            checked[i].registers.background == checked[i - 1].registers.background)
            firstSame[i] = firstSame[i - 1];
    }
    std::vector<int> toJudge;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (firstSame[i] == static_cast<int>(i))
            toJudge.push_back(static_cast<int>(i));
    if (!RunTasks(
            static_cast<int>(toJudge.size()),
            [&](int k) {
                const auto i = static_cast<std::size_t>(toJudge[static_cast<std::size_t>(k)]);
                checked[i].unreduced = score(*outputs[i]).objective;
            },
            [&](int done) {
                return tell(kEstimateShare + 0.05 +
                            (kUnreducedShare - 0.05) * done / static_cast<double>(toJudge.size()));
            },
            settings.threads))
        return std::nullopt;
    for (std::size_t i = 0; i < checked.size(); ++i)
        checked[i].unreduced = checked[static_cast<std::size_t>(firstSame[i])].unreduced;
    outputs.clear();

    // (3) The best unreduced, and the proposal, judged as the final picture.
    std::vector<Candidate> finals;
    std::vector<std::size_t> order(checked.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return checked[a].unreduced < checked[b].unreduced;
    });
    const bool reduces = settings.reduceMethod.has_value();
    const int keep = !reduces                                          ? 1
                     : *settings.reduceMethod == ReduceMethod::Cluster ? kReducedCandidatesCluster
                                                                       : kReducedCandidatesMerge;
    Candidate proposed{proposal};
    finals.push_back(proposed);
    for (const std::size_t i : order) {
        if (static_cast<int>(finals.size()) > keep)
            break;
        const RegisterChoice& r = checked[i].registers;
        if (r.background == proposal.background && r.multicolor1 == proposal.multicolor1 &&
            r.multicolor2 == proposal.multicolor2)
            continue;
        finals.push_back(checked[i]);
    }
    int checkedCount = static_cast<int>(toJudge.size());
    const auto judgeFinal = [&](int i) {
        Candidate& c = finals[static_cast<std::size_t>(i)];
        Picture output;
        FinalOutput(input, work, palette, c.registers, settings, output);
        c.final = score(output);
        if (settings.bothFigures)
            c.final.structure = settings.bothFigures(output);
    };
    if (!RunTasks(
            static_cast<int>(finals.size()), judgeFinal,
            [&](int done) {
                const auto n = static_cast<int>(finals.size());
                return tell(done == n ? 1.0
                                      : kEstimateShare + kUnreducedShare +
                                            (1.0 - kEstimateShare - kUnreducedShare) * done / n);
            },
            settings.threads))
        return std::nullopt;
    checkedCount += static_cast<int>(finals.size());

    // The lowest objective among the candidates not further from the input than the
    // proposal; at structure weight 0 simply the lowest difference figure.
    RegisterSearchResult result;
    result.proposal = proposal;
    result.proposalJudged = finals.front().final;
    std::size_t best = 0;
    const auto both = [&settings](const OutputJudgement& j) {
        return j.structure - settings.differencePrice * j.difference;
    };
    for (std::size_t i = 1; i < finals.size(); ++i) {
        const OutputJudgement& j = finals[i].final;
        if (j.difference > result.proposalJudged.difference)
            continue;
        if (!settings.bothFigures
                ? j.objective < finals[best].final.objective
                : j.structure >= result.proposalJudged.structure - settings.structureSlack &&
                      both(j) > both(finals[best].final))
            best = i;
    }
    result.registers = finals[best].registers;
    result.judged = finals[best].final;
    result.checked = checkedCount;
    std::vector<std::size_t> rest;
    for (std::size_t i = 0; i < finals.size(); ++i)
        if (i != best)
            rest.push_back(i);
    std::stable_sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) {
        const OutputJudgement &ja = finals[a].final, &jb = finals[b].final;
        return settings.bothFigures ? both(ja) > both(jb) : ja.objective < jb.objective;
    });
    for (const std::size_t i : rest)
        result.others.push_back(finals[i].registers);
    return result;
}

} // namespace mosaikon
