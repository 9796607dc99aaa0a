/*
 * Scores how alike two pictures are by sliding a Gaussian window over their luma and combining the
 * local means, variances and covariance at each inner pixel. PrepareStructure gathers what depends
 * on the first picture alone, so the overload that takes its result filters just the three planes
 * involving the second picture; the two-picture overload prepares and then calls it. A
 * StructureSide with no means marks a picture that cannot be measured, and that turns into an
 * empty result. The filtered planes share one layout, row by row, so one index addresses the same
 * pixel in all of them.
 */
#include "reduce/PictureStructure.h"

#include "reduce/PictureDifference.h"

#include <array>
#include <cmath>

namespace mosaikon {

namespace {

// Radius 5 gives 11 taps, with the centre at index 5.
constexpr int kTaps = 2 * kStructureRadius + 1;

const std::array<double, kTaps>& Window() {
    static const std::array<double, kTaps> w = [] {
        std::array<double, kTaps> k{};
        double sum = 0.0;
        for (int i = -kStructureRadius; i <= kStructureRadius; ++i) {
            k[static_cast<std::size_t>(i + kStructureRadius)] =
                std::exp(-(i * i) / (2.0 * kStructureSigma * kStructureSigma));
            sum += k[static_cast<std::size_t>(i + kStructureRadius)];
        }
        // Weights summing to 1 make a flat plane filter to its own value, so mean and mean square
        // stay on the scale of the luma and its square.
        for (double& v : k)
            v /= sum;
        return k;
    }();
    return w;
}

// Filter walks raw pointers without bounds checks, so the buffer length must match the dimensions.
// The size tests come first, which also keeps negative dimensions away from the cast.
bool Measurable(const Picture& picture) {
    return picture.width >= kTaps && picture.height >= kTaps &&
           picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

std::vector<double> LumaOf(const Picture& picture) {
    std::vector<double> luma(picture.pixels.size());
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = Luma(picture.pixels[i]);
    return luma;
}

// The window's weighted sums of N planes of width x height values around every inner pixel,
// along the rows and then the columns (the window is the product of two 1-D Gaussians). Each
// sum is gathered in a register, so no store waits on another.
template <std::size_t N>
std::array<std::vector<double>, N> Filter(const std::array<const double*, N>& planes, int width,
                                          int height) {
    const auto& w = Window();
    const int iw = width - 2 * kStructureRadius;
    const int ih = height - 2 * kStructureRadius;
    // The row pass keeps the full height because the column pass still needs 5 rows above and
    // below each inner pixel: 320 x 200 becomes 310 x 200 here and 310 x 190 in the output. The
    // buffer is overwritten for each plane.
    std::vector<double> rows(static_cast<std::size_t>(iw) * height);
    std::array<std::vector<double>, N> out;
    for (std::size_t p = 0; p < N; ++p) {
        for (int y = 0; y < height; ++y) {
            const double* in = planes[p] + static_cast<std::size_t>(y) * width;
            double* r = rows.data() + static_cast<std::size_t>(y) * iw;
            for (int x = 0; x < iw; ++x) {
                double sum = 0.0;
                // Output x is centred on input x + 5, and x + k ends at iw - 1 + 10 = width - 1,
                // the last pixel of the row.
                for (int k = 0; k < kTaps; ++k)
                    sum += w[static_cast<std::size_t>(k)] * in[x + k];
                r[x] = sum;
            }
        }
        out[p].resize(static_cast<std::size_t>(iw) * ih);
        for (int y = 0; y < ih; ++y) {
            const double* r = rows.data() + static_cast<std::size_t>(y) * iw;
            double* o = out[p].data() + static_cast<std::size_t>(y) * iw;
            for (int x = 0; x < iw; ++x) {
                double sum = 0.0;
                for (int k = 0; k < kTaps; ++k)
                    sum += w[static_cast<std::size_t>(k)] * r[static_cast<std::size_t>(k) * iw + x];
                o[x] = sum;
            }
        }
    }
    return out;
}

} // namespace

double Luma(std::uint32_t pixel) {
    // The three weights add up to 1, so white gives 1 and pure red 0.2125; bits 24-31 are ignored.
    return (kLumaRed * ((pixel >> 16) & 255u) + kLumaGreen * ((pixel >> 8) & 255u) +
            kLumaBlue * (pixel & 255u)) /
           255.0;
}

StructureSide PrepareStructure(const Picture& picture) {
    StructureSide side;
    if (!Measurable(picture))
        return side;
    side.width = picture.width;
    side.height = picture.height;
    side.luma = LumaOf(picture);
    std::vector<double> squares(side.luma.size());
    for (std::size_t i = 0; i < squares.size(); ++i)
        squares[i] = side.luma[i] * side.luma[i];
    auto [mean, meanSquare] =
        Filter<2>({side.luma.data(), squares.data()}, side.width, side.height);
    side.mean = std::move(mean);
    side.meanSquare = std::move(meanSquare);
    return side;
}

std::vector<double> LocalVariance(const StructureSide& side) {
    std::vector<double> variance(side.mean.size());
    // The mean of the squares less the square of the mean. In a flat area rounding can leave a
    // result slightly off zero, even below it.
    for (std::size_t i = 0; i < variance.size(); ++i)
        variance[i] = side.meanSquare[i] - side.mean[i] * side.mean[i];
    return variance;
}

std::optional<double> PictureStructure(const StructureSide& first, const Picture& second) {
    // Equal sizes make first.luma and the second luma equally long, which the products below rely
    // on.
    if (first.mean.empty() || !Measurable(second) || second.width != first.width ||
        second.height != first.height)
        return std::nullopt;
    const std::vector<double> y = LumaOf(second);
    std::vector<double> yy(y.size()), xy(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        yy[i] = y[i] * y[i];
        xy[i] = first.luma[i] * y[i];
    }
    const auto [muY, meanYY, meanXY] =
        Filter<3>({y.data(), yy.data(), xy.data()}, first.width, first.height);
    double sum = 0.0;
    for (std::size_t i = 0; i < muY.size(); ++i) {
        const double mx = first.mean[i], my = muY[i];
        const double vx = first.meanSquare[i] - mx * mx;
        const double vy = meanYY[i] - my * my;
        const double cov = meanXY[i] - mx * my;
        // The constants keep the divisor above zero where both pictures are black and flat; the
        // term is then C1 * C2 / (C1 * C2) = 1. Flat black against flat white gives about 0.0001.
        sum += (2.0 * mx * my + kStructureC1) * (2.0 * cov + kStructureC2) /
               ((mx * mx + my * my + kStructureC1) * (vx + vy + kStructureC2));
    }
    // A measurable picture is at least 11 x 11, so there is at least one inner pixel to divide by.
    return sum / static_cast<double>(muY.size());
}

std::optional<double> PictureStructure(const Picture& first, const Picture& second) {
    if (first.width != second.width || first.height != second.height)
        return std::nullopt;
    return PictureStructure(PrepareStructure(first), second);
}

std::string StructureText(double structure) {
    return FixedText(structure, 4);
}

} // namespace mosaikon
