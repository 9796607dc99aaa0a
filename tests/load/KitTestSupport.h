// Helpers of the image-kit tests: reading fixture files and building small pictures.
#pragma once

#include "load/ImageKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace mosaikon::testing {

// Turns fixture names into paths below folders fixed at compile time, reads whole files into byte
// vectors, and builds pictures and bitmaps from pixels packed as 0xAARRGGBB. PutLe writes the
// header fields of MakeBmp24, and a caller may use it again to overwrite them in the finished
// bytes. Scratch serves tests that need a path on disk instead of bytes in memory.
inline std::string KitData(const std::string& name) {
    return std::string(MOSAIKON_KIT_DATA_DIR) + "/" + name;
}
inline std::string SuiteData(const std::string& name) {
    return std::string(MOSAIKON_TESTDATA_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty vector and no error, so a wrong path shows only in
// what the caller checks next.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded pixel from red, green, blue and alpha.
constexpr std::uint32_t Bgra(int r, int g, int b, int a = 255) {
    // Each part must lie in 0 to 255, or it spills into its neighbour. Bgra(255, 128, 0) gives
    // 0xFFFF8000.
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

// The lossless fixtures: 7 x 5 pixels, colour (x + 2y) mod 6 of this list.
constexpr std::array<std::uint32_t, 6> kPatternColors = {Bgra(255, 0, 0), Bgra(0, 255, 0),
                                                         Bgra(0, 0, 255), Bgra(255, 255, 255),
                                                         Bgra(0, 0, 0),   Bgra(255, 128, 0)};
constexpr int kPatternWidth = 7;
constexpr int kPatternHeight = 5;
constexpr std::uint32_t PatternPixel(int x, int y) {
    // Pixel (3, 2) gives (3 + 4) % 6 = 1, green. Coordinates must not be negative.
    return kPatternColors[static_cast<std::size_t>((x + 2 * y) % 6)];
}

// A decoded picture of the given size whose pixels are made by f(x, y).
template <typename F> DecodedImage MakeImage(int w, int h, F f, TColor background = 0) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[static_cast<std::size_t>(y) * w + x] = f(x, y);
    image.background = background;
    // A background of 0 counts as none.
    image.hasBackground = background != 0;
    return image;
}

inline void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    // Overwrites bytes that must already exist; the vector does not grow. 0x1234 in two bytes is
    // stored as 34 12.
    for (int i = 0; i < bytes; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 24-bit bottom-up Windows bitmap of the pixels (alpha dropped).
inline std::vector<std::uint8_t> MakeBmp24(int w, int h, const std::vector<std::uint32_t>& px) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> b(54 + stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    PutLe(b, 10, 54, 4);
    PutLe(b, 14, 40, 4);
    PutLe(b, 18, static_cast<std::uint32_t>(w), 4);
    PutLe(b, 22, static_cast<std::uint32_t>(h), 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, 24, 2);
    for (int y = 0; y < h; ++y) {
        // Row 0 of the pixels goes last in the file, as a positive height means bottom-up.
        std::uint8_t* row = b.data() + 54 + stride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[static_cast<std::size_t>(y) * w + x];
            row[x * 3] = static_cast<std::uint8_t>(p);
            row[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    return b;
}

// A folder of its own, removed afterwards.
class Scratch {
public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mosaikon-streamed-XXXXXX").string();
        // mkdtemp writes the real name over the X's in this buffer, so path_ is taken from it
        // after the call.
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a scratch folder";
        path_ = pattern;
    }
    ~Scratch() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = (path_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace mosaikon::testing
