// JPEG through libjpeg-turbo: baseline and progressive, greyscale, colour, CMYK and YCCK
// (Adobe's inverted CMYK included).
#include "load/KitInternal.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <jpeglib.h>

#include <jerror.h>

namespace mosaikon {

namespace {

// More scans than this mark a hostile progressive file made to burn time (libjpeg-turbo's
// own library interface draws the line at 500 too).
constexpr int kMaxScans = 500;
// The decoder's own working memory never drops below this, however large the picture:
// enough for the row buffers of a single-scan file at the widest picture.
constexpr std::int64_t kMinDecoderMemory = 32LL * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool dataEnded = false; // the data ended; libjpeg fills the rest of the picture
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
// Warnings are not shown; the picture decoded so far stands. Data that ends early is noted,
// for a file that then fails, and for a picture that is then filled in.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        kit::NoteTruncated();
        reinterpret_cast<ErrorManager*>(cinfo->err)->dataEnded = true;
    }
}
void OnOutput(j_common_ptr) {}

// The decompressor's progress hook, counting the work of the scans as they begin.
struct ScanProgress {
    jpeg_progress_mgr base; // first, so that the decompressor's pointer leads here
    int lastScan = 0;
    std::int64_t scanBlocks = 0;
};

// Called before each row of a scan is decoded and before each row is put out. A scan that
// would take the file over the scan limit or the block limit ends the decode before any of
// its rows is decoded.
void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* progress = reinterpret_cast<ScanProgress*>(cinfo->progress);
    if (d->input_scan_number == progress->lastScan)
        return;
    progress->lastScan = d->input_scan_number;
    if (d->input_scan_number > kMaxScans)
        (*cinfo->err->error_exit)(cinfo);
    for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const jpeg_component_info* c = d->cur_comp_info[i];
        if (c != nullptr)
            progress->scanBlocks +=
                static_cast<std::int64_t>(c->width_in_blocks) * c->height_in_blocks;
    }
    if (progress->scanBlocks > kit::kMaxJpegScanBlocks)
        (*cinfo->err->error_exit)(cinfo);
}

// Keeps the decoded rows in a picture of their own.
class PictureRows final : public kit::RowSink {
public:
    explicit PictureRows(DecodedImage& out) : out_(out) {}
    bool Start(int width, int height) override {
        try {
            return kit::AllocatePixels(out_, width, height);
        } catch (const std::exception&) {
            return false;
        }
    }
    std::uint32_t* RowBuffer(int y) override {
        return out_.pixels.data() + static_cast<std::size_t>(y) * out_.width;
    }
    void RowDone(int) override {}

private:
    DecodedImage& out_;
};

// The data source for bytes that come piece by piece. It behaves as libjpeg's memory
// source does, which sees all the data as one piece: at the end of the data a warning and
// an end-of-image marker, as often as asked; skipping goes through the pieces.
struct PieceSource {
    jpeg_source_mgr base; // first, so that the decompressor's pointer leads here
    kit::ByteSource* bytes;
};

void InitPieces(j_decompress_ptr) {}
void TermPieces(j_decompress_ptr) {}

boolean FillPieces(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<PieceSource*>(cinfo->src);
    const std::uint8_t* piece = nullptr;
    const std::size_t n = src->bytes->Next(piece);
    if (n == 0 || piece == nullptr) {
        static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->base.next_input_byte = kEndOfImage;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    src->base.next_input_byte = piece;
    src->base.bytes_in_buffer = n;
    return TRUE;
}

void SkipPieces(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        (void)FillPieces(cinfo);
    }
    src->next_input_byte += static_cast<std::size_t>(count);
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Where the compressed data comes from: all of it in memory, or piece by piece.
struct Input {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    PieceSource* pieces = nullptr;
};

// Only plain pointers and numbers live between setjmp and the jumps to it.
bool ReadJpeg(jpeg_decompress_struct& cinfo, ErrorManager& err, ScanProgress& progress,
              const Input& input, kit::RowSink& sink, std::vector<std::uint8_t>& row) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    progress.base.progress_monitor = OnProgress;
    cinfo.progress = &progress.base;
    if (input.pieces != nullptr) {
        PieceSource& src = *input.pieces;
        src.base.init_source = InitPieces;
        src.base.fill_input_buffer = FillPieces;
        src.base.skip_input_data = SkipPieces;
        src.base.resync_to_restart = jpeg_resync_to_restart;
        src.base.term_source = TermPieces;
        src.base.bytes_in_buffer = 0;
        src.base.next_input_byte = nullptr;
        cinfo.src = &src.base;
    } else {
        jpeg_mem_src(&cinfo, input.data, static_cast<unsigned long>(input.size));
    }
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!kit::SizeAllowed(cinfo.image_width, cinfo.image_height))
        return false;
    // The picture's 4 bytes a pixel come out of the budget whether the sink keeps them or
    // not, so that the whole-picture load and the streamed one take the same files.
    const std::int64_t pictureBytes =
        4 * static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height;
    cinfo.mem->max_memory_to_use =
        static_cast<long>(std::max(kMinDecoderMemory, kit::kMaxJpegMemory - pictureBytes));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    if (cinfo.output_components != 4 || !kit::SizeAllowed(width, height))
        return false;

    bool started = false;
    try {
        if (cmyk)
            row.resize(static_cast<std::size_t>(width) * 4);
        started = sink.Start(static_cast<int>(width), static_cast<int>(height));
    } catch (const std::exception&) {
        started = false;
    }
    if (!started)
        return false;
    // Adobe's files store CMYK inverted: 255 means no ink.
    const bool inverted = cinfo.saw_Adobe_marker != 0;
    while (cinfo.output_scanline < height) {
        const JDIMENSION y = cinfo.output_scanline;
        std::uint32_t* target = sink.RowBuffer(static_cast<int>(y));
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
        sink.RowDone(static_cast<int>(y));
    }
    // Data that ends before the last row filled the rest in; an end after it (a missing
    // end-of-image marker) cost no pixel.
    if (err.dataEnded)
        kit::NoteFilledIn();
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Runs the decoder with its own error handling; the decompressor is always released.
bool DecodeInto(const Input& input, kit::RowSink& sink) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.base.output_message = OnOutput;
    ScanProgress progress{};
    std::vector<std::uint8_t> row;
    const bool ok = ReadJpeg(cinfo, err, progress, input, sink, row);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// The data starts with a JPEG marker and holds at least 4 bytes.
bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

} // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (!LooksLikeJpeg(data, size))
        return false;
    PictureRows rows(out);
    const bool ok = DecodeInto(Input{data, size, nullptr}, rows);
    out.hasBackground = false;
    out.background = 0;
    return ok;
}

namespace kit {

bool DecodeJpegRows(const std::uint8_t* data, std::size_t size, RowSink& sink) {
    return LooksLikeJpeg(data, size) && DecodeInto(Input{data, size, nullptr}, sink);
}

bool DecodeJpegRows(ByteSource& source, RowSink& sink) {
    PieceSource pieces{};
    pieces.bytes = &source;
    return DecodeInto(Input{nullptr, 0, &pieces}, sink);
}

} // namespace kit

} // namespace mosaikon
