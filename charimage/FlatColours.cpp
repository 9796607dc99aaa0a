/*
 * Finds the palette colours that the large flat areas of a picture call for and turns them into
 * three shared register codes. FlatAreaColours goes through the picture cell by cell, lets a flat
 * cell vote for one palette code and returns the codes with enough votes, most first.
 * FlatRegisters relies on that order: it takes the front entry as the background without comparing
 * counts. Neither keeps state between calls.
 */
#include "charimage/FlatColours.h"

#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mosaikon {

namespace {

// The structure figure's brightness term of two lumas.
double BrightnessTerm(double first, double second) {
    // Equal lumas give 1 and the value falls as they part: leaving kStructureC1 aside, 100 against
    // 50 gives 10000 / 12500 = 0.8.
    return (2.0 * first * second + kStructureC1) / (first * first + second * second + kStructureC1);
}

} // namespace

std::vector<FlatColour> FlatAreaColours(const Picture& picture, const Palette& palette,
                                        double differencePrice) {
    if (picture.width != Picture::kWidth || picture.height != Picture::kHeight ||
        picture.pixels.size() != static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight)
        return {};
    std::array<Lab, 16> lab{};
    std::array<double, 16> luma{};
    for (std::size_t c = 0; c < 16; ++c) {
        lab[c] = SrgbToLab(palette[c]);
        // The swap brings the palette entry into the channel order of the picture's pixels, which
        // go to Luma as they are; without it the two lumas could not be compared.
        luma[c] = Luma(SwapRedBlue(palette[c]));
    }
    std::array<int, 16> cells{};
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int x0 = cell % kScreenColumns * 8, y0 = cell / kScreenColumns * 8;
        std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
        std::array<double, 3> sum{};
        double lumaSum = 0.0;
        for (int y = y0; y < y0 + 8; ++y) {
            for (int x = x0; x < x0 + 8; ++x) {
                const std::uint32_t p = picture.At(x, y);
                const std::array<int, 3> rgb = {static_cast<int>((p >> 16) & 255u),
                                                static_cast<int>((p >> 8) & 255u),
                                                static_cast<int>(p & 255u)};
                for (std::size_t k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], rgb[k]);
                    high[k] = std::max(high[k], rgb[k]);
                    sum[k] += rgb[k];
                }
                lumaSum += Luma(p);
            }
        }
        bool flat = true;
        // The spread is taken per channel over the cell's 64 pixels: reds from 100 to 116 still
        // pass, 100 to 117 do not.
        for (std::size_t k = 0; k < 3; ++k)
            flat = flat && high[k] - low[k] <= kFlatSpread;
        if (!flat)
            continue;
        const Lab mean = SrgbToLab(sum[0] / 64.0, sum[1] / 64.0, sum[2] / 64.0);
        const double meanLuma = lumaSum / 64.0;
        std::size_t chosen = 0;
        double best = -std::numeric_limits<double>::max();
        for (std::size_t c = 0; c < 16; ++c) {
            const double value =
                BrightnessTerm(meanLuma, luma[c]) - differencePrice * Ciede2000(mean, lab[c]);
            // Strictly greater, so of two codes that do equally well the lower one stays.
            if (value > best) {
                best = value;
                chosen = c;
            }
        }
        ++cells[chosen];
    }
    std::vector<FlatColour> flat;
    for (int c = 0; c < 16; ++c)
        if (cells[static_cast<std::size_t>(c)] >= kFlatCells)
            flat.push_back({c, cells[static_cast<std::size_t>(c)]});
    // The list was built in ascending code order, and a stable sort keeps that order among equal
    // counts.
    std::stable_sort(flat.begin(), flat.end(),
                     [](const FlatColour& a, const FlatColour& b) { return a.cells > b.cells; });
    return flat;
}

std::optional<RegisterChoice> FlatRegisters(const std::vector<FlatColour>& flat,
                                            const RegisterChoice& others) {
    if (flat.empty())
        return std::nullopt;
    // With flat codes 0, 5, 6 and 9 in falling order of cells the result is 0, 9, 5: 9 goes ahead
    // of 5, and 6 finds no place.
    std::vector<int> codes = {flat.front().code};
    const auto taken = [&codes](int code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // Colour RAM cannot hold 8-15: those come first; then the others, most cells first.
    for (const bool high : {true, false})
        for (std::size_t i = 1; i < flat.size() && codes.size() < 3; ++i)
            if ((flat[i].code >= 8) == high && !taken(flat[i].code))
                codes.push_back(flat[i].code);
    for (const int code : {others.background, others.multicolor1, others.multicolor2})
        if (codes.size() < 3 && code >= 0 && code < 16 && !taken(code))
            codes.push_back(code);
    // At least one code is in the list already, so trying 0, 1 and 2 is enough to fill it.
    for (int code = 0; codes.size() < 3; ++code)
        if (!taken(code))
            codes.push_back(code);
    return RegisterChoice{codes[0], codes[1], codes[2]};
}

} // namespace mosaikon
