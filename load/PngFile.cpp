/*
 * Turns a 32-bit picture into an RGB PNG in memory with libpng and optionally writes the result to
 * a file. EncodePng checks the sizes, allocates the one row buffer and owns the libpng structures,
 * while WritePng makes the libpng calls that produce the data. The bytes arrive through a write
 * callback that appends to a vector. Errors inside libpng jump back to WritePng, which then
 * returns false, so an empty vector is the sign of failure that SavePng tests.
 */
#include "load/PngFile.h"

#include "files/FileWrite.h"

#include <csetjmp>
#include <new>
#include <png.h>

namespace mosaikon {

namespace {

// The picture never exceeds this many pixels a side once enlarged, so rows and sizes
// stay far within libpng's limits.
constexpr int kMaxPngSide = 1 << 16;

// The io pointer is the vector that EncodePng registered. A failed allocation becomes a libpng
// error and so takes the same way out as libpng's own errors.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}
void FlushNothing(png_structp) {}

// libpng requires that an error handler does not return; the jump lands at the setjmp in WritePng.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Everything between the two jump points uses plain pointers only, so that a jump back
// skips no destructor. row is owned by the caller and holds one enlarged row.
bool WritePng(png_structp png, png_infop info, const Picture& picture, int scale, png_bytep row) {
    // setjmp gives 0 when first reached and 1 when OnError jumps back here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const auto width = static_cast<png_uint_32>(picture.width * scale);
    const auto height = static_cast<png_uint_32>(picture.height * scale);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* line = picture.ScanLine(y);
        png_bytep at = row;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = line[x]; // blue, green, red, fourth byte
            for (int i = 0; i < scale; ++i) {
                *at++ = static_cast<png_byte>((pixel >> 16) & 0xFFu);
                *at++ = static_cast<png_byte>((pixel >> 8) & 0xFFu);
                *at++ = static_cast<png_byte>(pixel & 0xFFu);
            }
        }
        // The widened row is written scale times for the vertical enlargement: at scale 2, a 320 x
        // 200 picture gives 400 rows of 640 pixels.
        for (int i = 0; i < scale; ++i)
            png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture, int scale) {
    // Dividing the limit avoids an overflow that multiplying the side could cause. At scale 8 a
    // side may have at most 65536 / 8 = 8192 pixels.
    if (scale < kMinPngScale || scale > kMaxPngScale || picture.width <= 0 || picture.height <= 0 ||
        picture.width > kMaxPngSide / scale || picture.height > kMaxPngSide / scale ||
        picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return {};

    std::vector<std::uint8_t> out;
    std::vector<png_byte> row;
    try {
        // Allocated before libpng is set up, since WritePng must not own anything that needs a
        // destructor.
        row.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(scale) * 3);
    } catch (const std::bad_alloc&) {
        return {};
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    png_set_write_fn(png, &out, WriteToMemory, FlushNothing);
    const bool ok = WritePng(png, info, picture, scale, row.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        return {};
    return out;
}

bool SavePng(const Picture& picture, int scale, const std::string& fileName) {
    const auto bytes = EncodePng(picture, scale);
    return !bytes.empty() && WriteWholeFile(fileName, bytes.data(), bytes.size());
}

} // namespace mosaikon
