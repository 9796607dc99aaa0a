// Wireless bitmaps (WBMP type 0): one bit per pixel, set bits white.
#include "load/KitInternal.h"

namespace mosaikon {

namespace {

// A multi-byte integer: seven bits a byte, the top bit set on all but the last byte.
bool ReadMultiByte(const std::uint8_t* data, std::size_t size, std::size_t& pos,
                   std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= size)
            return false;
        const std::uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0)
            return true;
    }
    return false;
}

} // namespace

bool DecodeWbmp(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 5 || data[0] != 0 || data[1] != 0)
        return false;
    std::size_t pos = 2;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!ReadMultiByte(data, size, pos, width) || !ReadMultiByte(data, size, pos, height))
        return false;
    if (width == 0 || height == 0)
        return false;
    const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
    if (rowBytes * height > size - pos)
        return false;
    if (!kit::AllocatePixels(out, width, height))
        return false;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + pos + rowBytes * y;
        std::uint32_t* target = out.pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = 0; x < width; ++x)
            target[x] =
                (row[x / 8] >> (7 - x % 8)) & 1u ? kit::Bgra(255, 255, 255) : kit::Bgra(0, 0, 0);
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace mosaikon
