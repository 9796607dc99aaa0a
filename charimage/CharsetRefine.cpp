/*
 * Lowers the summed cost of a character screen by alternating two steps: RefineCells chooses a
 * character and colour RAM value per cell while the charset stands still, and RefineCharacters
 * chooses the bits per character while the cells stand still. RefineToPicture checks the image
 * with UsableImage, runs the rounds, lets Tidy compact the set and prices the result with
 * ImageCost. The helpers index by screen code and colour without testing, so UsableImage has to
 * come first. Throughout, a colour RAM value below 8 means hires in that colour, and 8 to 15 means
 * multicolour in that value minus 8.
 */
#include "charimage/CharsetRefine.h"

#include <limits>
#include <vector>

namespace mosaikon {

namespace {

constexpr int kWidth = Picture::kWidth;

using Costs16 = std::array<float, 16>;

// The 64 pixels' costs of one cell, row by row.
std::array<const Costs16*, 64> CellCosts(const ColorCosts& costs, int cell) {
    // Holds pointers into costs, not copies, so the result is valid only as long as costs is. Cell
    // 41 is row 1, column 1, and its first pixel lies at 8 * 320 + 8 = 2568.
    std::array<const Costs16*, 64> out{};
    const int row = cell / kScreenColumns;
    const int column = cell % kScreenColumns;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            out[static_cast<std::size_t>(y * 8 + x)] =
                &costs[static_cast<std::size_t>((row * 8 + y) * kWidth + column * 8 + x)];
    return out;
}

// The cost of a cell shown by a character and a colour RAM value.
double CellCost(const std::array<const Costs16*, 64>& pixels,
                const std::array<std::uint8_t, 8>& character, unsigned ram,
                const std::array<unsigned, 3>& shared) {
    double sum = 0.0;
    if (ram < 8) {
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 8; ++x) {
                const bool set = (character[y] & (0x80u >> x)) != 0;
                sum += (*pixels[y * 8 + x])[set ? ram : shared[0]];
            }
        return sum;
    }
    // The two-bit values 0 to 2 pick the shared colours and 3 picks the cell's own.
    const std::array<unsigned, 4> pair{shared[0], shared[1], shared[2], ram - 8};
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; x += 2) {
            // The leftmost pair sits in the top two bits: a row byte of 0x1B gives the values 0,
            // 1, 2, 3 from left to right.
            const unsigned colour = pair[(character[y] >> (6 - x)) & 3u];
            // Both pixels of a pair show the same colour, so each adds its own cost for it.
            sum += (*pixels[y * 8 + x])[colour] + (*pixels[y * 8 + x + 1])[colour];
        }
    return sum;
}

// Per character, its bits anew from the summed costs of its cells (all of one mode).
void RefineCharacters(const ColorCosts& costs, C64CharImage& image,
                      const std::array<unsigned, 3>& shared) {
    // Groups the cells by character first, because a change to a character's bits is seen in every
    // cell that uses it and must be judged over them together.
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(image.CharCount));
    for (int cell = 0; cell < kCellCount; ++cell)
        cells[static_cast<std::size_t>(image.ScreenCodes[static_cast<std::size_t>(cell)])]
            .push_back(cell);
    for (std::size_t code = 0; code < cells.size(); ++code) {
        const std::vector<int>& members = cells[code];
        if (members.empty())
            continue;
        const bool multi = image.ColorRam[static_cast<std::size_t>(members.front())] >= 8;
        bool oneMode = true;
        for (int cell : members)
            oneMode = oneMode && (image.ColorRam[static_cast<std::size_t>(cell)] >= 8) == multi;
        // The same byte reads as eight pixels in hires and four pairs in multicolour, so a
        // character used in both modes has no independent positions to decide one by one. It keeps
        // its bits.
        if (!oneMode)
            continue;
        // Per pixel (hires) or pixel pair (multicolour), the summed cost of each value.
        std::array<std::array<double, 4>, 64> sum{};
        for (int cell : members) {
            const auto pixels = CellCosts(costs, cell);
            const unsigned ram = image.ColorRam[static_cast<std::size_t>(cell)];
            if (!multi) {
                for (std::size_t p = 0; p < 64; ++p) {
                    sum[p][0] += (*pixels[p])[shared[0]];
                    // A set pixel takes each cell's own colour, so cells of different colours can
                    // still vote on one shared bit.
                    sum[p][1] += (*pixels[p])[ram];
                }
            } else {
                const std::array<unsigned, 4> pair{shared[0], shared[1], shared[2], ram - 8};
                // Pair sums are stored at the even index only, which is where the choice below
                // reads them.
                for (std::size_t p = 0; p < 64; p += 2)
                    for (std::size_t v = 0; v < 4; ++v)
                        sum[p][v] += (*pixels[p])[pair[v]] + (*pixels[p + 1])[pair[v]];
            }
        }
        auto& character = image.Charset[code];
        // The total cost is a plain sum over positions, so the best value for each position on its
        // own gives the best character for these cells.
        for (std::size_t y = 0; y < 8; ++y) {
            unsigned bits = character[y];
            if (!multi) {
                for (std::size_t x = 0; x < 8; ++x) {
                    const auto& s = sum[y * 8 + x];
                    const unsigned mask = 0x80u >> x;
                    const bool set = (bits & mask) != 0;
                    // Both comparisons are strict, so a tie keeps the bit as it is and an image
                    // that is already as good as possible does not drift.
                    if (set && s[0] < s[1])
                        bits &= ~mask;
                    else if (!set && s[1] < s[0])
                        bits |= mask;
                }
            } else {
                for (std::size_t x = 0; x < 8; x += 2) {
                    const auto& s = sum[y * 8 + x];
                    const unsigned shift = static_cast<unsigned>(6 - x);
                    // Starts from the present value rather than 0, so that a tie keeps it here
                    // too.
                    unsigned best = (bits >> shift) & 3u;
                    for (unsigned v = 0; v < 4; ++v)
                        if (s[v] < s[best])
                            best = v;
                    bits = (bits & ~(3u << shift)) | (best << shift);
                }
            }
            character[y] = static_cast<std::uint8_t>(bits);
        }
    }
}

