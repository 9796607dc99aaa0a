#include "load/ImageKit.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon {

namespace {

using Decoder = bool (*)(const std::uint8_t*, std::size_t, DecodedImage&);

// The order in which the content is tried when no hint is given or the hinted decoder
// fails.
constexpr Decoder kDetectionOrder[] = {DecodeBmp,  DecodeJpeg,    DecodeIco, DecodeGif,
                                       DecodePng,  DecodeTiff,    DecodeTga, DecodePcx,
                                       DecodeWbmp, DecodeJpeg2000};

Decoder HintedDecoder(int hint) {
    switch (hint) {
    case kFormatBmp:
        return DecodeBmp;
    case kFormatGif:
        return DecodeGif;
    case kFormatJpeg:
        return DecodeJpeg;
    default:
        return nullptr;
    }
}

// Runs one decoder; any exception that escapes it counts as a failed decode.
bool TryDecoder(Decoder decoder, const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    out = DecodedImage{};
    bool ok = false;
    try {
        ok = decoder(data, size, out);
    } catch (const std::exception&) {
        ok = false;
    }
    const bool consistent = ok && PictureSizeAllowed(out.width, out.height) &&
                            out.pixels.size() == static_cast<std::size_t>(out.width) *
                                                     static_cast<std::size_t>(out.height);
    if (!consistent)
        out = DecodedImage{};
    return consistent;
}

// Reads a whole regular file into memory. Folders, devices and pipes are refused, and so
// is a file larger than the limit, before anything is read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxPictureFileBytes) {
        try {
            // One byte more than announced tells a file that grew while it was read.
            bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
            std::size_t done = 0;
            ok = true;
            while (done < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            if (done > static_cast<std::size_t>(st.st_size))
                ok = false;
            bytes.resize(done);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

bool KitImage::Load(const std::string& path, int formatHint) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size(), formatHint);
}

bool KitImage::LoadFromMemory(const std::uint8_t* data, std::size_t size, int formatHint) {
    if (data == nullptr || size == 0)
        return false;
    DecodedImage decoded;
    const Decoder hinted = HintedDecoder(formatHint);
    bool ok = hinted != nullptr && TryDecoder(hinted, data, size, decoded);
    for (const Decoder decoder : kDetectionOrder) {
        if (ok)
            break;
        if (decoder != hinted)
            ok = TryDecoder(decoder, data, size, decoded);
    }
    if (!ok)
        return false;
    image_ = std::move(decoded);
    return true;
}

bool KitImage::Assign(DecodedImage image) {
    if (!PictureSizeAllowed(image.width, image.height) ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    image_ = std::move(image);
    return true;
}

void KitImage::Draw(Picture& target, int x, int y, int w, int h, const Rect* clip) const {
    if (!IsValid() || target.width <= 0 || target.height <= 0)
        return;
    const std::int64_t drawW = w < 0 ? image_.width : w;
    const std::int64_t drawH = h < 0 ? image_.height : h;
    if (drawW == 0 || drawH == 0)
        return;

    // The destination rectangle, cut to the target and the clipping rectangle.
    std::int64_t left = std::max<std::int64_t>(x, 0);
    std::int64_t top = std::max<std::int64_t>(y, 0);
    std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + drawW, target.width);
    std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + drawH, target.height);
    if (clip != nullptr) {
        left = std::max<std::int64_t>(left, clip->left);
        top = std::max<std::int64_t>(top, clip->top);
        right = std::min<std::int64_t>(right, clip->right);
        bottom = std::min<std::int64_t>(bottom, clip->bottom);
    }
    if (left >= right || top >= bottom)
        return;

    for (std::int64_t ty = top; ty < bottom; ++ty) {
        // Nearest neighbour: the source pixel whose span holds the start of the target pixel.
        const std::int64_t sy = (ty - y) * image_.height / drawH;
        const std::uint32_t* src =
            image_.pixels.data() + static_cast<std::size_t>(sy) * image_.width;
        std::uint32_t* dst = target.ScanLine(static_cast<int>(ty));
        for (std::int64_t tx = left; tx < right; ++tx) {
            const std::int64_t sx = (tx - x) * image_.width / drawW;
            const std::uint32_t p = src[sx];
            const std::uint32_t alpha = p >> 24;
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                dst[tx] = p & 0xFFFFFFu;
                continue;
            }
            const std::uint32_t q = dst[tx];
            std::uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t s = (p >> shift) & 255u;
                const std::uint32_t d = (q >> shift) & 255u;
                mixed |= ((s * alpha + d * (255u - alpha) + 127u) / 255u) << shift;
            }
            dst[tx] = mixed;
        }
    }
}

} // namespace mosaikon
