// ZSoft PCX: 1-bit, planar 16-colour, 2-, 4- and 8-bit paletted, 24-bit and 32-bit pictures,
// run-length coded or plain.
#include "load/KitInternal.h"

#include <new>

#include <algorithm>
#include <array>

namespace mosaikon {

namespace {

bool DecodePcxUnguarded(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    using kit::Bgra;
    using kit::Le16;
    constexpr std::size_t kHeader = 128;
    if (data == nullptr || size <= kHeader || data[0] != 0x0A)
        return false;
    const int version = data[1];
    const int encoding = data[2];
    const int bits = data[3];
    const int planes = data[65];
    const std::size_t bytesPerLine = Le16(data + 66);
    const int xMin = Le16(data + 4);
    const int yMin = Le16(data + 6);
    const int xMax = Le16(data + 8);
    const int yMax = Le16(data + 10);
    if (version > 5 || version == 1 || encoding > 1 || xMax < xMin || yMax < yMin)
        return false;
    const bool paletted = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
                          (bits == 1 && planes >= 2 && planes <= 4);
    const bool trueColor = bits == 8 && (planes == 3 || planes == 4);
    if (!paletted && !trueColor)
        return false;
    const std::int64_t width = std::int64_t{xMax} - xMin + 1;
    const std::int64_t height = std::int64_t{yMax} - yMin + 1;
    if (static_cast<std::uint64_t>(bytesPerLine) * 8 < static_cast<std::uint64_t>(width) * bits)
        return false;

    // The palette: 256 entries after a 12 at the end of 8-bit files, otherwise the 16 in
    // the header. One-bit pictures of one plane are black and white.
    std::array<std::uint32_t, 256> palette{};
    palette.fill(Bgra(0, 0, 0));
    const bool endPalette = size >= kHeader + 769 && data[size - 769] == 0x0C;
    if (bits == 8 && planes == 1) {
        if (endPalette) {
            const std::uint8_t* p = data + size - 768;
            for (std::size_t i = 0; i < 256; ++i)
                palette[i] = Bgra(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
        } else {
            for (int i = 0; i < 256; ++i)
                palette[static_cast<std::size_t>(i)] = Bgra(i, i, i);
        }
    } else if (bits == 1 && planes == 1) {
        palette[1] = Bgra(255, 255, 255);
    } else {
        for (std::size_t i = 0; i < 16; ++i)
            palette[i] = Bgra(data[16 + i * 3], data[17 + i * 3], data[18 + i * 3]);
    }

    if (!kit::AllocatePixels(out, width, height))
        return false;
    const std::size_t lineBytes = bytesPerLine * static_cast<std::size_t>(planes);
    std::vector<std::uint8_t> line(lineBytes);
    std::size_t pos = kHeader;
    std::size_t runLeft = 0; // a run may go on into the next line
    std::uint8_t runValue = 0;
    bool anyAlpha = false;
    for (std::int64_t y = 0; y < height; ++y) {
        std::size_t i = 0;
        while (i < lineBytes) {
            if (runLeft == 0) {
                if (pos >= size)
                    return false;
                const std::uint8_t b = data[pos++];
                if (encoding == 1 && (b & 0xC0) == 0xC0) {
                    if (pos >= size)
                        return false;
                    runLeft = b & 0x3Fu; // an empty run produces nothing
                    runValue = data[pos++];
                    continue;
                }
                runLeft = 1;
                runValue = b;
            }
            line[i++] = runValue;
            --runLeft;
        }
        std::uint32_t* target =
            out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t ux = static_cast<std::size_t>(x);
            if (trueColor) {
                const int a = planes == 4 ? line[3 * bytesPerLine + ux] : 255;
                anyAlpha = anyAlpha || a != 0;
                target[x] = Bgra(line[ux], line[bytesPerLine + ux], line[2 * bytesPerLine + ux], a);
            } else if (planes == 1) {
                const std::size_t bit = ux * static_cast<std::size_t>(bits);
                const unsigned index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                target[x] = palette[index];
            } else {
                unsigned index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((line[static_cast<std::size_t>(p) * bytesPerLine + ux / 8] >>
                               (7 - ux % 8)) &
                              1u)
                             << p;
                target[x] = palette[index];
            }
        }
    }
    // A colour file of version 5 keeps its palette after the pixels. When the data ends
    // before it, the pixels took the grey ramp instead of their colours.
    constexpr int kGreyPalette = 2; // the header's palette kind
    if (bits == 8 && planes == 1 && version == 5 && !endPalette && data[68] != kGreyPalette &&
        (pos == size || (data[pos] == 0x0C && size - pos < 769)))
        kit::NoteFilledIn();
    // A fourth plane that is empty everywhere is not an alpha channel.
    if (trueColor && planes == 4 && !anyAlpha) {
        for (std::uint32_t& p : out.pixels)
            p |= 0xFF000000u;
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace

bool DecodePcx(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    // Turns running out of memory, for the line buffer for example, into an ordinary failure, so
    // that callers only have the return value to check for it.
    try {
        return DecodePcxUnguarded(data, size, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace mosaikon
