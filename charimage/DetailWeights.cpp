/*
 * Works out per-pixel factors for a picture and a surcharge on colours foreign to a cell, all in
 * blocks of 8 x 8 pixels. DetailOfPixels measures how far each pixel lies from its cell's mean
 * colour, and DetailWeights turns those numbers into weights that average 1 in each cell.
 * StrangerCosts works separately, on a cost table. Results are laid out row by row over the whole
 * picture through PixelIndex; input of the wrong size gives an empty vector or, from
 * StrangerCosts, the costs unchanged.
 */
#include "charimage/DetailWeights.h"

#include "reduce/Dithering.h"

#include <algorithm>
#include <array>

namespace mosaikon {

namespace {

constexpr int kWidth = Picture::kWidth;
constexpr int kHeight = Picture::kHeight;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

std::size_t PixelIndex(int row, int column, int y, int x) {
    return static_cast<std::size_t>(row * 8 + y) * kWidth +
           static_cast<std::size_t>(column * 8 + x);
}

} // namespace

std::vector<float> DetailOfPixels(const Picture& picture) {
    if (picture.width != kWidth || picture.height != kHeight || picture.pixels.size() != kPixels)
        return {};
    std::vector<float> detail(kPixels, 0.0f);
    std::array<OkLab, 64> lab{};
    std::array<double, 64> far{};
    for (int row = 0; row < kHeight / 8; ++row)
        for (int column = 0; column < kWidth / 8; ++column) {
            OkLab mean{0.0, 0.0, 0.0};
            for (int i = 0; i < 64; ++i) {
                const TColor v = SwapRedBlue(picture.At(column * 8 + i % 8, row * 8 + i / 8));
                OkLab& p = lab[static_cast<std::size_t>(i)];
                p = ToOkLab(RedOf(v), GreenOf(v), BlueOf(v));
                mean.L += p.L / 64.0;
                mean.a += p.a / 64.0;
                mean.b += p.b / 64.0;
            }
            double spread = 0.0;
            for (std::size_t i = 0; i < 64; ++i) {
                const double dL = lab[i].L - mean.L, da = lab[i].a - mean.a, db = lab[i].b - mean.b;
                far[i] = dL * dL + da * da + db * db;
                spread += far[i] / 64.0;
            }
            // Also keeps the division below away from zero. The cell's detail stays 0, which
            // DetailWeights turns into a weight of 1 for each of its pixels.
            if (spread <= 1e-12)
                continue; // one colour (or as good as one)
            // Before the cap the values of a cell average 1. One odd pixel among 63 equal ones
            // would get 63, and each of the others 1/63.
            for (int i = 0; i < 64; ++i)
                detail[PixelIndex(row, column, i / 8, i % 8)] = static_cast<float>(
                    std::min(far[static_cast<std::size_t>(i)] / spread, kMaxDetail));
        }
    return detail;
}

std::vector<float> DetailWeights(const std::vector<float>& detail, double strength) {
    if (detail.size() != kPixels)
        return {};
    std::vector<float> weight(kPixels, 1.0f);
    // Written as a negation so that a NaN strength also gives plain weights of 1.
    if (!(strength > 0.0))
        return weight;
    for (int row = 0; row < kHeight / 8; ++row)
        for (int column = 0; column < kWidth / 8; ++column) {
            double sum = 0.0;
            for (int i = 0; i < 64; ++i)
                sum += 1.0 + strength * detail[PixelIndex(row, column, i / 8, i % 8)];
            // Makes the cell's weights sum to 64, so detail shifts weight within a cell but not
            // between cells. With strength 1 and detail 2 on half the pixels, 0 on the rest, the
            // sum is 128 and the weights are 1.5 and 0.5.
            const double scale = 64.0 / sum;
            for (int i = 0; i < 64; ++i) {
                const std::size_t at = PixelIndex(row, column, i / 8, i % 8);
                weight[at] = static_cast<float>((1.0 + strength * detail[at]) * scale);
            }
        }
    return weight;
}

ColorCosts StrangerCosts(const ColorCosts& costs, double weight) {
    if (!(weight > 0.0) || costs.size() != kPixels)
        return costs;
    const auto factor = static_cast<float>(1.0 + weight);
    ColorCosts priced(kPixels);
    for (int row = 0; row < kHeight / 8; ++row)
        for (int column = 0; column < kWidth / 8; ++column) {
            // The colours some pixel of the cell is nearest to (the lowest on a tie).
            std::array<bool, 16> held{};
            // The whole cell is read before any price is set, since its last pixel may still add a
            // held colour.
            for (int i = 0; i < 64; ++i) {
                const auto& p = costs[PixelIndex(row, column, i / 8, i % 8)];
                held[static_cast<std::size_t>(std::min_element(p.begin(), p.end()) - p.begin())] =
                    true;
            }
            for (int i = 0; i < 64; ++i) {
                const std::size_t at = PixelIndex(row, column, i / 8, i % 8);
                // With weight 0.5, a cost of 2.0 for a colour not held becomes 3.0. A pixel's own
                // nearest colour is held by definition, so that cost stays as it was.
                for (std::size_t k = 0; k < 16; ++k)
                    priced[at][k] = held[k] ? costs[at][k] : costs[at][k] * factor;
            }
        }
    return priced;
}

} // namespace mosaikon
