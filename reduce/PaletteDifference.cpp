/*
 * Measures many output pictures against one blurred input as CIEDE2000 sums, reusing the results
 * of flat neighbourhoods. The constructor blurs a one-pixel picture of each palette colour to
 * learn the exact values such a neighbourhood yields. The mean and the comparison then blur their
 * outputs and pass pixels to PixelDifference, which fills kept_ on demand. Only kept_ changes
 * after construction, through atomics, so the const calls can share it.
 */
#include "reduce/PaletteDifference.h"

#include <cstring>

namespace mosaikon {

namespace {

constexpr std::size_t kColors = 16;

// Bits are compared, not closeness: a kept number may stand in only for exactly the values it was
// worked out from.
bool SameBlur(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * 3) == 0;
}

} // namespace

// input_ is declared before kept_, so it is filled when its size sets the table's length; the
// parameter itself is already moved from.
PaletteDifference::PaletteDifference(std::vector<Lab> input, const Palette& palette)
    : input_(std::move(input)),
      kept_(std::make_unique<std::atomic<double>[]>(input_.size() * kColors)) {
    for (std::size_t c = 0; c < kColors; ++c) {
        pixels_[c] = SwapRedBlue(palette[c]);
        // A one-pixel picture: every tap of the blur reads the pixel itself, in the same order
        // as in any neighbourhood of that colour throughout.
        const Picture one(1, 1, pixels_[c]);
        flat_[c] = BlurPicture(one).front();
        flatLab_[c] = SrgbToLab(flat_[c][0], flat_[c][1], flat_[c][2]);
    }
    // Zero is a real difference, so an empty entry needs a negative mark.
    for (std::size_t i = 0; i < input_.size() * kColors; ++i)
        kept_[i].store(-1.0, std::memory_order_relaxed);
}

// One output pixel's difference: kept where its neighbourhood is its own palette colour
// throughout, else worked out. `colour` remembers the last pixel's palette index.
double PaletteDifference::PixelDifference(std::size_t i, const std::array<float, 3>& blurred,
                                          std::uint32_t pixel, Colour& colour) const {
    if (pixel != colour.pixel) {
        colour.index = kColors;
        for (std::size_t c = 0; c < kColors && colour.index == kColors; ++c)
            if (pixels_[c] == pixel)
                colour.index = c;
        colour.pixel = pixel;
    }
    if (colour.index < kColors && SameBlur(blurred, flat_[colour.index])) {
        // Pixel 5 in colour 3 has entry 5 * 16 + 3 = 83.
        std::atomic<double>& entry = kept_[i * kColors + colour.index];
        double d = entry.load(std::memory_order_relaxed);
        if (d < 0.0) {
            d = Ciede2000(input_[i], flatLab_[colour.index]);
            // Relaxed order is enough, as no other data hangs on the entry.
            entry.store(d, std::memory_order_relaxed);
        }
        return d;
    }
    return Ciede2000(input_[i], SrgbToLab(blurred[0], blurred[1], blurred[2]));
}

std::optional<double> PaletteDifference::operator()(const Picture& output) const {
    if (input_.empty() || input_.size() != output.pixels.size())
        return std::nullopt;
    const auto blurred = BlurPicture(output);
    if (blurred.size() != input_.size())
        return std::nullopt;
    // The memo starts as a true pair, so a first pixel of colour 0 needs no search.
    Colour colour{pixels_[0], 0};
    double sum = 0.0;
    for (std::size_t i = 0; i < input_.size(); ++i)
        sum += PixelDifference(i, blurred[i], output.pixels[i], colour);
    return sum / static_cast<double>(input_.size());
}

std::optional<bool> PaletteDifference::AtMostAsFar(const Picture& first,
                                                   const Picture& second) const {
    if (input_.empty() || input_.size() != first.pixels.size() ||
        input_.size() != second.pixels.size())
        return std::nullopt;
    const auto a = BlurPicture(first);
    const auto b = BlurPicture(second);
    if (a.size() != input_.size() || b.size() != input_.size())
        return std::nullopt;
    Colour colourA{pixels_[0], 0}, colourB{pixels_[0], 0};
    double firstSum = 0.0, secondSum = 0.0;
    for (std::size_t i = 0; i < input_.size(); ++i) {
        // The difference depends on the blurred values alone, so the pixels' own colours may
        // differ here. Two identical pictures give 0 <= 0, true.
        if (a[i] == b[i])
            continue;
        firstSum += PixelDifference(i, a[i], first.pixels[i], colourA);
        secondSum += PixelDifference(i, b[i], second.pixels[i], colourB);
    }
    return firstSum <= secondSum;
}

std::size_t PaletteDifference::Kept() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < input_.size() * kColors; ++i)
        n += kept_[i].load(std::memory_order_relaxed) >= 0.0 ? 1 : 0;
    return n;
}

} // namespace mosaikon
