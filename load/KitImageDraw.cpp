// The decoded picture held and drawn: the parts of the image kit that need no decoder, so that
// a build whose pictures are decoded elsewhere (the page in the browser) draws them the same.
#include "load/ImageKit.h"

#include "load/KitInternal.h"

#include <algorithm>
#include <utility>

namespace mosaikon {

// The sides are tested first, so the product is formed only from two positive sides within
// kMaxPictureSide.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// Takes the picture over only when it has exactly width x height pixels: Draw steps through the
// rows by width and has no check of its own. On false the picture held before stays as it was.
bool KitImage::Assign(DecodedImage image) {
    if (!PictureSizeAllowed(image.width, image.height) ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    image_ = std::move(image);
    return true;
}

void KitImage::Draw(Picture& target, int x, int y, int w, int h, const Rect* clip) const {
    if (!IsValid())
        return;
    const kit::ScaledDraw draw(image_.width, image_.height, target, x, y, w, h, clip);
    for (int ty = draw.Top(); ty < draw.Bottom(); ++ty)
        draw.DrawRow(target, ty,
                     image_.pixels.data() +
                         static_cast<std::size_t>(draw.SourceRow(ty)) * image_.width);
}

namespace kit {

ScaledDraw::ScaledDraw(int width, int height, const Picture& target, int x, int y, int w, int h,
                       const KitImage::Rect* clip) {
    // Each early return leaves top_ and bottom_ at 0, so the row loop in KitImage::Draw does not
    // run.
    if (width <= 0 || height <= 0 || target.width <= 0 || target.height <= 0)
        return;
    // A negative size stands for the picture's own. The 64-bit type keeps x + drawW and the
    // products below from overflowing.
    const std::int64_t drawW = w < 0 ? width : w;
    const std::int64_t drawH = h < 0 ? height : h;
    if (drawW == 0 || drawH == 0)
        return;

    // The destination rectangle, cut to the target and the clipping rectangle.
    std::int64_t left = std::max<std::int64_t>(x, 0);
    std::int64_t top = std::max<std::int64_t>(y, 0);
    std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + drawW, target.width);
    std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + drawH, target.height);
    if (clip != nullptr) {
        left = std::max<std::int64_t>(left, clip->left);
        top = std::max<std::int64_t>(top, clip->top);
        right = std::min<std::int64_t>(right, clip->right);
        bottom = std::min<std::int64_t>(bottom, clip->bottom);
    }
    if (left >= right || top >= bottom)
        return;

    // Nearest neighbour: the source pixel whose span holds the start of the target pixel.
    sourceRows_.resize(static_cast<std::size_t>(bottom - top));
    // ty - y runs from 0 to at most drawH - 1, so the source row stays below height. A picture 100
    // high drawn 200 high at y = -10 starts at target row 0 with source row 10 * 100 / 200 = 5.
    for (std::int64_t ty = top; ty < bottom; ++ty)
        sourceRows_[static_cast<std::size_t>(ty - top)] =
            static_cast<int>((ty - y) * height / drawH);
    sourceColumns_.resize(static_cast<std::size_t>(right - left));
    for (std::int64_t tx = left; tx < right; ++tx)
        sourceColumns_[static_cast<std::size_t>(tx - left)] =
            static_cast<int>((tx - x) * width / drawW);
    left_ = static_cast<int>(left);
    top_ = static_cast<int>(top);
    bottom_ = static_cast<int>(bottom);
}

// dst starts at column left_, so i counts both the target pixels and sourceColumns_. The caller
// passes the row that SourceRow(ty) names.
void ScaledDraw::DrawRow(Picture& target, int ty, const std::uint32_t* sourceRow) const {
    std::uint32_t* dst = target.ScanLine(ty) + left_;
    const std::size_t n = sourceColumns_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = sourceRow[sourceColumns_[i]];
        const std::uint32_t alpha = p >> 24;
        if (alpha == 0)
            continue;
        if (alpha == 255) {
            dst[i] = p & 0xFFFFFFu;
            continue;
        }
        const std::uint32_t q = dst[i];
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t s = (p >> shift) & 255u;
            const std::uint32_t d = (q >> shift) & 255u;
            // Adding 127 rounds to the nearest value: s = 200 over d = 0 with alpha 1 gives 327 /
            // 255 = 1, where plain division would give 0. The result is at most 255 and cannot
            // spill into the next channel.
            mixed |= ((s * alpha + d * (255u - alpha) + 127u) / 255u) << shift;
        }
        dst[i] = mixed;
    }
}

} // namespace kit

} // namespace mosaikon
