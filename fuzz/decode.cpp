// One decoder of the image kit on its own, chosen at build time by MOSAIKON_FUZZ_DECODER.
// A decoder either refuses the input or gives a picture within the kit's limits whose
// pixel count matches its size.
#include "fuzz/FuzzCheck.h"
#include "load/ImageKit.h"

#include <cstdint>

#ifndef MOSAIKON_FUZZ_DECODER
#error "MOSAIKON_FUZZ_DECODER names the decoder to run"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    DecodedImage image;
    if (!MOSAIKON_FUZZ_DECODER(data, size, image))
        return 0;
    FUZZ_CHECK(PictureSizeAllowed(image.width, image.height));
    FUZZ_CHECK(image.pixels.size() ==
               static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    FUZZ_CHECK((image.background & 0xFF000000u) == 0);
    return 0;
}