// Per cell, the character and colour RAM value of least cost; true when any cell changed.
bool RefineCells(const ColorCosts& costs, C64CharImage& image,
                 const std::array<unsigned, 3>& shared, unsigned lowestRam) {
    bool changed = false;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        const auto pixels = CellCosts(costs, cell);
        // The pixels' costs copied together, and the pixel pairs' summed.
        std::array<Costs16, 64> own{};
        // The pair sums do not depend on the character, so they are made once per cell and reused
        // for every code tried.
        std::array<Costs16, 32> pairs{};
        for (std::size_t p = 0; p < 64; ++p)
            own[p] = *pixels[p];
        for (std::size_t p = 0; p < 32; ++p)
            for (std::size_t k = 0; k < 16; ++k)
                pairs[p][k] = own[2 * p][k] + own[2 * p + 1][k];
        // The present choice is the one to beat. A hires cell therefore stays hires even when
        // lowestRam is 8, unless some multicolour way costs strictly less.
        int bestCode = image.ScreenCodes[c];
        unsigned bestRam = image.ColorRam[c];
        double best =
            CellCost(pixels, image.Charset[static_cast<std::size_t>(bestCode)], bestRam, shared);
        for (int code = 0; code < image.CharCount; ++code) {
            const auto& character = image.Charset[static_cast<std::size_t>(code)];
            // Every own colour at once: hires (ram 0-7), then multicolour (8-15).
            std::array<float, 16> sum{};
            if (lowestRam == 0) {
                // Clear pixels show the background whatever the cell's own colour is, so their
                // cost is summed once and added to all eight totals afterwards.
                float clear = 0.0f;
                for (std::size_t y = 0; y < 8; ++y)
                    for (std::size_t x = 0; x < 8; ++x) {
                        const Costs16& k = own[y * 8 + x];
                        if ((character[y] & (0x80u >> x)) != 0)
                            for (std::size_t v = 0; v < 8; ++v)
                                sum[v] += k[v];
                        else
                            clear += k[shared[0]];
                    }
                for (std::size_t v = 0; v < 8; ++v)
                    sum[v] += clear;
            }
            // Likewise the pairs of value 0 to 2 cost the same for every own colour. Only value 3
            // depends on it, and colour v goes to slot 8 + v, the matching colour RAM value.
            float fixed = 0.0f;
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 4; ++x) {
                    const Costs16& k = pairs[y * 4 + x];
                    const unsigned value = (character[y] >> (6 - 2 * x)) & 3u;
                    if (value == 3)
                        for (std::size_t v = 0; v < 8; ++v)
                            sum[8 + v] += k[v];
                    else
                        fixed += k[shared[value]];
                }
            for (std::size_t v = 8; v < 16; ++v)
                sum[v] += fixed;
            // Starts at lowestRam because slots 0 to 7 are still zero when hires was not summed,
            // and would look like the cheapest ways of all.
            for (unsigned ram = lowestRam; ram < 16; ++ram)
                if (sum[ram] < best) {
                    // Summed in floats: confirmed in doubles, so that a change always pays.
                    const double exact = CellCost(pixels, character, ram, shared);
                    if (exact < best) {
                        best = exact;
                        bestCode = code;
                        bestRam = ram;
                    }
                }
        }
        if (bestCode != image.ScreenCodes[c] || bestRam != image.ColorRam[c]) {
            image.ScreenCodes[c] = bestCode;
            image.ColorRam[c] = static_cast<std::uint8_t>(bestRam);
            changed = true;
        }
    }
    return changed;
}

