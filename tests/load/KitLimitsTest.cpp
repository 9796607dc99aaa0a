// Declared picture sizes beyond the limits are refused before pixel memory is taken; the
// same hand-made files with small sizes decode.
#include "tests/load/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <zlib.h>

namespace mosaikon {
namespace {

using testing::KitData;
using testing::PutLe;
using testing::ReadBytes;
using Bytes = std::vector<std::uint8_t>;

TEST(KitLimits, PictureSizeAllowed) {
    struct Case {
        std::int64_t w, h;
        bool allowed;
    };
    const Case cases[] = {{1, 1, true},
                          {32767, 1, true},
                          {1, 32767, true},
                          {32768, 1, false},
                          {1, 32768, false},
                          {0, 10, false},
                          {10, 0, false},
                          {-1, 10, false},
                          {16384, 8192, true},
                          {16384, 8193, false},
                          {32767, 4096, true},
                          {32767, 4097, false},
                          {100000, 100000, false},
                          {1LL << 40, 1LL << 40, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PictureSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
}

void PutBe(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

void AppendPngChunk(Bytes& png, const char* type, const Bytes& body) {
    Bytes chunk(8 + body.size() + 4);
    PutBe(chunk, 0, static_cast<std::uint32_t>(body.size()), 4);
    std::copy(type, type + 4, chunk.begin() + 4);
    std::copy(body.begin(), body.end(), chunk.begin() + 8);
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(4 + body.size()));
    PutBe(chunk, 8 + body.size(), static_cast<std::uint32_t>(crc), 4);
    png.insert(png.end(), chunk.begin(), chunk.end());
}

// A grey 8-bit PNG of grey level 7; the data covers at most 64 rows of at most 64 pixels.
Bytes MakePng(std::uint32_t w, std::uint32_t h) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr(13, 0);
    PutBe(ihdr, 0, w, 4);
    PutBe(ihdr, 4, h, 4);
    ihdr[8] = 8;
    AppendPngChunk(png, "IHDR", ihdr);
    const std::uint32_t rows = std::min<std::uint32_t>(h, 64);
    const std::uint32_t cols = std::min<std::uint32_t>(w, 64);
    Bytes raw;
    for (std::uint32_t y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), cols, 7);
    }
    Bytes packed(compressBound(raw.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    AppendPngChunk(png, "IDAT", packed);
    AppendPngChunk(png, "IEND", {});
    return png;
}

// A 24-bit BMP whose pixel data covers at most 16 x 16 pixels.
Bytes MakeBmp(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint32_t> px(std::min<std::size_t>(std::size_t{w} * h, 256), 0x00406080);
    Bytes bmp = testing::MakeBmp24(static_cast<int>(std::min<std::uint32_t>(w, 16)),
                                   static_cast<int>(std::min<std::uint32_t>(h, 16)), px);
    PutLe(bmp, 18, w, 4);
    PutLe(bmp, 22, h, 4);
    return bmp;
}

// A GIF of one 2-colour picture; its data codes at most 256 pixels, each as a clear code
// and a literal (3-bit codes that never grow the table).
Bytes MakeGif(std::uint32_t w, std::uint32_t h) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0,   0,   0, 0,    0x80,
                 0,   0,   0,   0,   0,   255, 255, 255, // global colour table
                 ',', 0,   0,   0,   0,   0,   0,   0,   0, 0x00, 2};
    PutLe(gif, 6, w, 2);
    PutLe(gif, 8, h, 2);
    PutLe(gif, 24, w, 2);
    PutLe(gif, 26, h, 2);
    Bytes codes;
    std::uint32_t acc = 0;
    int bits = 0;
    auto put = [&](std::uint32_t code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            codes.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    const std::size_t pixels = std::min<std::size_t>(std::size_t{w} * h, 256);
    for (std::size_t i = 0; i < pixels; ++i) {
        put(4);     // clear
        put(i & 1); // the pixel
    }
    put(5); // end of information
    if (bits > 0)
        codes.push_back(static_cast<std::uint8_t>(acc));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        gif.push_back(static_cast<std::uint8_t>(n));
        gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.push_back(0);
    gif.push_back(';');
    return gif;
}

// The fixture JPEG with the size in its frame header replaced.
Bytes MakeJpeg(std::uint32_t w, std::uint32_t h) {
    Bytes jpg = ReadBytes(KitData("blocks.jpg"));
    for (std::size_t i = 0; i + 9 < jpg.size(); ++i) {
        if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
            PutBe(jpg, i + 5, h, 2);
            PutBe(jpg, i + 7, w, 2);
            break;
        }
    }
    return jpg;
}

// An uncompressed grey TIFF in one strip; the strip holds at most 256 bytes.
Bytes MakeTiff(std::uint32_t w, std::uint32_t h) {
    const std::uint32_t stripBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{w} * h, 256));
    const int entries = 9;
    Bytes tif(8 + 2 + entries * 12 + 4 + stripBytes, 0x55);
    std::fill(tif.begin(), tif.begin() + 8 + 2 + entries * 12 + 4, 0);
    tif[0] = tif[1] = 'I';
    PutLe(tif, 2, 42, 2);
    PutLe(tif, 4, 8, 4);
    PutLe(tif, 8, entries, 2);
    const std::uint32_t dataAt = 8 + 2 + entries * 12 + 4;
    const std::uint32_t fields[entries][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 8},
                                              {259, 3, 1}, {262, 3, 1}, {273, 4, dataAt},
                                              {277, 3, 1}, {278, 4, h}, {279, 4, stripBytes}};
    for (int i = 0; i < entries; ++i) {
        const std::size_t at = 10 + static_cast<std::size_t>(i) * 12;
        PutLe(tif, at, fields[i][0], 2);
        PutLe(tif, at + 2, fields[i][1], 2);
        PutLe(tif, at + 4, 1, 4);
        PutLe(tif, at + 8, fields[i][2], fields[i][1] == 3 ? 2 : 4);
    }
    PutLe(tif, 10 + entries * 12, 0, 4);
    return tif;
}

