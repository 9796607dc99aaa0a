// Writing a whole file so that a failure never destroys the file that was there.
#pragma once

#include <cstddef>
#include <string>

namespace mosaikon {

// Writes the bytes to a temporary file in the target's folder, flushes it and renames it
// over the target. Returns false, leaving any existing target as it was, when the
// temporary file cannot be created, a write stores fewer bytes than asked, or the
// rename fails (for instance when the target is a folder).
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);

} // namespace mosaikon
