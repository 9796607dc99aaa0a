// The search: every cell's cost of showing each of its colours in each pixel is worked out
// once, as nibble tables (4 hires pixels or 2 multicolour pairs per nibble), so that a
// character's cost in a cell is 16 table look-ups and the best character for a set of
// cells is chosen nibble by nibble. Starting from the merged charset, assignment (every
// cell takes its cheapest character) and update (every character becomes the best one for
// its cells) alternate; characters left without cells, and those whose cells would lose
// least by moving, are re-seeded with the ideal characters of the worst-served cells.
#include "charimage/CharsetCluster.h"

#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace mosaikon {

namespace {

using Char = std::array<std::uint8_t, 8>;

// Cost of each nibble value for each half row: [row * 2 + half][nibble], half 0 the left
// four pixels (the high nibble of the row's byte).
using CellTable = std::array<std::array<float, 16>, 16>;

// At most this many rounds; the search ends early once kStaleIterations rounds in a row
// have not lowered the best total cost by a fraction kProgress.
constexpr int kIterations = 12;
constexpr int kStaleIterations = 2;
constexpr double kProgress = 1e-4;
constexpr int kSwapsPerIteration = 8;

float CharCost(const CellTable& table, const Char& ch) {
    float sum = 0.0f;
    for (std::size_t y = 0; y < 8; ++y)
        sum += table[2 * y][ch[y] >> 4] + table[2 * y + 1][ch[y] & 15u];
    return sum;
}

// The character with the least summed cost over a table (per half row, the cheapest nibble;
// the lowest nibble value on a tie).
Char BestChar(const CellTable& table, float* cost = nullptr) {
    Char ch{};
    float sum = 0.0f;
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t half = 0; half < 2; ++half) {
            const auto& row = table[2 * y + half];
            const auto best =
                static_cast<std::uint8_t>(std::min_element(row.begin(), row.end()) - row.begin());
            sum += row[best];
            ch[y] = static_cast<std::uint8_t>(ch[y] | (half == 0 ? best << 4 : best));
        }
    }
    if (cost != nullptr)
        *cost = sum;
    return ch;
}

// The nibble tables of every cell: the CIEDE2000 difference of each colour the cell can show
// to the target pixel it covers. (Against the blurred target, as the figure compares, a
// lone light pixel would cost more in its own colour than in its dark surroundings.)
//
// With a structure term, each pixel's cost also holds the squared luma error of the colour,
// weighted by the pixel's structure weight (see StructureWeights).
//
// With pixel weights, each pixel's colour difference is multiplied by its weight first.
std::vector<CellTable> CellTables(const C64CharImage& image, const std::vector<Lab>& target,
                                  const Palette& palette, const StructureTerm& structure,
                                  const std::vector<float>& pixelWeights) {
    std::array<Lab, 16> colors{};
    std::array<double, 16> lumas{};
    for (std::size_t i = 0; i < 16; ++i) {
        colors[i] = SrgbToLab(palette[i]);
        lumas[i] = Luma(SwapRedBlue(palette[i]));
    }
    const bool weighed = !structure.weight.empty();
    std::vector<CellTable> tables(kCellCount);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int row = cell / kScreenColumns, column = cell % kScreenColumns;
        const std::uint8_t v = image.ColorRam[static_cast<std::size_t>(cell)] & 15u;
        const bool hires = v < 8;
        const std::array<std::size_t, 4> slots = {
            image.BackgroundColor & 15u, hires ? v : image.Multicolor1 & 15u,
            image.Multicolor2 & 15u, static_cast<std::size_t>(hires ? v : v - 8)};
        CellTable& table = tables[static_cast<std::size_t>(cell)];
        for (int y = 0; y < 8; ++y) {
            // cost[x][slot] of the eight pixels of this row.
            std::array<std::array<float, 4>, 8> cost{};
            const auto first =
                static_cast<std::size_t>((row * 8 + y) * Picture::kWidth + column * 8);
            const Lab* line = &target[first];
            if (hires) {
                for (std::size_t x = 0; x < 8; ++x)
                    for (std::size_t s = 0; s < (hires ? 2u : 4u); ++s)
                        cost[x][s] = static_cast<float>(Ciede2000(line[x], colors[slots[s]]));
            } else {
                // Both pixels of a pair show the same colour, judged against their mean.
                for (std::size_t x = 0; x < 8; x += 2) {
                    const Lab mean = {(line[x].L + line[x + 1].L) / 2.0,
                                      (line[x].a + line[x + 1].a) / 2.0,
                                      (line[x].b + line[x + 1].b) / 2.0};
                    for (std::size_t s = 0; s < 4; ++s)
                        cost[x][s] = cost[x + 1][s] =
                            static_cast<float>(Ciede2000(mean, colors[slots[s]]));
                }
            }
            if (!pixelWeights.empty())
                for (std::size_t x = 0; x < 8; ++x)
                    for (std::size_t s = 0; s < 4; ++s)
                        cost[x][s] *= pixelWeights[first + x];
            if (weighed) {
                for (std::size_t x = 0; x < 8; ++x) {
                    const double luma = structure.luma[first + x];
                    const double weight = structure.weight[first + x];
                    for (std::size_t s = 0; s < (hires ? 2u : 4u); ++s) {
                        const double error = lumas[slots[s]] - luma;
                        cost[x][s] += static_cast<float>(weight * error * error);
                    }
                }
            }
            for (std::size_t half = 0; half < 2; ++half) {
                for (std::size_t n = 0; n < 16; ++n) {
                    float sum = 0.0f;
                    const std::size_t x0 = 4 * half;
                    if (hires) {
                        for (std::size_t j = 0; j < 4; ++j)
                            sum += cost[x0 + j][(n >> (3 - j)) & 1u];
                    } else {
                        const std::size_t left = (n >> 2) & 3u, right = n & 3u;
                        sum = cost[x0][left] + cost[x0 + 1][left] + cost[x0 + 2][right] +
                              cost[x0 + 3][right];
                    }
                    table[2 * static_cast<std::size_t>(y) + half][n] = sum;
                }
            }
        }
    }
    return tables;
}

