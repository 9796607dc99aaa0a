// JPEG through libjpeg-turbo: baseline and progressive, greyscale, colour, CMYK and YCCK
// (Adobe's inverted CMYK included).
#include "load/KitInternal.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace mosaikon {

namespace {

// More scans than this mark a hostile progressive file made to burn time (libjpeg-turbo's
// own library interface draws the line at 500 too).
constexpr int kMaxScans = 500;
// Working memory libjpeg may take besides our pixels. Progressive files keep all their
// coefficients (6 bytes a pixel in colour), so they are limited to about 85 megapixels.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
// Warnings (such as data that ends early) are not shown; the picture decoded so far stands.
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            (*cinfo->err->error_exit)(cinfo);
    }
}

// Only plain pointers and numbers live between setjmp and the jumps to it.
bool ReadJpeg(jpeg_decompress_struct& cinfo, ErrorManager& err, jpeg_progress_mgr& progress,
              const std::uint8_t* data, std::size_t size, DecodedImage& out,
              std::vector<std::uint8_t>& row) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height))
        return false;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    if (cinfo.output_components != 4 || !PictureSizeAllowed(width, height))
        return false;

    bool allocated = false;
    try {
        allocated = kit::AllocatePixels(out, width, height);
        if (allocated && cmyk)
            row.resize(static_cast<std::size_t>(width) * 4);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        return false;
    // Adobe's files store CMYK inverted: 255 means no ink.
    const bool inverted = cinfo.saw_Adobe_marker != 0;
    while (cinfo.output_scanline < height) {
        const JDIMENSION y = cinfo.output_scanline;
        std::uint32_t* target = out.pixels.data() + static_cast<std::size_t>(y) * width;
        JSAMPROW line = cmyk ? row.data() : reinterpret_cast<JSAMPROW>(target);
        if (jpeg_read_scanlines(&cinfo, &line, 1) != 1)
            return false;
        if (cmyk) {
            for (JDIMENSION x = 0; x < width; ++x) {
                const std::uint8_t* s = row.data() + static_cast<std::size_t>(x) * 4;
                unsigned c = s[0], m = s[1], ye = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                target[x] = kit::Bgra(static_cast<int>((c * k + 127) / 255),
                                      static_cast<int>((m * k + 127) / 255),
                                      static_cast<int>((ye * k + 127) / 255));
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return false;
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.base.output_message = OnOutput;
    jpeg_progress_mgr progress{};
    std::vector<std::uint8_t> row;
    const bool ok = ReadJpeg(cinfo, err, progress, data, size, out, row);
    jpeg_destroy_decompress(&cinfo);
    out.hasBackground = false;
    out.background = 0;
    return ok;
}

} // namespace mosaikon
