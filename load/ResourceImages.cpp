/*
 * Reads a compiled-in PNG through the image kit and hands it on as a Qt image or icon.
 * ResourceIcon builds on ResourceImage, and a failure shows as a null image or an empty icon.
 */
#include "load/ResourceImages.h"

#include "load/ImageKit.h"

#include <QFile>
#include <QPixmap>

#include <cstring>

namespace mosaikon {

QImage ResourceImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    DecodedImage decoded;
    if (!DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()), decoded))
        return {};
    // The kit's pixels are straight alpha with blue in the lowest byte, as ARGB32 holds them.
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    // Copied row by row because QImage decides the spacing of its scan lines itself, while the
    // decoded rows follow each other without gaps.
    for (int y = 0; y < decoded.height; ++y)
        std::memcpy(image.scanLine(y),
                    decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.width,
                    static_cast<std::size_t>(decoded.width) * sizeof(std::uint32_t));
    return image;
}

QIcon ResourceIcon(const QString& path) {
    const QImage image = ResourceImage(path);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace mosaikon
