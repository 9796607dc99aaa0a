// The kit's load with each format hint of the load dialog: 0 (detect), 1 BMP, 2 GIF, 3 JPEG.
// The hint only decides which decoder is tried first, so either every hint loads the input
// or none does; BMP is also the first decoder detection tries, so hints 0 and 1 give the
// same picture. A failed load keeps the picture loaded before.
#include "fuzz/FuzzCheck.h"
#include "load/ImageKit.h"

#include <array>
#include <cstdint>

namespace {

using namespace mosaikon;

// A 2 x 1 picture, 24 bits per pixel, as a Windows bitmap: the picture every load starts
// from, so that a failed load can be seen to keep it.
constexpr std::array<std::uint8_t, 62> kStartBmp = {
    'B',  'M',  62,   0,    0,    0,    0, 0, 0, 0, 54, 0, 0, 0, // file header
    40,   0,    0,    0,    2,    0,    0, 0, 1, 0, 0,  0, 1, 0,
    24,   0, // info header: 2 x 1, 24 bits
    0,    0,    0,    0,    8,    0,    0, 0, 0, 0, 0,  0, 0, 0,
    0,    0,                                   //
    0,    0,    0,    0,    0,    0,    0, 0,  //
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0}; // blue, green, red twice; padding

void CheckConsistent(const KitImage& image) {
    FUZZ_CHECK(image.IsValid());
    FUZZ_CHECK(PictureSizeAllowed(image.Width(), image.Height()));
    FUZZ_CHECK(image.Image().pixels.size() ==
               static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const KitImage start = [] {
        KitImage image;
        FUZZ_CHECK(image.LoadFromMemory(kStartBmp.data(), kStartBmp.size(), kFormatNone));
        FUZZ_CHECK(image.Width() == 2 && image.Height() == 1);
        return image;
    }();

    std::array<KitImage, 4> loaded;
    std::array<bool, 4> ok{};
    for (int hint = 0; hint < 4; ++hint) {
        KitImage& image = loaded[static_cast<std::size_t>(hint)];
        image = start;
        ok[static_cast<std::size_t>(hint)] = image.LoadFromMemory(data, size, hint);
        if (ok[static_cast<std::size_t>(hint)]) {
            CheckConsistent(image);
        } else {
            FUZZ_CHECK(image.Image().pixels == start.Image().pixels);
            FUZZ_CHECK(image.Width() == start.Width() && image.Height() == start.Height());
        }
    }
    for (std::size_t hint = 1; hint < 4; ++hint)
        FUZZ_CHECK(ok[hint] == ok[0]);
    if (ok[0]) {
        FUZZ_CHECK(loaded[0].Width() == loaded[1].Width());
        FUZZ_CHECK(loaded[0].Height() == loaded[1].Height());
        FUZZ_CHECK(loaded[0].Image().pixels == loaded[1].Image().pixels);
        FUZZ_CHECK(loaded[0].BackgroundColor() == loaded[1].BackgroundColor());
    }
    return 0;
}