struct Search {
    const std::vector<CellTable>& tables;
    std::vector<Char> ideal;       // each cell's own best character
    std::vector<float> idealCost;  // and its cost
    std::vector<Char> chars;       // the current set
    std::vector<int> assignment;   // per cell
    std::vector<float> bestCost;   // per cell, of its character
    std::vector<float> secondCost; // per cell, of the next best character

    explicit Search(const std::vector<CellTable>& t)
        : tables(t), ideal(t.size()), idealCost(t.size()), assignment(t.size()), bestCost(t.size()),
          secondCost(t.size()) {
        for (std::size_t c = 0; c < t.size(); ++c)
            ideal[c] = BestChar(t[c], &idealCost[c]);
    }

    double Assign() {
        double total = 0.0;
        for (std::size_t c = 0; c < tables.size(); ++c) {
            float best = std::numeric_limits<float>::max(), second = best;
            int which = 0;
            for (std::size_t k = 0; k < chars.size(); ++k) {
                const float cost = CharCost(tables[c], chars[k]);
                if (cost < best) {
                    second = best;
                    best = cost;
                    which = static_cast<int>(k);
                } else if (cost < second) {
                    second = cost;
                }
            }
            assignment[c] = which;
            bestCost[c] = best;
            secondCost[c] = second;
            total += best;
        }
        return total;
    }

    // Every character becomes the best one for its cells; returns the characters left
    // without cells.
    std::vector<int> Update() {
        std::vector<CellTable> sums(chars.size(), CellTable{});
        std::vector<int> uses(chars.size(), 0);
        for (std::size_t c = 0; c < tables.size(); ++c) {
            const auto k = static_cast<std::size_t>(assignment[c]);
            ++uses[k];
            for (std::size_t i = 0; i < 16; ++i)
                for (std::size_t n = 0; n < 16; ++n)
                    sums[k][i][n] += tables[c][i][n];
        }
        std::vector<int> empty;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (uses[k] == 0)
                empty.push_back(static_cast<int>(k));
            else
                chars[k] = BestChar(sums[k]);
        }
        return empty;
    }

    // Empty characters, and up to kSwapsPerIteration of those whose cells lose least by
    // moving to their next best character, take the ideal characters of the cells that
    // gain most from them.
    void Reseed(std::vector<int> freed) {
        std::vector<double> removal(chars.size(), 0.0);
        std::vector<int> uses(chars.size(), 0);
        for (std::size_t c = 0; c < tables.size(); ++c) {
            const auto k = static_cast<std::size_t>(assignment[c]);
            removal[k] += static_cast<double>(secondCost[c]) - bestCost[c];
            ++uses[k];
        }
        std::vector<int> order(tables.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int p, int q) {
            const float gp =
                bestCost[static_cast<std::size_t>(p)] - idealCost[static_cast<std::size_t>(p)];
            const float gq =
                bestCost[static_cast<std::size_t>(q)] - idealCost[static_cast<std::size_t>(q)];
            return gp != gq ? gp > gq : p < q;
        });
        std::vector<int> used;
        for (std::size_t k = 0; k < chars.size(); ++k)
            if (uses[k] > 0)
                used.push_back(static_cast<int>(k));
        std::sort(used.begin(), used.end(), [&](int p, int q) {
            return removal[static_cast<std::size_t>(p)] != removal[static_cast<std::size_t>(q)]
                       ? removal[static_cast<std::size_t>(p)] < removal[static_cast<std::size_t>(q)]
                       : p < q;
        });
        // A used character goes only while the cell to serve gains more than that
        // character's cells lose.
        std::size_t next = 0;
        for (std::size_t i = 0; i < order.size() && next < used.size() &&
                                next < static_cast<std::size_t>(kSwapsPerIteration);
             ++i) {
            const auto c = static_cast<std::size_t>(order[i]);
            if (static_cast<double>(bestCost[c]) - idealCost[c] <=
                removal[static_cast<std::size_t>(used[next])])
                break;
            freed.push_back(used[next++]);
        }
        std::size_t cell = 0;
        for (const int k : freed) {
            // The next worst-served cell whose ideal character is not in the set yet.
            while (cell < order.size() &&
                   std::find(chars.begin(), chars.end(),
                             ideal[static_cast<std::size_t>(order[cell])]) != chars.end())
                ++cell;
            if (cell >= order.size())
                break;
            chars[static_cast<std::size_t>(k)] = ideal[static_cast<std::size_t>(order[cell++])];
        }
    }
};

