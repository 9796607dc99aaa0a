#include "charimage/PictureConversion.h"

#include "charimage/TaskThreads.h"
#include "reduce/Dithering.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace mosaikon {

namespace {

constexpr int kWidth = Picture::kWidth;
constexpr int kHeight = Picture::kHeight;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

bool ValidCode(int code) {
    return code >= 0 && code < 16;
}

bool ValidRegisters(const RegisterChoice& r) {
    return ValidCode(r.background) && ValidCode(r.multicolor1) && ValidCode(r.multicolor2);
}

std::size_t PixelIndex(int row, int column, int y, int x) {
    return static_cast<std::size_t>(row * 8 + y) * kWidth +
           static_cast<std::size_t>(column * 8 + x);
}

std::uint64_t Key(const std::array<std::uint8_t, 8>& bytes) {
    std::uint64_t k = 0;
    for (const std::uint8_t b : bytes)
        k = (k << 8) | b;
    return k;
}

bool SameCost(double a, double least) {
    return a <= least + 1e-9 * (1.0 + least);
}

// Per bit pair of a character (row by row, four a row, the leftmost first), the values 0-3
// allowed there, one bit each.
using PairMasks = std::array<std::uint8_t, 32>;

PairMasks MasksOf(const std::array<std::uint8_t, 8>& bytes) {
    PairMasks m{};
    for (std::size_t i = 0; i < 32; ++i)
        m[i] = static_cast<std::uint8_t>(1u << ((bytes[i / 4] >> (6 - 2 * (i % 4))) & 3u));
    return m;
}

PairMasks Both(const PairMasks& a, const PairMasks& b) {
    PairMasks m{};
    for (std::size_t i = 0; i < 32; ++i)
        m[i] = static_cast<std::uint8_t>(a[i] & b[i]);
    return m;
}

bool Allows(const PairMasks& m) {
    return std::all_of(m.begin(), m.end(), [](std::uint8_t v) { return v != 0; });
}

// How many values the masks allow, over all the pairs.
int Width(const PairMasks& m) {
    int n = 0;
    for (const std::uint8_t v : m)
        n += std::popcount(static_cast<unsigned>(v));
    return n;
}

std::array<std::uint8_t, 8> LowestBytes(const PairMasks& m) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 32; ++i)
        bytes[i / 4] = static_cast<std::uint8_t>(
            bytes[i / 4] | (std::countr_zero(static_cast<unsigned>(m[i])) << (6 - 2 * (i % 4))));
    return bytes;
}

// One mode and own colour for a cell: its cost and, per pixel (hires: per pixel, [y][x]) or
// per pair (multicolour: [y][pair]), the bit values (hires 0-1, multicolour 0-3) that reach
// the least cost there, one bit each.
struct CellWay {
    std::uint8_t colorRamValue = 0;
    bool hires = false;
    double cost = 0.0;
    std::array<std::array<std::uint8_t, 8>, 8> allowed{};
    // MasksOfAllowed(), kept once the way is among the cell's cheapest (the sharing below
    // asks for them many times over).
    PairMasks masks{};

    // The character of the lowest (or highest) allowed value everywhere.
    std::array<std::uint8_t, 8> Bytes(bool high) const {
        std::array<std::uint8_t, 8> bytes{};
        const int n = hires ? 8 : 4;
        const int width = hires ? 1 : 2;
        for (std::size_t y = 0; y < 8; ++y) {
            unsigned byte = 0;
            for (int i = 0; i < n; ++i) {
                const unsigned mask = allowed[y][static_cast<std::size_t>(i)];
                const unsigned value = high ? static_cast<unsigned>(std::bit_width(mask)) - 1u
                                            : static_cast<unsigned>(std::countr_zero(mask));
                byte |= value << (8 - width * (i + 1));
            }
            bytes[y] = static_cast<std::uint8_t>(byte);
        }
        return bytes;
    }
    // The allowed values per bit pair of the character.
    PairMasks MasksOfAllowed() const {
        PairMasks m{};
        for (std::size_t i = 0; i < 32; ++i) {
            const auto& row = allowed[i / 4];
            if (!hires) {
                m[i] = row[i % 4];
                continue;
            }
            const unsigned left = row[2 * (i % 4)], right = row[2 * (i % 4) + 1];
            unsigned mask = 0;
            for (unsigned v = 0; v < 4; ++v)
                if (((left >> (v >> 1)) & 1u) != 0 && ((right >> (v & 1u)) & 1u) != 0)
                    mask |= 1u << v;
            m[i] = static_cast<std::uint8_t>(mask);
        }
        return m;
    }
    // Whether the character shows the cell at this way's cost.
    bool Takes(const std::array<std::uint8_t, 8>& bytes) const {
        const int n = hires ? 8 : 4;
        const int width = hires ? 1 : 2;
        const unsigned field = hires ? 1u : 3u;
        for (std::size_t y = 0; y < 8; ++y)
            for (int i = 0; i < n; ++i) {
                const unsigned value = (bytes[y] >> (8 - width * (i + 1))) & field;
                if (((allowed[y][static_cast<std::size_t>(i)] >> value) & 1u) == 0)
                    return false;
            }
        return true;
    }
};

