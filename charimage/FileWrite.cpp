#include "charimage/FileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The process's file mode creation mask. Setting it and putting it back, the only portable
// way to read it, races with other threads doing the same: one of them can read the 0 the
// other has just set and leave it in place for good. Linux tells the mask without changing
// it; elsewhere the change is made under a lock.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    static std::mutex lock;
    const std::lock_guard hold(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    if (path.empty())
        return false;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false; // a folder or a device is never replaced by a file

    std::string tmpl = FolderOf(path) + "/.mosaikon-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
    // Keep the permissions of the file we replace; a new file gets the usual 0666 & ~umask.
    if (ok) {
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            mode = 0666 & ~CurrentUmask();
        }
        ok = ::fchmod(fd, mode) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmpl.c_str());
    return ok;
}

} // namespace mosaikon
