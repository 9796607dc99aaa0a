/*
 * Opens a file chosen by the user, finds out whether it is a CharPad project or a plain data file,
 * and turns it into a character image. LoadLogoFile checks the kind of file and its size before it
 * reads more than three bytes, then hands the complete contents to ReadCharPadProject or ReadLogo.
 * Each failure comes back as a result with a null image and a sentence to show.
 */
#include "formats/LogoFile.h"

#include "formats/CharPadFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mosaikon {

namespace {

LogoReadResult Refused(std::string why) {
    return {nullptr, std::move(why), {}};
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value & 0xFFFFu);
    return text;
}

std::string CellName(int cell) {
    return "cell " + std::to_string(cell) + " (column " + std::to_string(cell % kScreenColumns) +
           ", row " + std::to_string(cell / kScreenColumns) + ")";
}

// Closes the descriptor on every path.
class OpenFile {
public:
    // O_NONBLOCK lets the open of a pipe without a writer return at once instead of waiting, so
    // that LoadLogoFile gets as far as its fstat check. O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal.
    explicit OpenFile(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, by then perhaps in use for another
    // file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

LogoReadResult ReadLogo(const std::uint8_t* data, std::size_t size) {
    // LoadLogoFile passes a null pointer together with a wrong size to get this message, so data
    // must not be touched before this check.
    if (size != kPrgFileSize)
        return Refused("The file has " + std::to_string(size) + " bytes; a logo has " +
                       std::to_string(kPrgFileSize) + ".");
    const unsigned load = data[0] | (static_cast<unsigned>(data[1]) << 8);
    if (load != 0x3C00)
        return Refused("The file loads at " + Hex4(load) + "; a logo loads at $3C00.");
    for (int cell = 0; cell < kCellCount; ++cell) {
        const unsigned value = data[kPrgColorRamOffset + static_cast<std::size_t>(cell)];
        if (value > 15)
            return Refused("The colour RAM value of " + CellName(cell) + " is " +
                           std::to_string(value) + "; colour codes are 0-15.");
    }
    const char* const registers[] = {"$D021", "$D022", "$D023"};
    for (std::size_t i = 0; i < 3; ++i) {
        const unsigned value = data[kPrgRegisterOffset + i];
        if (value > 15)
            return Refused(std::string("The colour of ") + registers[i] + " is " +
                           std::to_string(value) + "; colour codes are 0-15.");
    }

    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(data[kPrgRegisterOffset], data[kPrgRegisterOffset + 1],
                        data[kPrgRegisterOffset + 2]);
    int count = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const std::uint8_t color = data[kPrgColorRamOffset + i];
        image->ColorRam[i] = color;
        // Needs no range check: a byte cannot name a character beyond the 256 of the charset area.
        image->ScreenCodes[i] = data[kPrgScreenOffset + i];
        count = std::max(count, image->ScreenCodes[i] + 1);
        // Bit 3 of a colour RAM value makes the cell multicolour, hence the border between 7 and
        // 8.
        if (color < 8)
            ++image->HiresCount;
        else
            ++image->MultiCount;
    }
    for (int k = 0; k < kPrgCharsetCapacity; ++k) {
        auto& character = image->Charset[static_cast<std::size_t>(k)];
        for (std::size_t row = 0; row < 8; ++row) {
            character[row] = data[kPrgCharsetOffset + 8 * static_cast<std::size_t>(k) + row];
            if (character[row] != 0)
                count = std::max(count, k + 1);
        }
    }
    image->CharCount = count;
    image->Fits();
    return {std::move(image), {}, {}};
}

LogoReadResult LoadLogoFile(const std::string& fileName) {
    const OpenFile file(fileName);
    if (file.fd() < 0)
        return Refused("The file cannot be opened.");
    struct stat st {};
    // Asks the open descriptor and not the name, so the file checked here is the one read below. A
    // folder can be opened for reading, too, and is turned away here.
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return Refused("This is not a file.");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Reads until `bytes` is full or the file ends; false on a read error.
    std::vector<std::uint8_t> bytes;
    // The count is the total wanted in bytes, not the number to add: the second call keeps the
    // three bytes already there and reads on behind them. At the end the vector is cut back to
    // what really arrived.
    const auto readUpTo = [&file, &bytes](std::size_t count) {
        std::size_t got = bytes.size();
        bytes.resize(count);
        while (got < bytes.size()) {
            const ssize_t n = ::read(file.fd(), bytes.data() + got, bytes.size() - got);
            // A signal broke off the read before any byte came; this is no error, so it is tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return true;
    };
    // The first bytes tell a CharPad project; any other file of the wrong size is not read on.
    if (!readUpTo(3))
        return Refused("The file cannot be read.");
    const bool project = IsCharPadProject(bytes.data(), bytes.size());
    if (project && size > kMaxCharPadProjectBytes)
        return Refused("The project has " + std::to_string(size) +
                       " bytes; no CharPad project above " +
                       std::to_string(kMaxCharPadProjectBytes) + " bytes is read.");
    if (!project && size != kPrgFileSize)
        return ReadLogo(nullptr, static_cast<std::size_t>(size));
    // One byte more than the file has, so that a file that grew meanwhile is noticed.
    if (!readUpTo(static_cast<std::size_t>(size) + 1))
        return Refused("The file cannot be read.");
    // For a data file of 4074 bytes up to 4075 are asked for: 4075 received means it grew, fewer
    // than 4074 that it shrank.
    if (bytes.size() != size)
        return Refused("The file changed while it was read.");
    return project ? ReadCharPadProject(bytes.data(), bytes.size())
                   : ReadLogo(bytes.data(), bytes.size());
}

} // namespace mosaikon
