// Windows and OS/2 bitmaps: palettes of 1, 2, 4 and 8 bits, RLE4 and RLE8, 16, 24 and 32 bits
// with or without bit fields, bottom-up and top-down rows.
#include "load/KitInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

namespace mosaikon {

namespace {

using kit::Bgra;
using kit::Le16;
using kit::Le32;

// Turns a device-independent bitmap, taken from a BMP file or an icon body, into 32-bit pixels
// with alpha in the top byte. DecodeBmp strips the 14-byte file header and calls kit::DecodeDib,
// which also serves icons and turns a failed allocation into a refusal. DecodeDibUnguarded reads
// the header into a Layout, checks it, and sends the pixel data to the uncompressed or the
// run-length path. The helpers rely on those checks and test little themselves, so a Layout has to
// be complete before any of them is called.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0; // largest value of the channel, 0 when the mask is empty

    // The shift drops the zero bits below the mask, so max is the channel's full value: 0x03E0
    // gives shift 5 and max 31.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Scales with rounding to nearest: with max 31 a value of 16 gives (16 * 255 + 15) / 31 = 132,
    // and 31 gives 255. The 64-bit arithmetic matters because a mask may span all 32 bits, where
    // the product would overflow. An empty mask returns absent, which also avoids dividing by
    // zero.
    int Get(std::uint32_t pixel, int absent) const {
        if (max == 0)
            return absent;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<int>((std::min(v, max) * 255 + max / 2) / max);
    }
};

// Filled in by DecodeDibUnguarded and read-only for the helpers. They count on width and height
// having passed kit::SizeAllowed, so height is positive even for a top-down file.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0; // rows of the picture (icons: without the mask)
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kBiRgb;
    Channel red, green, blue, alpha;
    bool useAlpha = false;
    std::vector<std::uint32_t> palette;
};

// Bytes per row, rounded up to a multiple of four: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 words, so 12 bytes.
std::uint64_t RowStride(std::int64_t width, int bpp) {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
}

// Makes no range check: x and row must lie inside the picture. With 10 rows bottom-up, file row 0
// lands on y = 9.
std::uint32_t& PixelAt(DecodedImage& out, const Layout& lay, std::int64_t x, std::int64_t row) {
    // row counts in file order; bottom-up files start with the lowest row.
    const std::int64_t y = lay.topDown ? row : lay.height - 1 - row;
    return out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(lay.width) +
                      static_cast<std::size_t>(x)];
}

// A file may declare fewer colours than its indices can reach, so an index past the palette gives
// black instead of a read out of bounds.
std::uint32_t PaletteColor(const Layout& lay, unsigned index) {
    return index < lay.palette.size() ? lay.palette[index] : Bgra(0, 0, 0);
}

// True when the rows are all there; the last one may come without its padding.
bool UncompressedFits(std::size_t available, const Layout& lay) {
    const std::uint64_t stride = RowStride(lay.width, lay.bpp);
    // For 3 pixels of 24 bits and two rows the stride is 12 but the last row needs just 9 bytes,
    // so 21 bytes are enough.
    const std::uint64_t lastRow =
        (static_cast<std::uint64_t>(lay.width) * static_cast<std::uint64_t>(lay.bpp) + 7) / 8;
    return stride * static_cast<std::uint64_t>(lay.height - 1) + lastRow <= available;
}

