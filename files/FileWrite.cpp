#include "files/FileWrite.h"

#include "files/FileFailure.h"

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

// More links than this in a row are taken for a loop, as the kernel takes them.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The text of the symbolic link at path; empty when it cannot be read.
std::string ReadLink(const std::string& path, std::size_t sizeHint) {
    std::string text(sizeHint + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        if (text.size() > 65536)
            return {}; // longer than any path the system takes
        text.resize(text.size() * 2);
    }
}

// Where a save to path goes: symbolic links are followed, one after the other, to the name
// they end at, which is then replaced (or made, when the last link dangles). Sets exists
// and st from that name. False, with errno telling why, when a link cannot be read, the
// links loop, or the name cannot be looked at for another reason than not being there.
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            target = current;
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            exists = true;
            return true;
        }
        errno = 0;
        const std::string link = ReadLink(current, static_cast<std::size_t>(st.st_size));
        if (link.empty()) {
            errno = errno != 0 ? errno : ENAMETOOLONG;
            return false;
        }
        // A relative link is read from the folder the link is in.
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// Whether the user may replace the existing file. The system's own check for this process
// decides, so that owner, group, other and access control lists count as for any write.
// A process that may write everything (root) is still refused a file without any write
// bit: someone made it read-only on purpose, and a save does not undo that.
// Tells why it may not: the file is read-only (for this user), or its file system is.
bool MayReplace(const std::string& target, const struct stat& st, FileFailure& why) {
    why = FileFailure{FileFailure::Kind::ReadOnlyFile};
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    if (errno == EROFS)
        why = WriteFailure(EROFS);
    return false;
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

// The checks before a save: the name the save replaces (or makes), whether it exists and
// its status. False, with the reason in why, when the path is empty, its links cannot be
// followed, or it names a folder, a device or a file the user may not replace.
bool CheckTarget(const std::string& path, std::string& target, bool& exists, struct stat& st,
                 FileFailure& why) {
    if (path.empty()) {
        why = FileFailure{FileFailure::Kind::NoName};
        return false;
    }
    if (!ResolveTarget(path, target, exists, st)) {
        why = WriteFailure(errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        why = FileFailure{FileFailure::Kind::IsFolder};
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        why = FileFailure{FileFailure::Kind::NotRegularFile}; // never replaced by a file
        return false;
    }
    return !exists || MayReplace(target, st, why);
}

// The file a save to path lands in, as a device and inode pair plus a name: for an existing
// file the name is empty; for one still to be made the pair is its folder's.
struct Landing {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    bool operator==(const Landing&) const = default;
};

bool LandingOf(const std::string& path, Landing& landing) {
    std::string target;
    bool exists = false;
    struct stat st {};
    if (path.empty() || !ResolveTarget(path, target, exists, st))
        return false;
    if (!exists) {
        if (::stat(FolderOf(target).c_str(), &st) != 0)
            return false;
        const auto slash = target.find_last_of('/');
        landing.name = slash == std::string::npos ? target : target.substr(slash + 1);
    }
    landing.device = st.st_dev;
    landing.inode = st.st_ino;
    return true;
}

} // namespace

bool NamesOneFile(const std::string& a, const std::string& b) {
    Landing first, second;
    return LandingOf(a, first) && LandingOf(b, second) && first == second;
}

std::optional<std::string> SaveLandingKey(const std::string& path) {
    Landing landing;
    if (!LandingOf(path, landing))
        return std::nullopt;
    return std::to_string(landing.device) + ':' + std::to_string(landing.inode) + ':' +
           landing.name;
}

bool CanWriteWholeFile(const std::string& path) {
    ClearFileFailure();
    std::string target;
    bool exists = false;
    struct stat st {};
    FileFailure why;
    if (!CheckTarget(path, target, exists, st, why)) {
        SetFileFailure(why);
        return false;
    }
    if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
        SetFileFailure(WriteFailure(errno));
        return false;
    }
    return true;
}

bool WriteWholeFiles(const std::vector<WholeFile>& files) {
    for (const WholeFile& file : files)
        if (!CanWriteWholeFile(file.path))
            return false;
    // The first failure is the one told: a later file's save clears the reason as it starts.
    bool ok = true;
    FileFailure first;
    for (const WholeFile& file : files) {
        if (!WriteWholeFile(file.path, file.data, file.size) && ok) {
            ok = false;
            first = LastFileFailure();
        }
    }
    if (!ok)
        SetFileFailure(first);
    return ok;
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
    ClearFileFailure();
    const auto fail = [](FileFailure failure) {
        SetFileFailure(failure);
        return false;
    };
    std::string target;
    bool exists = false;
    struct stat st {};
    FileFailure refused;
    if (!CheckTarget(path, target, exists, st, refused))
        return fail(refused);

    std::string tmpl = FolderOf(target) + "/.mosaikon-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return fail(WriteFailure(errno));
    int error = 0;
    errno = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    bool ok = step(WriteAll(fd, static_cast<const unsigned char*>(data), size));
    // Keep the permissions of the file we replace; a new file gets the usual 0666 & ~umask.
    if (ok) {
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            mode = 0666 & ~CurrentUmask();
        }
        ok = step(::fchmod(fd, mode) == 0);
    }
    ok = ok && step(::fsync(fd) == 0);
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(::rename(tmpl.c_str(), target.c_str()) == 0);
    if (!ok) {
        ::unlink(tmpl.c_str());
        return fail(WriteFailure(error));
    }
    return true;
}

} // namespace mosaikon