// A hires cell with own colour f: each pixel $D021 or f, whichever costs less.
CellWay HiresWay(const ColorCosts& costs, int row, int column, int background, int f) {
    CellWay w;
    w.colorRamValue = static_cast<std::uint8_t>(f);
    w.hires = true;
    const auto bg = static_cast<std::size_t>(background);
    const auto own = static_cast<std::size_t>(f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto& p = costs[PixelIndex(row, column, y, x)];
            const float least = std::min(p[bg], p[own]);
            w.cost += least;
            w.allowed[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((p[bg] == least ? 1u : 0u) | (p[own] == least ? 2u : 0u));
        }
    return w;
}

// A multicolour cell with own colour m: each pair the colour of $D021, $D022, $D023 and m
// (bit pairs 00, 01, 10, 11) of least summed cost.
CellWay MultiWay(const ColorCosts& costs, int row, int column, const RegisterChoice& r, int m) {
    CellWay w;
    w.colorRamValue = static_cast<std::uint8_t>(m + 8);
    const std::array<std::size_t, 4> colors = {
        static_cast<std::size_t>(r.background), static_cast<std::size_t>(r.multicolor1),
        static_cast<std::size_t>(r.multicolor2), static_cast<std::size_t>(m)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; x += 2) {
            const auto& a = costs[PixelIndex(row, column, y, x)];
            const auto& b = costs[PixelIndex(row, column, y, x + 1)];
            std::array<float, 4> d{};
            for (std::size_t i = 0; i < 4; ++i)
                d[i] = a[colors[i]] + b[colors[i]];
            const float least = *std::min_element(d.begin(), d.end());
            unsigned mask = 0;
            for (std::size_t i = 0; i < 4; ++i)
                if (d[i] == least)
                    mask |= 1u << i;
            w.cost += least;
            w.allowed[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 2)] =
                static_cast<std::uint8_t>(mask);
        }
    return w;
}

// Every way of the cell that reaches the least cost.
std::vector<CellWay> CheapestWays(const ColorCosts& costs, int row, int column,
                                  const RegisterChoice& registers, int resolutionIndex) {
    std::vector<CellWay> all;
    all.reserve(16);
    if (resolutionIndex == kResolutionMultiHires)
        for (int f = 0; f < 8; ++f)
            all.push_back(HiresWay(costs, row, column, registers.background, f));
    for (int m = 0; m < 8; ++m)
        all.push_back(MultiWay(costs, row, column, registers, m));
    double least = all.front().cost;
    for (const CellWay& w : all)
        least = std::min(least, w.cost);
    std::vector<CellWay> cheapest;
    for (const CellWay& w : all)
        if (SameCost(w.cost, least)) {
            cheapest.push_back(w);
            cheapest.back().masks = w.MasksOfAllowed();
        }
    return cheapest;
}

std::vector<CellChoice> ChoicesOf(const std::vector<CellWay>& ways) {
    std::vector<CellChoice> choices;
    for (const bool high : {false, true})
        for (const CellWay& w : ways) {
            const CellChoice c{w.colorRamValue, w.Bytes(high), w.cost};
            const bool known = std::any_of(choices.begin(), choices.end(),
                                           [&](const CellChoice& k) { return k.bytes == c.bytes; });
            if (!known)
                choices.push_back(c);
        }
    return choices;
}

} // namespace

