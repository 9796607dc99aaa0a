// The palette file loader. It reads a path, so each input is put into an anonymous
// in-memory file and loaded through /proc/self/fd. A file of 64 bytes or more gives the
// colours of its first 64 bytes (fourth byte of each record ignored); a shorter one is
// refused.
#include "fuzz/FuzzCheck.h"
#include "palette/PaletteFile.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    static const int fd = [] {
        const int made = ::memfd_create("mosaikon-palette", 0);
        FUZZ_CHECK(made >= 0);
        return made;
    }();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }

    const std::optional<Palette> palette = LoadPaletteFile(path);
    if (size < kPaletteFileSize) {
        FUZZ_CHECK(!palette.has_value());
        return 0;
    }
    FUZZ_CHECK(palette.has_value());
    for (std::size_t i = 0; i < palette->size(); ++i)
        FUZZ_CHECK((*palette)[i] == MakeColor(data[4 * i], data[4 * i + 1], data[4 * i + 2]));
    // Saving what was loaded writes the same colours with zero fourth bytes.
    const auto encoded = EncodePalette(*palette);
    for (std::size_t i = 0; i < encoded.size(); ++i)
        FUZZ_CHECK(encoded[i] == (i % 4 == 3 ? 0 : data[i]));
    return 0;
}
