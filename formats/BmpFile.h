// The 32-bit Windows bitmap the program writes.
#pragma once

#include "palette/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mosaikon {

constexpr std::size_t kBmpHeaderSize = 54;

// 54 header bytes then the rows bottom first, each pixel blue, green, red, 0. Any picture
// size; empty when the picture has no pixels, its pixel buffer does not match its size, or
// the file would not fit the format's 32-bit size field.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);
// Writes EncodeBmp's bytes through a temporary file; false (any existing file left as it
// was) when the picture cannot be encoded or the file cannot be written.
bool SaveBmpFile(const std::string& path, const Picture& picture);

} // namespace mosaikon
