// PNG through libpng: every colour type and bit depth, interlaced or not, turned into 8-bit
// blue, green, red, alpha.
#include "load/KitInternal.h"

#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>

namespace mosaikon {

namespace {

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->pos) {
        kit::NoteTruncated();
        png_error(png, "read past the end of the data");
    }
    std::memcpy(target, src->data + src->pos, length);
    src->pos += length;
}

// libpng's messages are not shown; an error ends the decode through the jump buffer.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// A sample of the given bit depth scaled to 8 bits the way the pixels are.
int ScaleSample(unsigned value, int depth) {
    if (depth == 16)
        return static_cast<int>((value * 255u + 32767u) / 65535u);
    const unsigned max = (1u << depth) - 1;
    return static_cast<int>((std::min(value, max) * 255u) / max);
}

// Everything between the two jump points uses plain pointers only, so that a jump back
// skips no destructor. rows is owned by the caller.
bool ReadPng(png_structp png, png_infop info, DecodedImage& out, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxPictureSide),
                        static_cast<png_uint_32>(kMaxPictureSide));
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, 16u * 1024 * 1024);
    // Only the chunks the picture needs are read. libpng takes a buffer of the declared
    // length for a text, profile or unknown chunk before it reads it, even past the limit
    // above (that is only a warning), so a few bytes could ask for 2 GiB; every other chunk
    // is skipped without one.
    static constexpr png_byte kBackgroundChunk[] = "bKGD";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kBackgroundChunk, 1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!kit::SizeAllowed(width, height))
        return false;
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);

    // The background: the transparent colour key, else the declared background, else black.
    out.hasBackground = false;
    out.background = 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_get_PLTE(png, info, &palette, &paletteSize);
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    if (png_get_tRNS(png, info, &transAlpha, &transCount, &transColor) != 0) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < transCount && i < paletteSize; ++i) {
                if (transAlpha[i] == 0) {
                    out.background = MakeColor(palette[i].red, palette[i].green, palette[i].blue);
                    out.hasBackground = true;
                    break;
                }
            }
        } else if (transColor != nullptr && colorType == PNG_COLOR_TYPE_GRAY) {
            const int g = ScaleSample(transColor->gray, depth);
            out.background = MakeColor(g, g, g);
            out.hasBackground = true;
        } else if (transColor != nullptr && colorType == PNG_COLOR_TYPE_RGB) {
            out.background = MakeColor(ScaleSample(transColor->red, depth),
                                       ScaleSample(transColor->green, depth),
                                       ScaleSample(transColor->blue, depth));
            out.hasBackground = true;
        }
    }
    png_color_16p bkgd = nullptr;
    if (!out.hasBackground && png_get_bKGD(png, info, &bkgd) != 0 && bkgd != nullptr) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            if (bkgd->index < paletteSize) {
                const png_color& c = palette[bkgd->index];
                out.background = MakeColor(c.red, c.green, c.blue);
                out.hasBackground = true;
            }
        } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
            const int g = ScaleSample(bkgd->gray, depth);
            out.background = MakeColor(g, g, g);
            out.hasBackground = true;
        } else {
            out.background =
                MakeColor(ScaleSample(bkgd->red, depth), ScaleSample(bkgd->green, depth),
                          ScaleSample(bkgd->blue, depth));
            out.hasBackground = true;
        }
    }

    // Transforms to 8-bit blue, green, red, alpha.
    png_set_expand(png); // palette to RGB, small grey depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        return false;

    bool allocated = false;
    try {
        allocated = kit::AllocatePixels(out, width, height);
        if (allocated)
            rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        return false;
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] =
            reinterpret_cast<png_bytep>(out.pixels.data() + static_cast<std::size_t>(y) * width);
    png_read_image(png, rows.data());
    return true;
}

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    // libpng refuses a size beyond its limits without telling which; the header says it.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        !kit::SizeAllowed(kit::Be32(data + 16), kit::Be32(data + 20)))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    png_set_read_fn(png, &source, ReadFromMemory);
    std::vector<png_bytep> rows;
    const bool ok = ReadPng(png, info, out, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace mosaikon