ColorCosts PictureColorCosts(const Picture& picture, const Palette& palette) {
    if (picture.width != kWidth || picture.height != kHeight || picture.pixels.size() != kPixels)
        return {};
    std::array<OkLab, 16> colors{};
    for (std::size_t i = 0; i < 16; ++i)
        colors[i] = ToOkLab(RedOf(palette[i]), GreenOf(palette[i]), BlueOf(palette[i]));
    // A picture holds far fewer colours than pixels, as a rule: each is worked out once.
    std::unordered_map<TColor, std::array<float, 16>> seen;
    ColorCosts costs(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        const TColor v = SwapRedBlue(picture.pixels[i]) & 0xFFFFFFu;
        auto [it, added] = seen.try_emplace(v);
        if (added) {
            const OkLab p = ToOkLab(RedOf(v), GreenOf(v), BlueOf(v));
            for (std::size_t k = 0; k < 16; ++k) {
                if ((palette[k] & 0xFFFFFFu) == v) {
                    it->second[k] = 0.0f;
                    continue;
                }
                const double dL = p.L - colors[k].L, da = p.a - colors[k].a, db = p.b - colors[k].b;
                // Two different sRGB colours are never at distance 0; keep it above 0 in
                // single precision too, so that only an equal colour is free.
                it->second[k] = std::max(static_cast<float>(dL * dL + da * da + db * db), 1e-12f);
            }
        }
        costs[i] = it->second;
    }
    return costs;
}

std::optional<std::vector<std::uint8_t>> PaletteCodes(const Picture& picture,
                                                      const Palette& palette) {
    if (picture.width != kWidth || picture.height != kHeight || picture.pixels.size() != kPixels)
        return std::nullopt;
    std::vector<std::uint8_t> codes(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        const TColor v = SwapRedBlue(picture.pixels[i]) & 0xFFFFFFu;
        int code = -1;
        for (int k = 0; k < 16 && code < 0; ++k)
            if ((palette[static_cast<std::size_t>(k)] & 0xFFFFFFu) == v)
                code = k;
        if (code < 0)
            return std::nullopt;
        codes[i] = static_cast<std::uint8_t>(code);
    }
    return codes;
}

std::vector<CellChoice> CheapestCellChoices(const ColorCosts& costs, int row, int column,
                                            const RegisterChoice& registers, int resolutionIndex) {
    if (costs.size() != kPixels || !ValidRegisters(registers))
        return {};
    return ChoicesOf(CheapestWays(costs, row, column, registers, resolutionIndex));
}

