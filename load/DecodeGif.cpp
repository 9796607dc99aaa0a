// GIF through giflib: the first picture of the file on its logical screen, interlaced or
// not, with the transparent colour of its graphic control block.
#include "load/KitInternal.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <new>

namespace mosaikon {

namespace {

// Feeds a GIF held in memory to giflib and paints its first picture onto a canvas of 32-bit
// pixels. giflib pulls its bytes through ReadFromMemory, which advances pos in the GifSource and
// never moves it past size. DecodeGifUnguarded walks the records up to the first image descriptor,
// letting ReadExtension note the transparent index on the way, then fixes canvas size and
// background and decodes line by line. The source has to outlive the giflib handle, so it is
// declared before the GifCloser. DecodeGif wraps all this and reports a failed allocation as a
// refusal.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// Hands out what is left when fewer bytes remain than asked for, and notes the truncation. giflib
// sees the short count and fails its call, which ends the decoding.
int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (length <= 0)
        return 0;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), src->size - src->pos);
    if (n < static_cast<std::size_t>(length))
        kit::NoteTruncated();
    std::memcpy(target, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Closes the handle on every way out of the decoder, including an exception from a vector. A null
// handle from a failed open is skipped.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        if (gif != nullptr) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

// Skips the data blocks of an extension, remembering the transparent index of a
// graphic control block.
bool ReadExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // giflib's blocks begin with their length, so the data starts at block + 1.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        // TransparentColor is NO_TRANSPARENT_COLOR when the block declares none, so a later
        // control block also cancels the index of an earlier one.
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
    }
    // All data blocks must be consumed, or the next record type would be read from the middle of
    // the extension. giflib sets block to null at the end.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

bool DecodeGifUnguarded(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 13 ||
        (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    GifSource source{data, size, 0};
    int error = 0;
    GifCloser file{DGifOpen(&source, ReadFromMemory, &error)};
    GifFileType* gif = file.gif;
    if (gif == nullptr)
        return false;

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == TERMINATE_RECORD_TYPE)
            return false; // no picture in the file
        if (record == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif, transparent))
                return false;
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        return false;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;

    const GifImageDesc& desc = gif->Image;
    // The picture's own colour map takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0)
        return false;
    const std::int64_t frameW = desc.Width;
    const std::int64_t frameH = desc.Height;
    if (frameW <= 0 || frameH <= 0 || desc.Left < 0 || desc.Top < 0)
        return false;
    // The logical screen, grown where the first picture reaches beyond it.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, desc.Left + frameW);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, desc.Top + frameH);
    if (!kit::SizeAllowed(width, height) || !kit::SizeAllowed(frameW, frameH))
        return false;

    auto colorOf = [&](int index) -> TColor {
        if (index < 0 || index >= map->ColorCount)
            return 0;
        const GifColorType& c = map->Colors[index];
        return MakeColor(c.Red, c.Green, c.Blue);
    };
    out.hasBackground = false;
    out.background = 0;
    // The transparent colour serves as background first, then the screen's background colour from
    // the global map. An index outside its map is passed over.
    if (transparent >= 0 && transparent < map->ColorCount) {
        out.background = colorOf(transparent);
        out.hasBackground = true;
    } else if (gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        out.background = MakeColor(c.Red, c.Green, c.Blue);
        out.hasBackground = true;
    }

    // Outside the first picture the screen is see-through, showing the background colour.
    if (!kit::AllocatePixels(out, width, height, SwapRedBlue(out.background)))
        return false;
    // There are 256 entries whatever the map size, because a pixel is one byte and may exceed the
    // map; such indices come out black. The transparent index keeps its colour but gets alpha 0.
    std::vector<std::uint32_t> colors(256);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t pixel = SwapRedBlue(colorOf(i));
        colors[static_cast<std::size_t>(i)] = i == transparent ? pixel : pixel | 0xFF000000u;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frameW));
    auto putLine = [&](std::int64_t y) {
        std::uint32_t* target =
            out.pixels.data() +
            static_cast<std::size_t>(desc.Top + y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(desc.Left);
        for (std::int64_t x = 0; x < frameW; ++x)
            target[x] = colors[line[static_cast<std::size_t>(x)]];
    };
    // Interlaced lines arrive in four passes. For 10 rows the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9. A pass that starts beyond a low picture simply has no lines.
    if (desc.Interlace) {
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (std::int64_t y = kStart[pass]; y < frameH; y += kStep[pass]) {
                // A line that cannot be decoded refuses the whole picture, although earlier lines
                // are already in out.
                if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR)
                    return false;
                putLine(y);
            }
        }
    } else {
        for (std::int64_t y = 0; y < frameH; ++y) {
            if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR)
                return false;
            putLine(y);
        }
    }
    return true;
}

} // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    try {
        return DecodeGifUnguarded(data, size, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace mosaikon
