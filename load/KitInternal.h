// Helpers shared by the decoders of the image kit.
#pragma once

#include "load/ImageKit.h"

#include <cstddef>
#include <cstdint>

namespace mosaikon::kit {

// Little- and big-endian reads; the caller has checked that the bytes are there.
inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A decoded pixel: blue, green, red, alpha from the lowest byte up.
constexpr std::uint32_t Bgra(int r, int g, int b, int a = 255) {
    return static_cast<std::uint32_t>(b & 255) | (static_cast<std::uint32_t>(g & 255) << 8) |
           (static_cast<std::uint32_t>(r & 255) << 16) |
           (static_cast<std::uint32_t>(a & 255) << 24);
}
// A pixel turned into TColor order, alpha dropped.
constexpr TColor ColorOfPixel(std::uint32_t bgra) {
    return SwapRedBlue(bgra) & 0xFFFFFFu;
}

// Checks the size against the kit's limits and gives out width x height pixels of the
// fill value. Returns false, leaving out without pixels, when the size is refused or the
// memory cannot be had.
bool AllocatePixels(DecodedImage& out, std::int64_t width, std::int64_t height,
                    std::uint32_t fill = Bgra(0, 0, 0));

// A bitmap body without the 14-byte file header, as BMP files and icons carry it: the
// info header at dib[0], the pixel bits at dib[bitsOffset] (0: right after the palette).
// For icons the height covers the picture and the transparency mask, which is applied.
bool DecodeDib(const std::uint8_t* dib, std::size_t size, std::size_t bitsOffset, bool icon,
               DecodedImage& out);

} // namespace mosaikon::kit