std::optional<double> ConvertToPicture(const ColorCosts& costs, const Palette& palette,
                                       const RegisterChoice& registers, int resolutionIndex,
                                       C64CharImage& image, Picture& output) {
    if (costs.size() != kPixels || !ValidRegisters(registers))
        return std::nullopt;
    // The cells with one way of least cost settle their characters first. A cell with a
    // choice (two colours alike, or a pixel equally far from two) then takes a character
    // already in the set that shows it as cheaply, the most used first; failing that, of its
    // own characters the one most offered by the cells with a choice.
    std::vector<std::vector<CellWay>> ways(kCellCount);
    std::vector<std::vector<CellChoice>> choices(kCellCount);
    std::vector<CellChoice> picked(kCellCount);
    std::unordered_map<std::uint64_t, int> uses;
    std::unordered_map<std::uint64_t, int> offered;
    std::vector<std::size_t> open;
    for (std::size_t cell = 0; cell < kCellCount; ++cell) {
        const int row = static_cast<int>(cell / 40), column = static_cast<int>(cell % 40);
        ways[cell] = CheapestWays(costs, row, column, registers, resolutionIndex);
        choices[cell] = ChoicesOf(ways[cell]);
        if (choices[cell].size() == 1) {
            picked[cell] = choices[cell].front();
            ++uses[Key(picked[cell].bytes)];
        } else {
            open.push_back(cell);
            for (const CellChoice& c : choices[cell])
                ++offered[Key(c.bytes)];
        }
    }
    // Groups of cells that share one character: each keeps, per bit pair, the values every
    // member allows. The settled characters come first, the most used first; a cell with a
    // choice joins the first group one of its ways agrees with, or opens a group of its own.
    struct Group {
        PairMasks masks;
        std::vector<std::size_t> members;
        bool open = false; // opened by a cell with a choice
    };
    std::vector<Group> settledGroups;
    std::unordered_map<std::uint64_t, std::size_t> groupOf;
    for (std::size_t cell = 0; cell < kCellCount; ++cell) {
        if (choices[cell].size() != 1)
            continue;
        const std::uint64_t key = Key(picked[cell].bytes);
        const auto [it, added] = groupOf.try_emplace(key, settledGroups.size());
        if (added)
            settledGroups.push_back({MasksOf(picked[cell].bytes), {}});
        settledGroups[it->second].members.push_back(cell);
    }
    std::stable_sort(
        settledGroups.begin(), settledGroups.end(),
        [](const Group& a, const Group& b) { return a.members.size() > b.members.size(); });
    // The cells with the fewest choices first, so that the groups they open are the narrow
    // ones the freer cells can still join.
    const auto freedom = [&](std::size_t cell) {
        int most = 0;
        for (const CellWay& w : ways[cell])
            most = std::max(most, Width(w.masks));
        return most;
    };
    std::vector<int> freedomOf(kCellCount, 0);
    for (const std::size_t cell : open)
        freedomOf[cell] = freedom(cell);
    std::vector<std::size_t> narrowFirst = open;
    std::stable_sort(narrowFirst.begin(), narrowFirst.end(),
                     [&](std::size_t a, std::size_t b) { return freedomOf[a] < freedomOf[b]; });
    // The cells with a choice in the order given: the groups, each cell's way (null for the
    // settled cells) and picked (for the cells that open a group).
    struct Sharing {
        std::vector<Group> groups;
        std::vector<const CellWay*> wayOf;
        std::vector<CellChoice> picked;
        int count = 0;
    };
    const auto share = [&](const std::vector<std::size_t>& order) {
        Sharing result{settledGroups, std::vector<const CellWay*>(kCellCount, nullptr), picked, 0};
        std::vector<Group>& shared = result.groups;
        std::vector<const CellWay*>& wayOf = result.wayOf;
        std::vector<CellChoice>& pick = result.picked;
        for (const std::size_t cell : order) {
            bool joined = false;
            for (Group& g : shared) {
                // Of the cell's ways that agree with the group, the one that leaves it widest.
                int widest = -1;
                for (const CellWay& w : ways[cell]) {
                    const PairMasks both = Both(g.masks, w.masks);
                    if (Allows(both) && Width(both) > widest) {
                        widest = Width(both);
                        wayOf[cell] = &w;
                    }
                }
                if (widest >= 0) {
                    g.masks = Both(g.masks, wayOf[cell]->masks);
                    g.members.push_back(cell);
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                // Of its own characters the one the cells with a choice offer most.
                int best = -1;
                for (const CellChoice& c : choices[cell]) {
                    const int n = offered[Key(c.bytes)];
                    if (n > best) {
                        best = n;
                        pick[cell] = c;
                    }
                }
                // The widest of the ways that show it.
                int widest = -1;
                for (const CellWay& w : ways[cell])
                    if (w.Takes(pick[cell].bytes) && Width(w.masks) > widest) {
                        widest = Width(w.masks);
                        wayOf[cell] = &w;
                    }
                shared.push_back({wayOf[cell]->masks, {cell}, true});
            }
        }
        // A group of cells with a choice leaves the set when every one of its cells can join
        // another group; the smallest are tried first, again while any leaves.
        for (bool dissolved = true; dissolved;) {
            dissolved = false;
            std::vector<std::size_t> smallest(shared.size());
            std::iota(smallest.begin(), smallest.end(), std::size_t{0});
            std::stable_sort(smallest.begin(), smallest.end(), [&](std::size_t a, std::size_t b) {
                return shared[a].members.size() < shared[b].members.size();
            });
            for (const std::size_t gi : smallest) {
                if (!shared[gi].open || shared[gi].members.empty())
                    continue;
                std::vector<PairMasks> trial;
                trial.reserve(shared.size());
                for (const Group& g : shared)
                    trial.push_back(g.masks);
                std::vector<std::pair<std::size_t, const CellWay*>> moves;
                for (const std::size_t cell : shared[gi].members) {
                    const CellWay* way = nullptr;
                    std::size_t target = 0;
                    for (std::size_t gj = 0; gj < shared.size() && !way; ++gj) {
                        if (gj == gi || shared[gj].members.empty())
                            continue;
                        int widest = -1;
                        for (const CellWay& w : ways[cell]) {
                            const PairMasks both = Both(trial[gj], w.masks);
                            if (Allows(both) && Width(both) > widest) {
                                widest = Width(both);
                                way = &w;
                                target = gj;
                            }
                        }
                        if (way)
                            trial[gj] = Both(trial[gj], way->masks);
                    }
                    if (!way)
                        break;
                    moves.emplace_back(target, way);
                }
                if (moves.size() != shared[gi].members.size())
                    continue;
                for (std::size_t i = 0; i < moves.size(); ++i) {
                    const std::size_t cell = shared[gi].members[i];
                    Group& to = shared[moves[i].first];
                    to.masks = trial[moves[i].first];
                    to.members.push_back(cell);
                    wayOf[cell] = moves[i].second;
                }
                shared[gi].members.clear();
                dissolved = true;
            }
        }
        for (const Group& g : shared)
            result.count += g.members.empty() ? 0 : 1;
        return result;
    };
    // The narrowest cells first, and in cell order: the one with fewer characters.
    Sharing narrow = share(narrowFirst);
    Sharing inOrder = share(open);
    Sharing& sharing = inOrder.count < narrow.count ? inOrder : narrow;
    const std::vector<Group> groups = std::move(sharing.groups);
    picked = std::move(sharing.picked);
    const std::vector<const CellWay*>& wayOf = sharing.wayOf;
    for (const Group& g : groups) {
        const std::array<std::uint8_t, 8> bytes = LowestBytes(g.masks);
        for (const std::size_t cell : g.members) {
            if (wayOf[cell])
                picked[cell] = {wayOf[cell]->colorRamValue, bytes, wayOf[cell]->cost};
        }
    }

    image.Reset();
    image.SetRegisters(static_cast<std::uint8_t>(registers.background),
                       static_cast<std::uint8_t>(registers.multicolor1),
                       static_cast<std::uint8_t>(registers.multicolor2));
    double total = 0.0;
    for (std::size_t cell = 0; cell < kCellCount; ++cell) {
        const CellChoice& c = picked[cell];
        image.AddCell(c.colorRamValue, c.bytes.data(), static_cast<int>(cell));
        total += c.cost;
    }
    DrawCharImage(image, output, palette);
    return total;
}

namespace {

// Per cell: the codes it holds (one bit each) and whether every pixel pair is one colour.
struct CellCodes {
    std::uint16_t mask = 0;
    bool doubled = true;
};

std::vector<CellCodes> CellCodeSets(const std::vector<std::uint8_t>& codes) {
    std::vector<CellCodes> cells(kCellCount);
    for (int cell = 0; cell < static_cast<int>(kCellCount); ++cell) {
        CellCodes& c = cells[static_cast<std::size_t>(cell)];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; x += 2) {
                const std::uint8_t a = codes[PixelIndex(cell / 40, cell % 40, y, x)];
                const std::uint8_t b = codes[PixelIndex(cell / 40, cell % 40, y, x + 1)];
                c.mask = static_cast<std::uint16_t>(c.mask | (1u << a) | (1u << b));
                c.doubled = c.doubled && a == b;
            }
        }
    }
    return cells;
}

