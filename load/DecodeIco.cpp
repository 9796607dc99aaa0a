// Windows icons and cursors: the largest picture of the file, stored as a bitmap body with
// its transparency mask or as an embedded PNG.
#include "load/KitInternal.h"

#include <algorithm>

namespace mosaikon {

bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    using kit::Le16;
    using kit::Le32;
    if (data == nullptr || size < 6 || Le16(data) != 0)
        return false;
    const unsigned type = Le16(data + 2);
    const std::size_t count = Le16(data + 4);
    if ((type != 1 && type != 2) || count == 0 || size < 6 + count * 16)
        return false;

    // The directory entry with the most pixels, then the most bits per pixel.
    std::size_t best = count;
    std::uint64_t bestArea = 0;
    unsigned bestBits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 6 + i * 16;
        const std::uint64_t w = e[0] == 0 ? 256 : e[0];
        const std::uint64_t h = e[1] == 0 ? 256 : e[1];
        const unsigned bits = type == 1 ? Le16(e + 6) : 0;
        const std::uint64_t length = Le32(e + 8);
        const std::uint64_t offset = Le32(e + 12);
        if (length < 12 || offset < 6 + count * 16 || offset + length > size)
            continue;
        if (best == count || w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    if (best == count)
        return false;
    const std::uint8_t* e = data + 6 + best * 16;
    const std::uint8_t* body = data + Le32(e + 12);
    const std::size_t length = Le32(e + 8);
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 8 && std::equal(kPngSignature, kPngSignature + 8, body))
        return DecodePng(body, length, out);
    return kit::DecodeDib(body, length, 0, true, out);
}

} // namespace mosaikon
