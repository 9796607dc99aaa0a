// Helpers shared by the decoders of the image kit.
#pragma once

#include "files/FileFailure.h"
#include "load/ImageKit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon::kit {

// Little- and big-endian reads; the caller has checked that the bytes are there.
inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A decoded pixel: blue, green, red, alpha from the lowest byte up.
constexpr std::uint32_t Bgra(int r, int g, int b, int a = 255) {
    return static_cast<std::uint32_t>(b & 255) | (static_cast<std::uint32_t>(g & 255) << 8) |
           (static_cast<std::uint32_t>(r & 255) << 16) |
           (static_cast<std::uint32_t>(a & 255) << 24);
}
// A pixel turned into TColor order, alpha dropped.
constexpr TColor ColorOfPixel(std::uint32_t bgra) {
    return SwapRedBlue(bgra) & 0xFFFFFFu;
}

// What a decoder that knew the file for its own found wrong with it, so that a load that
// fails can tell why: the data ends early, or the picture is larger than the limits. The
// note lives on the decoding thread until the next decoder is tried.
void NoteTruncated();
// A decoder that gives a picture it could not finish (its data ends before the picture does,
// and the rest is filled in) says so, so that the picture is not taken for whole. The note
// lives on the decoding thread until it is taken.
void NoteFilledIn();
bool TakeFilledIn();
// PictureSizeAllowed, noting a refused size.
bool SizeAllowed(std::int64_t width, std::int64_t height);
// The note of the decoder that ran last (Kind::None when it noted nothing), cleared.
FileFailure TakeDecoderNote();

// Checks the size against the kit's limits and gives out width x height pixels of the
// fill value. Returns false, leaving out without pixels, when the size is refused or the
// memory cannot be had.
bool AllocatePixels(DecodedImage& out, std::int64_t width, std::int64_t height,
                    std::uint32_t fill = Bgra(0, 0, 0));

// A bitmap body without the 14-byte file header, as BMP files and icons carry it: the
// info header at dib[0], the pixel bits at dib[bitsOffset] (0: right after the palette).
// For icons the height covers the picture and the transparency mask, which is applied.
bool DecodeDib(const std::uint8_t* dib, std::size_t size, std::size_t bitsOffset, bool icon,
               DecodedImage& out);

// What a JPEG decode may take. A file of several scans (every progressive file) keeps all
// its coefficients until the last scan, 2 bytes a pixel for each full-resolution component;
// that memory and the picture's 4 bytes a pixel stay within kMaxJpegMemory together, in the
// whole-picture load as in the one that draws rows while they are decoded. Beyond it the
// file is refused before a scan is decoded.
constexpr std::int64_t kMaxJpegMemory = 448LL * 1024 * 1024;
// The work of the scans: each scan adds the 8 x 8 blocks of its components, and a file whose
// scans add up to more than this is refused before the scan that passes the limit is
// decoded. It allows 48 scans over a greyscale picture at the pixel limit; libjpeg's own
// progressive files have 6 scans in grey and 10 in colour.
constexpr std::int64_t kMaxJpegScanBlocks = 48 * (kMaxPicturePixels / 64);

// Receives a picture row by row while it is decoded, so that the whole picture need not be
// held: Start once with the size, then for each row from the top, exactly once and in order,
// RowBuffer (where the decoder writes the row's width pixels) and RowDone.
class RowSink {
public:
    // False refuses the picture, and the decode fails. RowBuffer and RowDone must not throw:
    // they are called while the decoder's own state is in use.
    virtual bool Start(int width, int height) = 0;
    virtual std::uint32_t* RowBuffer(int y) = 0;
    virtual void RowDone(int y) = 0;

protected:
    ~RowSink() = default;
};

// Fills the 320 x 200 pane with the background colour and draws the black frame's left
// column and top row: what every picture is drawn over.
void PreparePane(Picture& pane, TColor background, std::optional<TColor> pad = std::nullopt);

// DecodeJpeg with the rows handed to the sink. The same checks and the same pixels; false
// when DecodeJpeg would fail (the sink may have had some rows by then).
bool DecodeJpegRows(const std::uint8_t* data, std::size_t size, RowSink& sink);

// The bytes of a picture, a piece at a time, for decoding without holding the whole file.
class ByteSource {
public:
    // Points bytes at the next piece and returns its length; 0 at the end. The piece stays
    // valid until the next call.
    virtual std::size_t Next(const std::uint8_t*& bytes) = 0;

protected:
    ~ByteSource() = default;
};

// DecodeJpegRows with the data taken from the source piece by piece: the same pixels as
// from the whole data in memory, whatever the pieces.
bool DecodeJpegRows(ByteSource& source, RowSink& sink);

// A picture file opened for reading: only a regular file within the size limit is
// accepted, before anything is read. Read stops at the size the file had when it was
// opened; ReadRest reads one byte more to see whether the file has grown.
class PictureFile {
public:
    PictureFile() = default;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    bool Open(const std::string& path);
    std::uint64_t Size() const { return size_; }
    // Reads up to capacity bytes; returns how many, 0 at the end or on an error.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity);
    // Reads the rest of the file onto the end of bytes. False on a read error and when the
    // file has grown since it was opened.
    bool ReadRest(std::vector<std::uint8_t>& bytes);
    bool Failed() const { return failed_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
    bool failed_ = false;
};

// Reads a whole regular file as KitImage::Load does: folders, devices, pipes and files above
// the size limit are refused before anything is read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

enum class DecodeOutcome {
    Failed,
    Decoded,  // the picture is in out
    Streamed, // JPEG data went to the sink; out stays empty but for its cutOff
};
// The decoders in KitImage::LoadFromMemory's order: the hinted one, then the others as the
// content is detected. With a sink, the JPEG decoder hands its rows to it instead of
// decoding into out; the decoders are tried in the same order either way.
DecodeOutcome DecodeInOrder(const std::uint8_t* data, std::size_t size, int formatHint,
                            DecodedImage& out, RowSink* jpegSink = nullptr);
// DecodeInOrder on the file's content as ReadWholeFile reads it. With a sink, a JPEG file
// (one no decoder before the JPEG decoder takes) is read and decoded piece by piece, never
// held whole; should that fail, the whole file is read and decoded as above.
DecodeOutcome DecodeFileInOrder(const std::string& path, int formatHint, DecodedImage& out,
                                RowSink* jpegSink = nullptr);

// One KitImage::Draw call worked out for a picture of width x height: the target rows and
// columns it covers after clipping and the source pixel each takes (nearest neighbour).
class ScaledDraw {
public:
    ScaledDraw(int width, int height, const Picture& target, int x, int y, int w, int h,
               const KitImage::Rect* clip);
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    // The source row that target row ty (Top() <= ty < Bottom()) takes; rising with ty.
    int SourceRow(int ty) const { return sourceRows_[static_cast<std::size_t>(ty - top_)]; }
    // Draws target row ty from its source row's pixels: opaque pixels are copied, fully
    // transparent ones leave the target, partial alpha is mixed.
    void DrawRow(Picture& target, int ty, const std::uint32_t* sourceRow) const;

private:
    int left_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    std::vector<int> sourceRows_;    // per target row from top_
    std::vector<int> sourceColumns_; // per target column from left_
};

} // namespace mosaikon::kit