// What is left over for the cell's own colour: nothing, or one code 0-7.
bool OwnColorFits(unsigned rest) {
    return rest == 0 || (std::has_single_bit(rest) && rest < 0x100u);
}

bool CellShowsExactly(const CellCodes& c, const RegisterChoice& r, bool allowHires) {
    const unsigned rest = c.mask & ~(1u << r.background);
    if (allowHires && OwnColorFits(rest))
        return true;
    return c.doubled && OwnColorFits(rest & ~((1u << r.multicolor1) | (1u << r.multicolor2)));
}

bool AllCellsExact(const std::vector<CellCodes>& cells, const RegisterChoice& r, bool allowHires) {
    return std::all_of(cells.begin(), cells.end(),
                       [&](const CellCodes& c) { return CellShowsExactly(c, r, allowHires); });
}

// How many of the most promising triples are converted to count their characters.
constexpr std::size_t kExactTriesMax = 24;

} // namespace

std::vector<RegisterChoice> CheapestRegisters(const ColorCosts& costs, int resolutionIndex,
                                              int count, int backgrounds, int threads) {
    if (costs.size() != kPixels || count <= 0)
        return {};
    // The most promising backgrounds: the colours most pixels are nearest to.
    std::array<int, 16> nearest{};
    for (const auto& c : costs)
        ++nearest[static_cast<std::size_t>(std::min_element(c.begin(), c.end()) - c.begin())];
    std::array<int, 16> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return nearest[static_cast<std::size_t>(a)] > nearest[static_cast<std::size_t>(b)];
    });
    const int tried = std::clamp(backgrounds, 1, 16);

    // Per cell, the cost of each colour on each pixel pair, and of the best hires way for
    // each background.
    struct CellTable {
        std::array<std::array<float, 16>, 32> pair;
        std::array<float, 16> hires;
    };
    std::vector<CellTable> cells(kCellCount);
    const bool allowHires = resolutionIndex == kResolutionMultiHires;
    const auto tabulate = [&](std::size_t cell) {
        const int row = static_cast<int>(cell / 40), column = static_cast<int>(cell % 40);
        CellTable& t = cells[cell];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) {
                const auto& a = costs[PixelIndex(row, column, y, 2 * x)];
                const auto& b = costs[PixelIndex(row, column, y, 2 * x + 1)];
                for (std::size_t k = 0; k < 16; ++k)
                    t.pair[static_cast<std::size_t>(y * 4 + x)][k] = a[k] + b[k];
            }
        for (std::size_t bg = 0; bg < 16; ++bg) {
            float best = std::numeric_limits<float>::max();
            for (std::size_t f = 0; allowHires && f < 8; ++f) {
                float sum = 0.0f;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const auto& p = costs[PixelIndex(row, column, y, x)];
                        sum += std::min(p[bg], p[f]);
                    }
                best = std::min(best, sum);
            }
            t.hires[bg] = best;
        }
    };
    // Tasks 0 to tasks-1 on up to `threads` threads, each taking the next one left.
    const auto onThreads = [threads](int tasks, const auto& task) {
        const int n = std::clamp(threads, 1, std::max(tasks, 1));
        std::atomic<int> next{0};
        TaskThreads workers(static_cast<std::size_t>(n));
        for (int w = 0; w < n; ++w)
            workers.Run([&] {
                for (int i = next++; i < tasks; i = next++)
                    task(i);
            });
    };
    onThreads(static_cast<int>(kCellCount),
              [&](int cell) { tabulate(static_cast<std::size_t>(cell)); });

    struct Priced {
        RegisterChoice registers;
        double cost;
    };
    // A slot per background and $D022, in the order the list is sorted from.
    std::vector<std::vector<Priced>> found(static_cast<std::size_t>(tried) * 16);
    const auto price = [&](int slot) {
        const int bg = order[static_cast<std::size_t>(slot / 16)];
        const int m1 = slot % 16;
        auto& out = found[static_cast<std::size_t>(slot)];
        for (int m2 = m1 + 1; m2 < 16; ++m2) {
            if (m1 == bg || m2 == bg)
                continue;
            double total = 0.0;
            for (const CellTable& t : cells) {
                std::array<float, 32> shared{};
                for (std::size_t p = 0; p < 32; ++p)
                    shared[p] = std::min({t.pair[p][static_cast<std::size_t>(bg)],
                                          t.pair[p][static_cast<std::size_t>(m1)],
                                          t.pair[p][static_cast<std::size_t>(m2)]});
                float best = t.hires[static_cast<std::size_t>(bg)];
                for (std::size_t m = 0; m < 8; ++m) {
                    float sum = 0.0f;
                    for (std::size_t p = 0; p < 32; ++p)
                        sum += std::min(shared[p], t.pair[p][m]);
                    best = std::min(best, sum);
                }
                total += best;
            }
            out.push_back({{bg, m1, m2}, total});
        }
    };
    onThreads(static_cast<int>(found.size()), price);
    std::vector<Priced> all;
    for (const auto& f : found)
        all.insert(all.end(), f.begin(), f.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Priced& a, const Priced& b) { return a.cost < b.cost; });
    std::vector<RegisterChoice> best;
    for (std::size_t i = 0; i < all.size() && static_cast<int>(best.size()) < count; ++i)
        best.push_back(all[i].registers);
    return best;
}