bool DecodeUncompressed(const std::uint8_t* bits, std::size_t available, const Layout& lay,
                        DecodedImage& out) {
    if (!UncompressedFits(available, lay))
        return false;
    const std::uint64_t stride = RowStride(lay.width, lay.bpp);
    for (std::int64_t row = 0; row < lay.height; ++row) {
        const std::uint8_t* p =
            bits + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row);
        for (std::int64_t x = 0; x < lay.width; ++x) {
            std::uint32_t color = 0;
            switch (lay.bpp) {
            case 1:
            case 2:
            case 4:
            case 8: {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with shift 8 - 4 - 4 = 0, the low half; x = 2 gets shift 4, the
                // high half.
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * lay.bpp;
                const unsigned byte = p[bit / 8];
                const unsigned shift = 8 - lay.bpp - static_cast<unsigned>(bit % 8);
                color = PaletteColor(lay, (byte >> shift) & ((1u << lay.bpp) - 1));
                break;
            }
            case 16:
            case 32: {
                const std::uint32_t v = lay.bpp == 16 ? Le16(p + x * 2) : Le32(p + x * 4);
                // Alpha counts only when useAlpha is set; otherwise the pixel is opaque whatever
                // its spare bits hold.
                color = Bgra(lay.red.Get(v, 0), lay.green.Get(v, 0), lay.blue.Get(v, 0),
                             lay.useAlpha ? lay.alpha.Get(v, 255) : 255);
                break;
            }
            case 24:
                // The file stores blue, green, red, so the bytes are handed over in reverse.
                color = Bgra(p[x * 3 + 2], p[x * 3 + 1], p[x * 3]);
                break;
            default:
                return false;
            }
            PixelAt(out, lay, x, row) = color;
        }
    }
    return true;
}

// Run-length coded rows. Pixels the codes skip stay fully transparent. The data may end
// early; what was decoded by then stands, and the picture is noted as filled in.
bool DecodeRle(const std::uint8_t* bits, std::size_t available, const Layout& lay,
               DecodedImage& out) {
    std::fill(out.pixels.begin(), out.pixels.end(), Bgra(0, 0, 0, 0));
    const bool four = lay.compression == kBiRle4;
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::size_t pos = 0;
    auto put = [&](unsigned index) {
        if (x < lay.width && row < lay.height)
            PixelAt(out, lay, x, row) = PaletteColor(lay, index);
        ++x;
    };
    bool finished = false; // the codes ended the picture, or passed its last row
    while (pos + 2 <= available && row < lay.height) {
        const unsigned count = bits[pos];
        const unsigned value = bits[pos + 1];
        pos += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < lay.width; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            finished = true;
            break;
        } else if (value == 2) { // move right and up
            if (pos + 2 > available)
                break;
            x += bits[pos];
            row += bits[pos + 1];
            pos += 2;
        } else { // a literal run, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (bytes > available - pos)
                break;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned byte = bits[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
            }
            pos += std::min(padded, available - pos);
        }
    }
    if (!finished && row < lay.height)
        kit::NoteFilledIn();
    return true;
}

// Icons: the AND mask after the colour bits makes its set pixels transparent.
void ApplyIconMask(const std::uint8_t* mask, std::size_t available, const Layout& lay,
                   DecodedImage& out) {
    // The mask has one bit per pixel with its own row padding: 48 pixels take 8 bytes, not 6. If
    // it is cut short the whole mask is ignored and the picture stays as decoded.
    const std::uint64_t stride = RowStride(lay.width, 1);
    if (stride * static_cast<std::uint64_t>(lay.height) > available)
        return;
    for (std::int64_t row = 0; row < lay.height; ++row) {
        const std::uint8_t* p = mask + static_cast<std::size_t>(stride * row);
        for (std::int64_t x = 0; x < lay.width; ++x) {
            // Clears the alpha byte and keeps the colour.
            if ((p[x / 8] >> (7 - x % 8)) & 1)
                PixelAt(out, lay, x, row) &= 0xFFFFFFu;
        }
    }
}

bool AnyAlpha(const DecodedImage& out) {
    return std::any_of(out.pixels.begin(), out.pixels.end(),
                       [](std::uint32_t p) { return (p >> 24) != 0; });
}

