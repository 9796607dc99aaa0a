#include "load/KitInternal.h"

#include <new>

namespace mosaikon::kit {

bool AllocatePixels(DecodedImage& out, std::int64_t width, std::int64_t height,
                    std::uint32_t fill) {
    out.pixels.clear();
    out.width = 0;
    out.height = 0;
    if (!PictureSizeAllowed(width, height))
        return false;
    try {
        out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace mosaikon::kit