// Writes the set and the assignment into the image: equal characters become one, unused
// ones go, and the characters are numbered in the order cells first use them.
void Store(C64CharImage& image, const std::vector<Char>& chars,
           const std::vector<int>& assignment) {
    std::map<Char, int> numbers;
    int count = 0;
    for (std::size_t c = 0; c < assignment.size(); ++c) {
        const Char& ch = chars[static_cast<std::size_t>(assignment[c])];
        auto [it, added] = numbers.emplace(ch, count);
        if (added)
            image.Charset[static_cast<std::size_t>(count++)] = ch;
        image.ScreenCodes[c] = it->second;
    }
    for (std::size_t k = static_cast<std::size_t>(count); k < image.Charset.size(); ++k)
        image.Charset[k] = Char{};
    image.CharCount = count;
}

// Whether the first image's output is at most as far from the target as the second's, as
// PictureDifference measures it. Pixels whose blurred values agree add the same to both
// sums, so only the others are compared.
bool CloserToTarget(const C64CharImage& first, const C64CharImage& second,
                    const std::vector<Lab>& target, const Palette& palette) {
    Picture picture;
    DrawCharImage(first, picture, palette);
    const auto a = BlurPicture(picture);
    DrawCharImage(second, picture, palette);
    const auto b = BlurPicture(picture);
    if (a.size() != target.size() || b.size() != target.size())
        return false;
    double firstSum = 0.0, secondSum = 0.0;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (a[i] == b[i])
            continue;
        firstSum += Ciede2000(target[i], SrgbToLab(a[i][0], a[i][1], a[i][2]));
        secondSum += Ciede2000(target[i], SrgbToLab(b[i][0], b[i][1], b[i][2]));
    }
    return firstSum <= secondSum;
}

// A pixel's structure term: its squared luma error (0-1) times the weight times
// kStructureScale over 2 v + kStructureSoftening, v the target's local variance of luma. At
// weight 1 a luma error of 0.1 on flat ground costs 1; at the default it costs about what a
// CIEDE2000 lightness error of that size (some 5-10 units) costs the colour term.
constexpr double kStructureScale = 10.0;
constexpr double kStructureSoftening = 0.1;

} // namespace

// The structure figure's loss in a window is the variance of the luma error there over the
// sum of both pictures' variances plus C2. Taken pixel by pixel, with the output's variance
// taken as the target's, that is the squared luma error over 2 v + C2, v the target's
// variance around the pixel. C2 alone would make flat ground, where colour-only cluster
// already does well, outweigh everything (1 / C2 is over a thousand); kStructureSoftening in
// its place keeps a milder preference for faint texture over strong edges, and the term
// mostly asks for the right lightness in every pixel, which is what shared characters lose.
StructureTerm StructureWeights(const Picture& target, double structureWeight) {
    StructureTerm term;
    if (!(structureWeight > 0.0 && structureWeight <= kMaxStructureWeight))
        return term; // colour alone, also for a weight that is no number
    const StructureSide side = PrepareStructure(target);
    if (side.mean.empty())
        return term;
    const std::vector<double> variance = LocalVariance(side);
    const int iw = side.width - 2 * kStructureRadius, ih = side.height - 2 * kStructureRadius;
    term.luma = side.luma;
    term.weight.resize(side.luma.size());
    for (int y = 0; y < side.height; ++y)
        for (int x = 0; x < side.width; ++x) {
            // Pixels near the edges take the variance of the nearest inner pixel.
            const int ix = std::clamp(x - kStructureRadius, 0, iw - 1);
            const int iy = std::clamp(y - kStructureRadius, 0, ih - 1);
            const double v = std::max(variance[static_cast<std::size_t>(iy) * iw + ix], 0.0);
            term.weight[static_cast<std::size_t>(y) * side.width + x] =
                structureWeight * kStructureScale / (2.0 * v + kStructureSoftening);
        }
    return term;
}

