// The image kit: decodes picture files of many formats and draws them scaled.
#pragma once

#include "palette/Color.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mosaikon {

// Format hint codes, as the load dialog hands them over.
constexpr int kFormatNone = 0;
constexpr int kFormatBmp = 1;
constexpr int kFormatGif = 2;
constexpr int kFormatJpeg = 3;

// Pictures larger than this are refused before any pixel memory is allocated.
constexpr std::int64_t kMaxPictureSide = 32767;
// The fuzz build lowers the pixel count (MOSAIKON_MAX_PICTURE_PIXELS) so that inputs
// declaring large pictures do not slow every run down.
#ifndef MOSAIKON_MAX_PICTURE_PIXELS
#define MOSAIKON_MAX_PICTURE_PIXELS (128LL * 1024 * 1024)
#endif
constexpr std::int64_t kMaxPicturePixels = MOSAIKON_MAX_PICTURE_PIXELS;
// Picture files larger than this are refused before they are read.
constexpr std::uint64_t kMaxPictureFileBytes = 256ULL * 1024 * 1024;

// A decoded picture: straight (not premultiplied) pixels, blue in bits 0-7, green 8-15,
// red 16-23, alpha 24-31 (255 opaque, 0 fully transparent).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool hasBackground = false;
    TColor background = 0; // TColor order ($00BBGGRR)
    // The data ended before the picture did: what was decoded stands, the rest is filled.
    bool cutOff = false;
};

// What the windows and the converter say about a picture that is cut off.
inline constexpr char kCutOffText[] = "The file ends before its picture data; the rest is filled.";

class KitImage {
public:
    // Loads the file; tries the hinted decoder first, then detects the format from the
    // content. A failed load keeps the previous picture and sets the thread's file failure
    // (files/FileFailure.h): why the file cannot be read, or what is wrong with it.
    bool Load(const std::string& path, int formatHint);
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size, int formatHint);
    // Takes a picture made elsewhere; refused (the previous picture stays) when its size is
    // outside the limits or does not match its pixels.
    bool Assign(DecodedImage image);

    bool IsValid() const { return image_.width > 0 && image_.height > 0; }
    // Gives the picture's memory back; the kit then holds no picture.
    void Release() { image_ = DecodedImage{}; }
    int Width() const { return image_.width; }
    int Height() const { return image_.height; }
    // The transparent or declared background colour, black when the file has none.
    TColor BackgroundColor() const { return image_.background; }
    // The file ended before its picture data; the rest of the picture is filled.
    bool CutOff() const { return image_.cutOff; }
    const DecodedImage& Image() const { return image_; }

    struct Rect {
        int left, top, right, bottom; // right and bottom excluded
    };
    // Draws the picture scaled to w x h (negative: its own size) with its top-left at
    // (x, y) into the target, nearest neighbour, clipped to the target and to clip if given.
    // Fully transparent pixels leave the target as it was; partial alpha is mixed.
    void Draw(Picture& target, int x, int y, int w, int h, const Rect* clip = nullptr) const;

private:
    DecodedImage image_;
};

// One decoder per format; each returns false (never throws, never aborts) on any error,
// and refuses sizes beyond the limits above before allocating pixels.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeGif(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeTga(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodePcx(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeWbmp(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, DecodedImage& out);

// True when width x height is within the limits above.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

} // namespace mosaikon
