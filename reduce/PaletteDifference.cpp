#include "reduce/PaletteDifference.h"

#include <cstring>

namespace mosaikon {

namespace {

constexpr std::size_t kColors = 16;

bool SameBlur(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * 3) == 0;
}

} // namespace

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
    for (std::size_t i = 0; i < input_.size() * kColors; ++i)
        kept_[i].store(-1.0, std::memory_order_relaxed);
}

std::optional<double> PaletteDifference::operator()(const Picture& output) const {
    if (input_.empty() || input_.size() != output.pixels.size())
        return std::nullopt;
    const auto blurred = BlurPicture(output);
    if (blurred.size() != input_.size())
        return std::nullopt;
    std::uint32_t last = pixels_[0];
    std::size_t lastIndex = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < input_.size(); ++i) {
        const std::uint32_t pixel = output.pixels[i];
        if (pixel != last) {
            lastIndex = kColors;
            for (std::size_t c = 0; c < kColors && lastIndex == kColors; ++c)
                if (pixels_[c] == pixel)
                    lastIndex = c;
            last = pixel;
        }
        if (lastIndex < kColors && SameBlur(blurred[i], flat_[lastIndex])) {
            std::atomic<double>& entry = kept_[i * kColors + lastIndex];
            double d = entry.load(std::memory_order_relaxed);
            if (d < 0.0) {
                d = Ciede2000(input_[i], flatLab_[lastIndex]);
                entry.store(d, std::memory_order_relaxed);
            }
            sum += d;
        } else {
            const auto& b = blurred[i];
            sum += Ciede2000(input_[i], SrgbToLab(b[0], b[1], b[2]));
        }
    }
    return sum / static_cast<double>(input_.size());
}

std::size_t PaletteDifference::Kept() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < input_.size() * kColors; ++i)
        n += kept_[i].load(std::memory_order_relaxed) >= 0.0 ? 1 : 0;
    return n;
}

} // namespace mosaikon
