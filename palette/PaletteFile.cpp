/*
 * Reads and writes palettes as fixed-size files of four-byte records. LoadPaletteFile gets its
 * bytes from ReadFileStart, which refuses whatever is not a regular file, and then insists on the
 * full size. A refusal is recorded as the thread's file failure, so callers can tell the user the
 * reason. Saving encodes the palette first and leaves the file handling to WriteWholeFile.
 */
#include "palette/PaletteFile.h"

#include "files/FileFailure.h"
#include "files/FileWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon {

std::optional<std::size_t> ReadFileStart(const std::string& path, unsigned char* bytes,
                                         std::size_t size) {
    if (path.empty()) {
        SetFileFailure({FileFailure::Kind::NoName});
        return std::nullopt;
    }
    // O_NONBLOCK matters because the kind of file is checked only after opening: without it,
    // opening a pipe that has no writer would wait here. O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetFileFailure(ReadFailure(errno));
        return std::nullopt;
    }
    std::size_t done = 0;
    struct stat st {};
    std::optional<std::size_t> result;
    // Asking the open descriptor instead of the path makes sure that the file checked is the file
    // read.
    if (::fstat(fd, &st) != 0) {
        SetFileFailure(ReadFailure(errno));
    } else if (S_ISDIR(st.st_mode)) {
        SetFileFailure({FileFailure::Kind::IsFolder});
    } else if (!S_ISREG(st.st_mode)) {
        SetFileFailure({FileFailure::Kind::NotRegularFile});
    } else {
        result = 0;
        // read may deliver fewer bytes than asked for, so it is repeated until the buffer is full
        // or the file ends. A call interrupted by a signal is simply tried again.
        while (done < size) {
            const ssize_t n = ::read(fd, bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                SetFileFailure(ReadFailure(errno));
                result.reset();
                break;
            }
            // The end of the file is no failure here; the caller sees it from the smaller count.
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (result)
            result = done;
    }
    ::close(fd);
    return result;
}

std::optional<Palette> LoadPaletteFile(const std::string& path) {
    ClearFileFailure();
    std::array<unsigned char, kPaletteFileSize> bytes{};
    const std::optional<std::size_t> read = ReadFileStart(path, bytes.data(), bytes.size());
    if (!read)
        return std::nullopt; // no regular file, or unreadable
    if (*read != bytes.size()) {
        FileFailure failure{FileFailure::Kind::ShortPalette};
        failure.first = static_cast<std::int64_t>(*read);
        SetFileFailure(failure);
        return std::nullopt;
    }
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Entry 2, for example, takes bytes 8, 9 and 10 as red, green and blue.
        const unsigned char* rec = bytes.data() + 4 * i;
        palette[i] = MakeColor(rec[0], rec[1], rec[2]);
    }
    return palette;
}

std::array<std::uint8_t, kPaletteFileSize> EncodePalette(const Palette& palette) {
    std::array<std::uint8_t, kPaletteFileSize> bytes{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        bytes[4 * i] = static_cast<std::uint8_t>(RedOf(palette[i]));
        bytes[4 * i + 1] = static_cast<std::uint8_t>(GreenOf(palette[i]));
        bytes[4 * i + 2] = static_cast<std::uint8_t>(BlueOf(palette[i]));
        bytes[4 * i + 3] = 0;
    }
    return bytes;
}

bool SavePaletteFile(const std::string& path, const Palette& palette) {
    const auto bytes = EncodePalette(palette);
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

} // namespace mosaikon
