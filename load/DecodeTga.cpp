// Truevision TGA: colour-mapped, true-colour and grey pictures, plain or run-length coded.
#include "load/KitInternal.h"

#include <new>

#include <algorithm>

namespace mosaikon {

namespace {

using kit::Bgra;
using kit::Le16;

// Widens five bits to eight, rounding to nearest: 0 gives 0, 16 gives 4095 / 31 = 132 and 31 gives
// 255, so full intensity stays full.
int Scale5(unsigned v) {
    return static_cast<int>((v * 255u + 15u) / 31u);
}

// A pixel of the given depth: colour-mapped, true-colour or grey.
struct PixelReader {
    int type = 0; // 1 colour-mapped, 2 true-colour, 3 grey
    // Bytes one pixel takes in the file; for a colour-mapped picture, the width of the index, not
    // of the map's entries.
    int bytes = 0;
    // Read ignores this for colour-mapped pixels, whose alpha was settled when the map was
    // converted.
    bool useAlpha = false;
    int mapFirst = 0;
    std::vector<std::uint32_t> map;

    std::uint32_t Read(const std::uint8_t* p) const {
        switch (type) {
        case 1: {
            // Stored indices count from mapFirst: with mapFirst 8, a stored 10 picks map[2].
            // Indices outside the map give black instead of reading out of bounds.
            const int index = (bytes == 2 ? Le16(p) : p[0]) - mapFirst;
            return index >= 0 && index < static_cast<int>(map.size())
                       ? map[static_cast<std::size_t>(index)]
                       : Bgra(0, 0, 0);
        }
        case 3:
            return Bgra(p[0], p[0], p[0], bytes == 2 && useAlpha ? p[1] : 255);
        default:
            return TrueColor(p, bytes, useAlpha);
        }
    }
    // Static because it also converts the colour map's entries, whose width and alpha rule can
    // differ from the pixels'.
    static std::uint32_t TrueColor(const std::uint8_t* p, int bytes, bool alpha) {
        if (bytes == 2) {
            const unsigned v = Le16(p);
            // Red sits in the highest of the three five-bit groups, so 0x7C00 is pure red. The top
            // bit is alpha, all or nothing.
            return Bgra(Scale5((v >> 10) & 31), Scale5((v >> 5) & 31), Scale5(v & 31),
                        alpha ? ((v & 0x8000u) ? 255 : 0) : 255);
        }
        return Bgra(p[2], p[1], p[0], bytes == 4 && alpha ? p[3] : 255);
    }
};

// A failure inside the run-length data comes after the allocation, so out may then hold a partly
// filled picture.
bool DecodeTgaUnguarded(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 18)
        return false;
    const std::size_t idLength = data[0];
    const int mapType = data[1];
    const int imageType = data[2];
    const int mapFirst = Le16(data + 3);
    const std::size_t mapLength = Le16(data + 5);
    const int mapEntryBits = data[7];
    const std::int64_t width = Le16(data + 12);
    const std::int64_t height = Le16(data + 14);
    const int depth = data[16];
    const int descriptor = data[17];
    // Run-length types are the plain ones plus 8: 10 becomes 2, true-colour. Results other than 1
    // to 3 are refused by the switch below.
    const bool rle = imageType >= 9;
    const int baseType = rle ? imageType - 8 : imageType;

    if (mapType > 1 || (descriptor & 0xC0) != 0 || width == 0 || height == 0)
        return false;
    PixelReader reader;
    reader.type = baseType;
    const int alphaBits = descriptor & 15;
    switch (baseType) {
    case 1:
        if (mapType != 1 || (depth != 8 && depth != 16) || mapLength == 0 ||
            (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32))
            return false;
        break;
    case 2:
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
            return false;
        break;
    case 3:
        if (depth != 8 && depth != 16)
            return false;
        break;
    default:
        return false;
    }
    // Rounds up, so 15-bit pixels take two bytes like 16-bit ones.
    reader.bytes = (depth + 7) / 8;
    reader.useAlpha = alphaBits > 0 && (depth == 32 || depth == 16);