bool ShowsExactly(const std::vector<std::uint8_t>& codes, const RegisterChoice& registers,
                  int resolutionIndex) {
    if (codes.size() != kPixels || !ValidRegisters(registers))
        return false;
    return AllCellsExact(CellCodeSets(codes), registers, resolutionIndex == kResolutionMultiHires);
}

std::optional<ExactLogo> FindExactLogo(const Picture& picture, const Palette& palette,
                                       int resolutionIndex, int maxChars, int threads) {
    const auto codes = PaletteCodes(picture, palette);
    if (!codes)
        return std::nullopt;
    const std::vector<CellCodes> cells = CellCodeSets(*codes);
    const bool allowHires = resolutionIndex == kResolutionMultiHires;
    std::array<int, 16> counts{};
    for (const std::uint8_t code : *codes)
        ++counts[code];

    // Every triple of three different codes with $D022 below $D023 (the order changes only
    // which bits a multicolour pair gets, so both orders are converted below); a triple that
    // repeats a code shows no more than one that does not.
    struct Candidate {
        RegisterChoice registers;
        int backgroundCount;
        int multicolorCount;
    };
    std::vector<Candidate> exact;
    for (int b = 0; b < 16; ++b)
        for (int m1 = 0; m1 < 16; ++m1)
            for (int m2 = m1 + 1; m2 < 16; ++m2) {
                const RegisterChoice r{b, m1, m2};
                if (m1 != b && m2 != b && AllCellsExact(cells, r, allowHires))
                    exact.push_back({r, counts[static_cast<std::size_t>(b)],
                                     counts[static_cast<std::size_t>(m1)] +
                                         counts[static_cast<std::size_t>(m2)]});
            }
    std::stable_sort(exact.begin(), exact.end(), [](const Candidate& a, const Candidate& b) {
        if (a.backgroundCount != b.backgroundCount)
            return a.backgroundCount > b.backgroundCount;
        return a.multicolorCount > b.multicolorCount;
    });
    if (exact.empty())
        return std::nullopt;
    if (exact.size() > kExactTriesMax)
        exact.resize(kExactTriesMax);

    const ColorCosts costs = PictureColorCosts(picture, palette);
    // Each order of each triple is a slot; the fewest characters win, of those the first slot,
    // whichever thread converted it.
    const int tried = static_cast<int>(exact.size()) * 2;
    const int n = std::clamp(threads, 1, tried);
    struct Found {
        int slot = -1;
        std::unique_ptr<ExactLogo> logo;
    };
    std::vector<Found> found(static_cast<std::size_t>(n));
    const auto convert = [&](int slot, Found& mine) {
        RegisterChoice r = exact[static_cast<std::size_t>(slot / 2)].registers;
        if (slot % 2 == 1)
            std::swap(r.multicolor1, r.multicolor2);
        auto logo = std::make_unique<ExactLogo>();
        logo->registers = r;
        logo->image.SetMaxChars(maxChars);
        const auto cost =
            ConvertToPicture(costs, palette, r, resolutionIndex, logo->image, logo->output);
        if (!cost || *cost != 0.0 || !logo->image.Fits())
            return;
        if (!mine.logo || logo->image.GetCharCount() < mine.logo->image.GetCharCount())
            mine = {slot, std::move(logo)};
    };
    {
        TaskThreads workers(static_cast<std::size_t>(n));
        for (int w = 0; w < n; ++w)
            workers.Run([&, w] {
                for (int slot = w; slot < tried; slot += n)
                    convert(slot, found[static_cast<std::size_t>(w)]);
            });
    }
    const Found* chosen = nullptr;
    for (const Found& f : found) {
        if (!f.logo)
            continue;
        const int chars = f.logo->image.GetCharCount();
        if (!chosen || chars < chosen->logo->image.GetCharCount() ||
            (chars == chosen->logo->image.GetCharCount() && f.slot < chosen->slot))
            chosen = &f;
    }
    std::optional<ExactLogo> best;
    if (chosen)
        best = std::move(*chosen->logo);
    return best;
}

} // namespace mosaikon
