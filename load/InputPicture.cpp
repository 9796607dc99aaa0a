#include "load/InputPicture.h"

#include <algorithm>
#include <cstdint>

namespace mosaikon {

OffsetRange OffsetBounds(int side, int paneSide) {
    // The bound is kept as a 16-bit value, as the offset controls hold it.
    const int bound = static_cast<std::int16_t>(static_cast<std::uint16_t>(side - paneSide));
    return {std::min(0, bound), std::max(0, bound)};
}

int ClampOffset(int value, const OffsetRange& range) {
    return std::clamp(value, range.low, range.high);
}

void DrawPicture(const KitImage& image, Picture& pane, int sizeIndex, bool keepAspect, int offsetX,
                 int offsetY) {
    // The background fill; the frame's left column and top row are the black pen.
    const std::uint32_t fill = SwapRedBlue(image.BackgroundColor()) & 0xFFFFFFu;
    std::fill(pane.pixels.begin(), pane.pixels.end(), fill);
    for (int x = 0; x < pane.width; ++x)
        pane.At(x, 0) = 0;
    for (int y = 0; y < pane.height; ++y)
        pane.At(0, y) = 0;

    if (!image.IsValid())
        return;
    if (sizeIndex == kSizeOriginal) {
        const KitImage::Rect clip{0, 0, Picture::kWidth, Picture::kHeight};
        image.Draw(pane, -offsetX, -offsetY, -1, -1, &clip);
        return;
    }
    if (!keepAspect) {
        image.Draw(pane, 0, 0, Picture::kWidth, Picture::kHeight);
        return;
    }
    // The ratio is rounded to double; the band sizes are worked out in extended precision
    // from it and truncated only at the end.
    const double r = static_cast<double>(image.Width()) / static_cast<double>(image.Height());
    if (r > 1.6) {
        const long double q = 320.0L / static_cast<long double>(r);
        const int h = static_cast<int>(q);
        const int y = static_cast<int>((200.0L - q) * 0.5L);
        image.Draw(pane, 0, y, Picture::kWidth, h);
    } else {
        const long double p = 200.0L * static_cast<long double>(r);
        const int w = static_cast<int>(p);
        const int x = static_cast<int>((320.0L - p) * 0.5L);
        image.Draw(pane, x, 0, w, Picture::kHeight);
    }
}

} // namespace mosaikon
