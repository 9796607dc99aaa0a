// The 32-bit Windows bitmap the program writes.
#pragma once

#include "palette/Color.h"

#include <string>

namespace mosaikon {

// 54 header bytes then the rows bottom first, each pixel blue, green, red, 0.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);
bool SaveBmpFile(const std::string& path, const Picture& picture);

} // namespace mosaikon
