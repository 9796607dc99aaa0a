#include "formats/LogoFile.h"

#include "formats/CharPadFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mosaikon {

namespace {

// Closes the descriptor on every path.
class OpenFile {
public:
    explicit OpenFile(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

LogoReadResult LoadLogoFile(const std::string& fileName) {
    const OpenFile file(fileName);
    if (file.fd() < 0)
        return RefusedLogo("The file cannot be opened.");
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return RefusedLogo("This is not a file.");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Reads until `bytes` is full or the file ends; false on a read error.
    std::vector<std::uint8_t> bytes;
    const auto readUpTo = [&file, &bytes](std::size_t count) {
        std::size_t got = bytes.size();
        bytes.resize(count);
        while (got < bytes.size()) {
            const ssize_t n = ::read(file.fd(), bytes.data() + got, bytes.size() - got);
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
        return RefusedLogo("The file cannot be read.");
    const bool project = IsCharPadProject(bytes.data(), bytes.size());
    if (project && size > kMaxCharPadProjectBytes)
        return RefusedLogo("The project has " + std::to_string(size) +
                           " bytes; no CharPad project above " +
                           std::to_string(kMaxCharPadProjectBytes) + " bytes is read.");
    if (!project && size != kPrgFileSize)
        return ReadLogo(nullptr, static_cast<std::size_t>(size));
    // One byte more than the file has, so that a file that grew meanwhile is noticed.
    if (!readUpTo(static_cast<std::size_t>(size) + 1))
        return RefusedLogo("The file cannot be read.");
    if (bytes.size() != size)
        return RefusedLogo("The file changed while it was read.");
    return project ? ReadCharPadProject(bytes.data(), bytes.size())
                   : ReadLogo(bytes.data(), bytes.size());
}

} // namespace mosaikon
