// Pictures written as PNG files for the PC.
#pragma once

#include "palette/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mosaikon {

constexpr int kMinPngScale = 1;
constexpr int kMaxPngScale = 8;

// The picture as an 8-bit RGB PNG, every pixel enlarged to scale x scale pixels (1-8).
// Empty when the scale is out of range, the picture has no pixels or its pixel buffer
// does not match its size.
std::vector<std::uint8_t> EncodePng(const Picture& picture, int scale);
// Writes EncodePng's bytes through a temporary file; false (any existing file left as it
// was) when the picture cannot be encoded or the file cannot be written.
bool SavePng(const Picture& picture, int scale, const std::string& fileName);

} // namespace mosaikon
