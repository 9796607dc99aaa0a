#include "palette/PicturePane.h"

#include <algorithm>

namespace mosaikon {

QImage ToQImage(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* source = picture.ScanLine(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Same byte order (blue, green, red, fourth); the fourth byte becomes opaque.
        for (int x = 0; x < picture.width; ++x)
            target[x] = source[x] | 0xFF000000u;
    }
    return image;
}

void PicturePane::SetBitmap(const Picture& picture) {
    bitmap_ = picture;
    update();
}

void PicturePane::PrepareBlank() {
    // The bitmap's own memory is whitened when it has the pane's size already (as it has
    // at start), which spares the start a fresh allocation.
    if (bitmap_.width == width() && bitmap_.height == height() &&
        bitmap_.pixels.size() == static_cast<std::size_t>(width()) * height())
        std::fill(bitmap_.pixels.begin(), bitmap_.pixels.end(), 0xFFFFFFu);
    else
        bitmap_ = Picture(width(), height(), 0xFFFFFFu);
    update();
}

} // namespace mosaikon
