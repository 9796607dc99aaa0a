#include "load/InputPicture.h"

#include "load/KitInternal.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace mosaikon {

// The bounds come out in order even when the picture is smaller than the pane: side 200 with pane
// 320 gives -120, hence the range -120 to 0. Differences above 32767 wrap: 40000 - 320 = 39680
// becomes -25856, and the range is -25856 to 0.
OffsetRange OffsetBounds(int side, int paneSide) {
    // The bound is kept as a 16-bit value, as the offset controls hold it.
    const int bound = static_cast<std::int16_t>(static_cast<std::uint16_t>(side - paneSide));
    return {std::min(0, bound), std::max(0, bound)};
}

// std::clamp needs low <= high, which OffsetBounds ensures.
int ClampOffset(int value, const OffsetRange& range) {
    return std::clamp(value, range.low, range.high);
}

namespace kit {

// The background fill; the frame's left column and top row are the black pen.
void PreparePane(Picture& pane, TColor background) {
    // The swap turns TColor order into the pane's pixel order; the mask clears the top byte.
    const std::uint32_t fill = SwapRedBlue(background) & 0xFFFFFFu;
    std::fill(pane.pixels.begin(), pane.pixels.end(), fill);
    for (int x = 0; x < pane.width; ++x)
        pane.At(x, 0) = 0;
    for (int y = 0; y < pane.height; ++y)
        pane.At(0, y) = 0;
}

} // namespace kit

PicturePlacement PlacePicture(int width, int height, int sizeIndex, bool keepAspect, int offsetX,
                              int offsetY) {
    PicturePlacement p;
    if (sizeIndex == kSizeOriginal) {
        // The offset is the picture point at the pane's corner, so the sign flips: offset 50
        // places the picture at x = -50, and offset -60 leaves 60 columns free on the left. w and
        // h stay -1, the picture's own size.
        p.x = -offsetX;
        p.y = -offsetY;
        p.clipped = true;
        p.clip = {0, 0, Picture::kWidth, Picture::kHeight};
        return p;
    }
    if (!keepAspect) {
        p.w = Picture::kWidth;
        p.h = Picture::kHeight;
        return p;
    }
    // The ratio is rounded to double; the band sizes are worked out in extended precision
    // from it and truncated only at the end.
    const double r = static_cast<double>(width) / static_cast<double>(height);
    // 1.6 is 320 / 200. A wider picture fills the width and is centred vertically: 640 x 160 has r
    // = 4, so h = 80 and y = 60. Others fill the height: 100 x 200 has r = 0.5, so w = 100 and x =
    // 110. The precision shows in the result: 640 x 200 gives an r slightly above 3.2, so where
    // long double is wider than double, q falls just short of 100 and h is 99.
    if (r > 1.6) {
        const long double q = 320.0L / static_cast<long double>(r);
        p.w = Picture::kWidth;
        p.h = static_cast<int>(q);
        p.y = static_cast<int>((200.0L - q) * 0.5L);
    } else {
        const long double w = 200.0L * static_cast<long double>(r);
        p.w = static_cast<int>(w);
        p.h = Picture::kHeight;
        p.x = static_cast<int>((320.0L - w) * 0.5L);
    }
    return p;
}

void DrawPicture(const KitImage& image, Picture& pane, int sizeIndex, bool keepAspect, int offsetX,
                 int offsetY) {
    kit::PreparePane(pane, image.BackgroundColor());
    if (!image.IsValid())
        return;
    const PicturePlacement p =
        PlacePicture(image.Width(), image.Height(), sizeIndex, keepAspect, offsetX, offsetY);
    image.Draw(pane, p.x, p.y, p.w, p.h, p.clipped ? &p.clip : nullptr);
}

} // namespace mosaikon