bool DecodeDibUnguarded(const std::uint8_t* dib, std::size_t size, std::size_t bitsOffset,
                        bool icon, DecodedImage& out) {
    if (dib == nullptr)
        return false;
    // The fixed fields read below lie within the declared header length, so this test covers them.
    // Masks that follow a 40-byte header are tested separately.
    if (size < 12 || Le32(dib) > size) {
        kit::NoteTruncated(); // the header is cut short
        return false;
    }
    const std::uint32_t headerSize = Le32(dib);
    Layout lay;
    std::int64_t rawHeight = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t entrySize = 4;
    bool os2v2 = false;
    if (headerSize == 12) { // OS/2 version 1
        lay.width = Le16(dib + 4);
        rawHeight = Le16(dib + 6);
        if (Le16(dib + 8) != 1)
            return false;
        lay.bpp = Le16(dib + 10);
        // Palette entries of this header are three bytes, without the fourth filler byte of the
        // later ones.
        entrySize = 3;
    } else if (headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
               headerSize == 64 || headerSize == 108 || headerSize == 124) {
        os2v2 = headerSize == 16 || headerSize == 64;
        lay.width = static_cast<std::int32_t>(Le32(dib + 4));
        rawHeight = static_cast<std::int32_t>(Le32(dib + 8));
        if (Le16(dib + 12) != 1)
            return false;
        lay.bpp = Le16(dib + 14);
        if (headerSize >= 40) {
            lay.compression = Le32(dib + 16);
            colorsUsed = Le32(dib + 32);
        }
    } else {
        return false;
    }
    // An icon's header counts the mask rows as well: a 32 x 32 icon declares a height of 64.
    if (icon)
        rawHeight /= 2;
    // A negative height marks a top-down file. The value is held in 64 bits, so even the smallest
    // 32-bit height can be negated.
    lay.topDown = rawHeight < 0;
    lay.height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (!kit::SizeAllowed(lay.width, lay.height))
        return false;
    if (os2v2 && lay.compression != kBiRgb && lay.compression != kBiRle8 &&
        lay.compression != kBiRle4)
        return false; // Huffman 1D and RLE24 are not supported
    // Fixes which bit depths go with each compression, so the pixel loops meet no depth they
    // cannot read. A change here must be matched in DecodeUncompressed.
    switch (lay.compression) {
    case kBiRgb:
        if (lay.bpp != 1 && lay.bpp != 2 && lay.bpp != 4 && lay.bpp != 8 && lay.bpp != 16 &&
            lay.bpp != 24 && lay.bpp != 32)
            return false;
        break;
    case kBiRle8:
        if (lay.bpp != 8 || lay.topDown)
            return false;
        break;
    case kBiRle4:
        if (lay.bpp != 4 || lay.topDown)
            return false;
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        if (lay.bpp != 16 && lay.bpp != 32)
            return false;
        break;
    default:
        return false;
    }

    // Bit fields sit in the header from 52 bytes on (alpha from 56), otherwise right after it.
    std::size_t paletteStart = headerSize;
    if (lay.compression == kBiBitfields || lay.compression == kBiAlphaBitfields) {
        const std::size_t maskCount = lay.compression == kBiAlphaBitfields ? 4 : 3;
        // A 40-byte header has its masks behind it, so the palette starts 12 or 16 bytes later. A
        // longer header must contain them: 52 bytes hold three masks but not the fourth.
        if (headerSize == 40) {
            if (size < 40 + maskCount * 4) {
                kit::NoteTruncated();
                return false;
            }
            paletteStart += maskCount * 4;
        } else if (headerSize < 40 + maskCount * 4) {
            return false;
        }
        // Offset 40 is right in both cases, since the masks inside a longer header begin where a
        // 40-byte header ends.
        const std::uint8_t* masks = dib + 40;
        lay.red = Channel(Le32(masks));
        lay.green = Channel(Le32(masks + 4));
        lay.blue = Channel(Le32(masks + 8));
        if (maskCount == 4 || headerSize >= 56)
            lay.alpha = Channel(Le32(masks + 12));
        lay.useAlpha = lay.alpha.max != 0;
    } else if (lay.bpp == 16) {
        // The default layout for 16 bits is five bits per channel with the top bit unused.
        lay.red = Channel(0x7C00);
        lay.green = Channel(0x03E0);
        lay.blue = Channel(0x001F);
    } else if (lay.bpp == 32) {
        lay.red = Channel(0xFF0000);
        lay.green = Channel(0xFF00);
        lay.blue = Channel(0xFF);
        if (icon) { // icons keep their alpha in the fourth byte
            lay.alpha = Channel(0xFF000000u);
            lay.useAlpha = true;
        }
    }

    // The palette: as many entries as declared, at most what the bit depth can index, and
    // no more than the bytes before the pixel bits hold.
    std::uint64_t declared = colorsUsed;
    if (lay.bpp <= 8 && declared == 0)
        declared = 1u << lay.bpp;
    // Uses the declared count, not the capped one, because the pixel bits follow all the entries
    // the file claims to have. This holds above 8 bits too, where the palette is skipped but not
    // read.
    const std::uint64_t paletteEnd = paletteStart + declared * entrySize;
    if (lay.bpp <= 8) {
        // Example: at 8 bits with a 40-byte header and pixel bits at 104, (104 - 40) / 4 = 16
        // entries are read even if 256 are declared. Raising the limit to at least paletteStart
        // keeps the unsigned subtraction from wrapping.
        std::uint64_t entries = std::min<std::uint64_t>(declared, 1u << lay.bpp);
        std::uint64_t limit = size;
        if (bitsOffset != 0)
            limit =
                std::min<std::uint64_t>(limit, std::max<std::uint64_t>(bitsOffset, paletteStart));
        entries = std::min<std::uint64_t>(entries, (limit - paletteStart) / entrySize);
        lay.palette.resize(static_cast<std::size_t>(entries));
        for (std::size_t i = 0; i < lay.palette.size(); ++i) {
            const std::uint8_t* e = dib + paletteStart + i * entrySize;
            lay.palette[i] = Bgra(e[2], e[1], e[0]);
        }
    }
    // An offset of 0 means none is known, and the bits are then taken to follow the palette
    // directly.
    std::uint64_t bitsStart = bitsOffset != 0 ? bitsOffset : paletteEnd;
    if (bitsStart >= size) {
        kit::NoteTruncated();
        return false;
    }

    const std::uint8_t* bits = dib + bitsStart;
    const std::size_t available = size - static_cast<std::size_t>(bitsStart);
    const bool rle = lay.compression == kBiRle8 || lay.compression == kBiRle4;
    // Run-length data is exempt, as its length says nothing about the picture size and it may end
    // early.
    if (!rle && !UncompressedFits(available, lay)) {
        kit::NoteTruncated(); // refused before any pixel memory is taken
        return false;
    }
    if (!kit::AllocatePixels(out, lay.width, lay.height))
        return false;
    const bool ok =
        rle ? DecodeRle(bits, available, lay, out) : DecodeUncompressed(bits, available, lay, out);
    if (!ok)
        return false;
    // Writers that declare an alpha channel but leave it empty mean an opaque picture.
    const bool emptyAlpha = lay.useAlpha && !AnyAlpha(out);
    // Must run before the icon mask is applied, which clears alpha in pixels that are opaque by
    // then.
    if (emptyAlpha) {
        for (std::uint32_t& p : out.pixels)
            p |= 0xFF000000u;
    }
    // Icons without a usable alpha channel take their transparency from the mask.
    if (icon && (!lay.useAlpha || emptyAlpha)) {
        const std::uint64_t maskStart =
            bitsStart + RowStride(lay.width, lay.bpp) * static_cast<std::uint64_t>(lay.height);
        if (maskStart < size)
            ApplyIconMask(dib + maskStart, size - static_cast<std::size_t>(maskStart), lay, out);
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace

namespace kit {

bool DecodeDib(const std::uint8_t* dib, std::size_t size, std::size_t bitsOffset, bool icon,
               DecodedImage& out) {
    try {
        return DecodeDibUnguarded(dib, size, bitsOffset, icon, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace kit

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 2 || data[0] != 'B' || data[1] != 'M')
        return false;
    if (size < 14 + 12) {
        kit::NoteTruncated();
        return false;
    }
    // The offset of the pixel bits counts from the start of the file.
    const std::uint32_t offBits = Le32(data + 10);
    // Rebased to the bitmap header: the common value 54 becomes 40. An offset inside the file
    // header or beyond the data counts as unknown and is passed as 0.
    const std::size_t bitsOffset = offBits > 14 && offBits < size ? offBits - 14 : 0;
    return kit::DecodeDib(data + 14, size - 14, bitsOffset, false, out);
}

} // namespace mosaikon