    std::size_t pos = 18 + idLength;
    if (mapType == 1) {
        const std::size_t entryBytes = static_cast<std::size_t>((mapEntryBits + 7) / 8);
        // The min keeps the subtraction from wrapping when the id field reaches past the end: size
        // 20 with pos 28 leaves 0 bytes.
        if (entryBytes == 0 || mapLength * entryBytes > size - std::min(size, pos))
            return false;
        // Other types may carry a map too; it is only skipped, so that pos reaches the pixels.
        if (baseType == 1) {
            reader.mapFirst = mapFirst;
            reader.map.resize(mapLength);
            for (std::size_t i = 0; i < mapLength; ++i)
                reader.map[i] = PixelReader::TrueColor(data + pos + i * entryBytes,
                                                       static_cast<int>(entryBytes), alphaBits > 0);
        }
        pos += mapLength * entryBytes;
    }
    // Without a map nothing has checked the id length yet, and the subtractions of pos from size
    // below rely on this.
    if (pos > size)
        return false;
    const std::size_t pixelCount = static_cast<std::size_t>(width * height);
    const std::size_t bytes = static_cast<std::size_t>(reader.bytes);
    // Checked once for all plain pixels, which the loop then reads unchecked. Run-length data has
    // no size known beforehand, so each packet is checked.
    if (!rle && pixelCount * bytes > size - pos)
        return false;
    if (!kit::AllocatePixels(out, width, height))
        return false;

    // Pixels in file order; placed by the origin bits of the descriptor afterwards.
    std::size_t done = 0;
    while (done < pixelCount) {
        if (!rle) {
            out.pixels[done++] = reader.Read(data + pos);
            pos += bytes;
            continue;
        }
        if (pos >= size)
            return false;
        const unsigned header = data[pos++];
        // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels. Packets may run across row ends; the last is cut to the
        // pixels still missing, so nothing is written past the picture.
        const std::size_t count = std::min<std::size_t>((header & 0x7Fu) + 1, pixelCount - done);
        if (header & 0x80u) {
            if (bytes > size - pos)
                return false;
            const std::uint32_t pixel = reader.Read(data + pos);
            pos += bytes;
            std::fill_n(out.pixels.begin() + static_cast<std::ptrdiff_t>(done), count, pixel);
        } else {
            if (count * bytes > size - pos)
                return false;
            for (std::size_t i = 0; i < count; ++i, pos += bytes)
                out.pixels[done + i] = reader.Read(data + pos);
        }
        done += count;
    }

    // A declared alpha channel that is empty everywhere means an opaque picture.
    if (reader.useAlpha && std::none_of(out.pixels.begin(), out.pixels.end(),
                                        [](std::uint32_t p) { return (p >> 24) != 0; })) {
        for (std::uint32_t& p : out.pixels)
            p |= 0xFF000000u;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    if ((descriptor & 0x20) == 0) { // rows stored bottom-up
        // Swaps rows from both ends inwards; with height 5, rows 0 and 4, then 1 and 3, while row
        // 2 stays.
        for (std::size_t y = 0; y < static_cast<std::size_t>(height) / 2; ++y)
            std::swap_ranges(out.pixels.begin() + static_cast<std::ptrdiff_t>(y * w),
                             out.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * w),
                             out.pixels.begin() +
                                 static_cast<std::ptrdiff_t>((height - 1 - y) * w));
    }
    if (descriptor & 0x10) { // columns stored right to left
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
            std::reverse(out.pixels.begin() + static_cast<std::ptrdiff_t>(y * w),
                         out.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    // Resizing the colour map, for one, can throw; the caller then sees an ordinary failure and
    // can try the next format.
    try {
        return DecodeTgaUnguarded(data, size, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace mosaikon
