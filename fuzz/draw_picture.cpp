// Drawing decoded pictures with any geometry: the load dialog's DrawPicture with any mode
// and offsets, and the kit's Draw with any position, size and clipping rectangle into a
// pane of any size. The input is a 39-byte geometry record followed by a picture file.
// LoadInputPicture, which draws JPEG pictures row by row while they are decoded, must give
// the same outcome and the same pane as loading the whole picture and drawing it.
#include "fuzz/FuzzCheck.h"
#include "load/ImageKit.h"
#include "load/InputPicture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kGeometryBytes = 39;

std::int32_t Int32At(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return static_cast<std::int32_t>(v);
}
std::int16_t Int16At(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return static_cast<std::int16_t>(v);
}

// The picture file as a path: an anonymous in-memory file, reached through /proc/self/fd.
std::string AsFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = [] {
        const int made = ::memfd_create("mosaikon-picture", 0);
        FUZZ_CHECK(made >= 0);
        return made;
    }();
    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    if (size <= kGeometryBytes)
        return 0;
    const std::uint8_t* file = data + kGeometryBytes;
    const std::size_t fileSize = size - kGeometryBytes;
    const std::uint8_t flags = data[0];
    const int sizeIndex = (flags & 1) != 0 ? kSizeOriginal : kSizeFit;
    const bool keepAspect = (flags & 2) != 0;

    KitImage image;
    const bool loaded = image.LoadFromMemory(file, fileSize, kFormatNone);
    Picture streamedPane;
    LoadedPicture streamed;
    const bool streamedOk =
        LoadInputPicture(AsFile(file, fileSize), kFormatNone, streamedPane, sizeIndex, keepAspect,
                         Int16At(data + 1), Int16At(data + 3), streamed);
    FUZZ_CHECK(streamedOk == loaded);
    if (!loaded)
        return 0;

    const OffsetRange rangeX = OffsetBounds(image.Width(), Picture::kWidth);
    const OffsetRange rangeY = OffsetBounds(image.Height(), Picture::kHeight);
    FUZZ_CHECK(rangeX.low <= rangeX.high && rangeY.low <= rangeY.high);
    const int offsetX = ClampOffset(Int16At(data + 1), rangeX);
    const int offsetY = ClampOffset(Int16At(data + 3), rangeY);
    FUZZ_CHECK(offsetX >= rangeX.low && offsetX <= rangeX.high);
    FUZZ_CHECK(offsetY >= rangeY.low && offsetY <= rangeY.high);

    Picture pane;
    DrawPicture(image, pane, sizeIndex, keepAspect, offsetX, offsetY);
    FUZZ_CHECK(pane.width == Picture::kWidth && pane.height == Picture::kHeight);
    FUZZ_CHECK(pane.pixels.size() == static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight);

    FUZZ_CHECK(streamed.width == image.Width() && streamed.height == image.Height());
    const bool original = sizeIndex == kSizeOriginal;
    FUZZ_CHECK(streamed.offsetX == (original ? offsetX : 0));
    FUZZ_CHECK(streamed.offsetY == (original ? offsetY : 0));
    FUZZ_CHECK(streamedPane == pane);

    // The kit's own drawing with unchecked numbers, into a target of 0 to 511 columns and
    // 0 to 255 rows, with and without a clipping rectangle.
    const int targetWidth = ((flags >> 2) & 7) * 64 + (data[5] & 63);
    const int targetHeight = data[6];
    Picture target(targetWidth, targetHeight, 0x123456u);
    const KitImage::Rect clip{Int32At(data + 23), Int32At(data + 27), Int32At(data + 31),
                              Int32At(data + 35)};
    image.Draw(target, Int32At(data + 7), Int32At(data + 11), Int32At(data + 15),
               Int32At(data + 19), (flags & 0x20) != 0 ? &clip : nullptr);
    FUZZ_CHECK(target.pixels.size() ==
               static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight));
    return 0;
}
