// TIFF through libtiff's RGBA interface: the first directory of the file, whatever its
// photometric interpretation, as long as libtiff can render it.
#include "load/KitInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <tiffio.h>

namespace mosaikon {

namespace {

// No single allocation of libtiff may exceed this. libtiff reads a whole strip or tile at a
// time besides the kit's picture (up to 512 MiB), so a single-strip picture of the largest
// size would take over 1 GiB with a strip of 512 MiB.
constexpr tmsize_t kMaxTiffAllocation = 256 * 1024 * 1024;

struct TiffSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

tmsize_t ReadProc(thandle_t handle, void* target, tmsize_t length) {
    auto* src = static_cast<TiffSource*>(handle);
    if (length <= 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length),
                                                src->size - std::min(src->pos, src->size));
    if (n < static_cast<std::size_t>(length))
        kit::NoteTruncated();
    if (n == 0)
        return 0;
    std::memcpy(target, src->data + src->pos, n);
    src->pos += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* src = static_cast<TiffSource*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = src->pos;
    else if (whence == SEEK_END)
        base = src->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    const std::uint64_t target = base + offset;
    // Seeking past the end is allowed; reads there find nothing.
    src->pos = static_cast<std::size_t>(std::min<std::uint64_t>(target, SIZE_MAX));
    return static_cast<toff_t>(target);
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages are not shown; returning 1 keeps the global handlers quiet too.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif != nullptr)
            TIFFClose(tif);
    }
};

} // namespace

bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 8)
        return false;
    const bool little = data[0] == 'I' && data[1] == 'I';
    const bool big = data[0] == 'M' && data[1] == 'M';
    if (!little && !big)
        return false;
    const unsigned version = little ? kit::Le16(data + 2) : kit::Be16(data + 2);
    if (version != 42 && version != 43)
        return false;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TiffSource source{data, size, 0};
    // "m": the data is read through the procedures above, never mapped.
    TiffCloser file{TIFFClientOpenExt("picture", "rm", &source, ReadProc, WriteProc, SeekProc,
                                      CloseProc, SizeProc, MapProc, UnmapProc, options)};
    TIFFOpenOptionsFree(options);
    TIFF* tif = file.tif;
    if (tif == nullptr)
        return false;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1)
        return false;
    if (!kit::SizeAllowed(width, height))
        return false;
    char message[1024] = {};
    if (TIFFRGBAImageOK(tif, message) != 1)
        return false;
    if (!kit::AllocatePixels(out, width, height))
        return false;
    // The raster comes as red, green, blue, alpha from the lowest byte up, alpha premultiplied.
    if (TIFFReadRGBAImageOriented(tif, width, height, out.pixels.data(), ORIENTATION_TOPLEFT, 1) !=
        1)
        return false;
    for (std::uint32_t& p : out.pixels) {
        const unsigned a = p >> 24;
        unsigned r = p & 255u;
        unsigned g = (p >> 8) & 255u;
        unsigned b = (p >> 16) & 255u;
        if (a != 0 && a != 255) {
            r = std::min(255u, (r * 255u + a / 2) / a);
            g = std::min(255u, (g * 255u + a / 2) / a);
            b = std::min(255u, (b * 255u + a / 2) / a);
        }
        p = kit::Bgra(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b),
                      static_cast<int>(a));
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace mosaikon