double StructureLoss(const StructureTerm& term, const Picture& picture) {
    if (term.weight.empty() || picture.pixels.size() != term.weight.size())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < term.weight.size(); ++i) {
        const double error = Luma(picture.pixels[i]) - term.luma[i];
        sum += term.weight[i] * error * error;
    }
    return sum / static_cast<double>(term.weight.size());
}

const char* ReduceMethodName(ReduceMethod method) {
    return method == ReduceMethod::Cluster ? "cluster" : "merge";
}

std::optional<ReduceMethod> ReduceMethodByName(const std::string& name) {
    if (name == "merge")
        return ReduceMethod::Merge;
    if (name == "cluster")
        return ReduceMethod::Cluster;
    return std::nullopt;
}

int ClusterToFit(C64CharImage& image, const Picture& target, const Palette& palette,
                 double structureWeight, const ReduceProgress& progress) {
    return ClusterKeepingDetails(image, target, palette, structureWeight, {}, progress);
}

int ClusterKeepingDetails(C64CharImage& image, const Picture& target, const Palette& palette,
                          double structureWeight, const std::vector<float>& pixelWeights,
                          const ReduceProgress& progress) {
    if (image.Fits())
        return image.GetCharCount();
    const int limit = std::max(1, image.GetMaxChars());
    // The merged set is where the search starts, and what it must beat.
    auto merged = std::make_unique<C64CharImage>(image);
    ReduceToFit(*merged, limit);
    if (target.width != Picture::kWidth || target.height != Picture::kHeight ||
        target.pixels.size() != static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight) {
        image = *merged;
        return image.GetCharCount();
    }

    std::vector<Lab> sharp(target.pixels.size());
    std::transform(target.pixels.begin(), target.pixels.end(), sharp.begin(),
                   [](std::uint32_t pixel) { return SrgbToLab(SwapRedBlue(pixel)); });
    const bool useWeights = pixelWeights.size() == sharp.size() &&
                            std::all_of(pixelWeights.begin(), pixelWeights.end(),
                                        [](float w) { return w >= 0.0f && w <= kMaxPixelWeight; });
    const std::vector<CellTable> tables =
        CellTables(image, sharp, palette, StructureWeights(target, structureWeight),
                   useWeights ? pixelWeights : std::vector<float>{});
    Search search(tables);
    search.chars.assign(merged->Charset.begin(), merged->Charset.begin() + merged->CharCount);

    double bestTotal = std::numeric_limits<double>::max();
    std::vector<Char> bestChars;
    std::vector<int> bestAssignment;
    int stale = 0;
    for (int iteration = 0; iteration < kIterations && stale < kStaleIterations; ++iteration) {
        if (progress && !progress(static_cast<double>(iteration) / kIterations)) {
            image = *merged;
            image.Fits();
            return image.GetCharCount();
        }
        const double total = search.Assign();
        stale = total < bestTotal * (1.0 - kProgress) ? 0 : stale + 1;
        if (total < bestTotal) {
            bestTotal = total;
            bestChars = search.chars;
            bestAssignment = search.assignment;
        }
        search.Reseed(search.Update());
    }

    auto clustered = std::make_unique<C64CharImage>(image);
    Store(*clustered, bestChars, bestAssignment);
    image = CloserToTarget(*clustered, *merged, BlurredLab(target), palette) ? *clustered : *merged;
    image.Fits();
    return image.GetCharCount();
}

int ReduceWithMethod(ReduceMethod method, C64CharImage& image, int trackBarPosition,
                     const Picture& target, const Palette& palette, double structureWeight,
                     const ReduceProgress& progress) {
    if (method == ReduceMethod::Cluster)
        return ClusterToFit(image, target, palette, structureWeight, progress);
    return ReduceToFit(image, trackBarPosition);
}

} // namespace mosaikon