// A JPEG 2000 fixture with the size in its SIZ marker (and the JP2 header box) replaced.
Bytes MakeJpeg2000(const char* file, std::uint32_t w, std::uint32_t h) {
    Bytes data = ReadBytes(KitData(file));
    for (std::size_t i = 0; i + 16 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0x4F && data[i + 2] == 0xFF && data[i + 3] == 0x51) {
            PutBe(data, i + 8, w, 4);
            PutBe(data, i + 12, h, 4);
            break;
        }
        if (data[i] == 'i' && data[i + 1] == 'h' && data[i + 2] == 'd' && data[i + 3] == 'r') {
            PutBe(data, i + 4, h, 4);
            PutBe(data, i + 8, w, 4);
        }
    }
    return data;
}

// A 24-bit TGA whose data covers at most 16 x 16 pixels.
Bytes MakeTga(std::uint32_t w, std::uint32_t h) {
    Bytes tga(18 + 3 * std::min<std::size_t>(std::size_t{w} * h, 256), 0x33);
    std::fill(tga.begin(), tga.begin() + 18, 0);
    tga[2] = 2;
    PutLe(tga, 12, w, 2);
    PutLe(tga, 14, h, 2);
    tga[16] = 24;
    return tga;
}

// An 8-bit PCX whose run-length data fills every line with one colour.
Bytes MakePcx(std::uint32_t w, std::uint32_t h) {
    Bytes pcx(128, 0);
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    PutLe(pcx, 8, w - 1, 2);
    PutLe(pcx, 10, h - 1, 2);
    pcx[65] = 1;
    PutLe(pcx, 66, (w + 1) & ~1u, 2);
    for (std::uint32_t y = 0; y < std::min<std::uint32_t>(h, 64); ++y) {
        for (std::uint32_t left = (w + 1) & ~1u; left > 0;) {
            const std::uint32_t n = std::min<std::uint32_t>(left, 63);
            pcx.push_back(static_cast<std::uint8_t>(0xC0 | n));
            pcx.push_back(9);
            left -= n;
        }
    }
    return pcx;
}