// Characters no cell uses leave the set; the counts of the modes are counted again.
void Tidy(C64CharImage& image) {
    // Holds -1 for an unused character and 0 for a used one, then the new code of each used one.
    std::vector<int> moved(static_cast<std::size_t>(image.CharCount), -1);
    for (int cell = 0; cell < kCellCount; ++cell)
        moved[static_cast<std::size_t>(image.ScreenCodes[static_cast<std::size_t>(cell)])] = 0;
    int count = 0;
    // Walking upwards, count never passes code, so moving characters down in place overwrites none
    // still to be read. If code 1 of 0 to 3 is unused, 2 becomes 1, 3 becomes 2 and slot 3 is
    // cleared.
    for (std::size_t code = 0; code < moved.size(); ++code)
        if (moved[code] == 0) {
            image.Charset[static_cast<std::size_t>(count)] = image.Charset[code];
            moved[code] = count++;
        }
    for (std::size_t code = static_cast<std::size_t>(count); code < moved.size(); ++code)
        image.Charset[code] = {};
    image.CharCount = count;
    image.HiresCount = 0;
    image.MultiCount = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        // Each code found here was marked as used above, so it has a new code and never becomes
        // -1.
        image.ScreenCodes[c] = moved[static_cast<std::size_t>(image.ScreenCodes[c])];
        ++(image.ColorRam[c] < 8 ? image.HiresCount : image.MultiCount);
    }
}

std::array<unsigned, 3> Shared(const C64CharImage& image) {
    // The masks keep the colours within 0 to 15, the range of a pixel's 16 costs.
    return {image.BackgroundColor & 15u, image.Multicolor1 & 15u, image.Multicolor2 & 15u};
}

bool UsableImage(const ColorCosts& costs, const C64CharImage& image) {
    if (costs.size() != static_cast<std::size_t>(kWidth) * Picture::kHeight)
        return false;
    // An empty set is refused as well, since no screen code could point into it.
    if (image.CharCount < 1 || image.CharCount > kCellCount)
        return false;
    // These ranges are what the other helpers rely on: codes index the charset, and a value of at
    // most 15 keeps the own colour at 7 or below in multicolour.
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto code = image.ScreenCodes[static_cast<std::size_t>(cell)];
        if (code < 0 || code >= image.CharCount ||
            image.ColorRam[static_cast<std::size_t>(cell)] > 15)
            return false;
    }
    return true;
}

} // namespace

std::optional<double> ImageCost(const ColorCosts& costs, const C64CharImage& image) {
    if (!UsableImage(costs, image))
        return std::nullopt;
    double sum = 0.0;
    for (int cell = 0; cell < kCellCount; ++cell)
        sum += CellCostOf(costs, image, cell);
    return sum;
}

double CellCostOf(const ColorCosts& costs, const C64CharImage& image, int cell) {
    const auto c = static_cast<std::size_t>(cell);
    return CellCost(CellCosts(costs, cell),
                    image.Charset[static_cast<std::size_t>(image.ScreenCodes[c])],
                    image.ColorRam[c], Shared(image));
}

std::optional<double> RefineToPicture(const ColorCosts& costs, int resolutionIndex,
                                      C64CharImage& image, int rounds) {
    if (!UsableImage(costs, image))
        return std::nullopt;
    const auto shared = Shared(image);
    const unsigned lowestRam = resolutionIndex == kResolutionMultiHires ? 0u : 8u;
    // The first round goes on to the characters even if no cell moved, because their bits may not
    // suit their cells yet. With rounds at 0 or less, the image is only tidied and priced.
    for (int round = 0; round < rounds; ++round) {
        // Once the cells stay where they are, the characters are as good as they get too.
        if (!RefineCells(costs, image, shared, lowestRam) && round > 0)
            break;
        RefineCharacters(costs, image, shared);
    }
    // Done after the last round, so that a character left unused by one round can still be chosen
    // by a cell in the next. Renumbering does not change the cost.
    Tidy(image);
    return ImageCost(costs, image);
}

} // namespace mosaikon
