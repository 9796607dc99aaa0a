/*
 * Turns a picture into the bytes of an uncompressed 32-bit bitmap and writes them as one file.
 * EncodeBmp checks the sizes, then fills a zeroed buffer through the little-endian helpers; an
 * empty result means refusal. SaveBmpFile relies on that and leaves the disk alone in such a case.
 */
#include "formats/BmpFile.h"

#include "files/FileWrite.h"

#include <cstdint>
#include <limits>

namespace mosaikon {

namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Nothing checks that at +
// 1 lies inside out.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFFu);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFFu);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFFu);
    Put16(out, at + 2, v >> 16);
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    const auto width = static_cast<std::uint64_t>(picture.width);
    const auto height = static_cast<std::uint64_t>(picture.height);
    // The loops below read full rows for the whole height, so a buffer of another size has to stop
    // here.
    if (picture.pixels.size() != width * height)
        return {};
    const std::uint64_t imageSize = width * height * 4;
    const std::uint64_t fileSize = kBmpHeaderSize + imageSize;
    // The total is made in 64 bits and compared before the narrowing casts, which would cut it
    // silently.
    if (fileSize > std::numeric_limits<std::uint32_t>::max() ||
        height > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return {};

    std::vector<std::uint8_t> out(static_cast<std::size_t>(fileSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(fileSize));
    Put32(out, 10, kBmpHeaderSize);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(width));
    Put32(out, 22, static_cast<std::uint32_t>(height)); // positive: bottom row first
    Put16(out, 26, 1);
    Put16(out, 28, 32);
    Put32(out, 34, static_cast<std::uint32_t>(imageSize));
    // Compression, resolutions and colour counts stay 0.

    std::size_t at = kBmpHeaderSize;
    // Four bytes a pixel make each row a multiple of four long, as the format asks, so no padding
    // is needed and at simply runs on.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::uint32_t* line = picture.ScanLine(y);
        for (int x = 0; x < picture.width; ++x, at += 4) {
            const std::uint32_t v = line[x];
            out[at] = static_cast<std::uint8_t>(v & 0xFFu);             // blue
            out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFFu);  // green
            out[at + 2] = static_cast<std::uint8_t>((v >> 16) & 0xFFu); // red
            // the fourth byte stays 0
        }
    }
    return out;
}

bool SaveBmpFile(const std::string& path, const Picture& picture) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    if (bytes.empty())
        return false;
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

} // namespace mosaikon