void AppendMultiByte(Bytes& b, std::uint32_t v) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<std::uint8_t>(v & 0x7F));
        v >>= 7;
    } while (v != 0);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    b.insert(b.end(), groups.begin(), groups.end());
}

Bytes MakeWbmp(std::uint32_t w, std::uint32_t h) {
    Bytes wbmp = {0, 0};
    AppendMultiByte(wbmp, w);
    AppendMultiByte(wbmp, h);
    wbmp.insert(wbmp.end(), std::min<std::size_t>((std::size_t{w} + 7) / 8 * h, 256), 0xA5);
    return wbmp;
}

// An icon holding one 24-bit bitmap body; its directory says 16 x 16.
Bytes MakeIco(std::uint32_t w, std::uint32_t h) {
    Bytes body = MakeBmp(w, h);
    body.erase(body.begin(), body.begin() + 14);
    PutLe(body, 8, h * 2, 4);
    const std::size_t maskBytes = (std::size_t{std::min<std::uint32_t>(w, 16)} + 31) / 32 * 4 *
                                  std::min<std::uint32_t>(h, 16);
    body.insert(body.end(), maskBytes, 0);
    Bytes ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    PutLe(ico, 14, static_cast<std::uint32_t>(body.size()), 4);
    ico.insert(ico.end(), body.begin(), body.end());
    return ico;
}

struct Maker {
    const char* name;
    std::function<Bytes(std::uint32_t, std::uint32_t)> make;
    std::uint32_t hugeW, hugeH; // over the limit, as large as the format can state
};

const Maker kMakers[] = {
    {"PNG", MakePng, 100000, 100000},
    {"BMP", MakeBmp, 100000, 100000},
    {"GIF", MakeGif, 65535, 65535},
    {"JPEG", MakeJpeg, 65535, 65535},
    {"TIFF", MakeTiff, 100000, 100000},
    {"JP2", [](std::uint32_t w, std::uint32_t h) { return MakeJpeg2000("pattern.jp2", w, h); },
     100000, 100000},
    {"J2K", [](std::uint32_t w, std::uint32_t h) { return MakeJpeg2000("pattern.j2k", w, h); },
     100000, 100000},
    {"TGA", MakeTga, 65535, 65535},
    {"PCX", MakePcx, 65535, 65535},
    {"WBMP", MakeWbmp, 100000, 100000},
    {"ICO", MakeIco, 100000, 100000},
};

// Under AddressSanitizer an attempt to allocate the declared pixels would itself fail the
// test; here the load must simply be refused.
TEST(KitLimits, HugeDeclaredSizesAreRefused) {
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        const Bytes huge = m.make(m.hugeW, m.hugeH);
        KitImage image;
        EXPECT_FALSE(image.LoadFromMemory(huge.data(), huge.size(), kFormatNone));
        EXPECT_FALSE(image.IsValid());
        // One side just over the limit is refused as well.
        const Bytes wide = m.make(32768, 1);
        EXPECT_FALSE(image.LoadFromMemory(wide.data(), wide.size(), kFormatNone));
    }
}

// The hand-made files themselves are sound: with a small size they decode.
TEST(KitLimits, SmallVersionsOfTheCraftedFilesDecode) {
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        // The patched fixtures keep their own data, which only fits their own size.
        const bool fixture = std::string(m.name) == "JPEG" || std::string(m.name) == "JP2" ||
                             std::string(m.name) == "J2K";
        const std::uint32_t w = fixture ? (std::string(m.name) == "JPEG" ? 32 : 7) : 12;
        const std::uint32_t h = fixture ? (std::string(m.name) == "JPEG" ? 32 : 5) : 9;
        const Bytes small = m.make(w, h);
        KitImage image;
        ASSERT_TRUE(image.LoadFromMemory(small.data(), small.size(), kFormatNone));
        EXPECT_EQ(image.Width(), static_cast<int>(w));
        EXPECT_EQ(image.Height(), static_cast<int>(h));
    }
}

} // namespace
} // namespace mosaikon
