// The 64-byte palette file: 16 records of red, green, blue, 0.
#pragma once

#include "palette/Color.h"

#include <optional>
#include <string>

namespace mosaikon {

constexpr std::size_t kPaletteFileSize = 64;

// Reads up to size bytes from the start of a regular file. Folders, devices and pipes are
// refused without reading: a pipe without a writer would block the read for ever. Returns
// the bytes read; on a refusal nothing, with the thread's file failure set.
std::optional<std::size_t> ReadFileStart(const std::string& path, unsigned char* bytes,
                                         std::size_t size);

// Reads the first 64 bytes of a palette file. Returns nothing when the file cannot be
// opened, is no regular file (a folder, device or pipe) or is shorter than 64 bytes. The
// fourth byte of each record is ignored. A refusal sets the thread's file failure
// (files/FileFailure.h).
std::optional<Palette> LoadPaletteFile(const std::string& path);

// The 64 bytes of a palette; each record is red, green, blue, 0.
std::array<std::uint8_t, kPaletteFileSize> EncodePalette(const Palette& palette);

// Writes the palette through a temporary file that replaces the target only when
// every byte was written; an existing file is untouched on failure.
bool SavePaletteFile(const std::string& path, const Palette& palette);

} // namespace mosaikon
