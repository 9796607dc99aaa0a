// What the save-failure tests check a folder with (the bytes of a file, the names in it) and
// the private mount namespace that the tests with a small file system of their own mount in.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon::savefail {

// What was there before the save: a file whose bytes differ from anything a save writes.
inline const std::string kOldContent = "the file that was there before, kept byte for byte\n";

inline std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::set<std::string> Entries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The permission bits of the name itself (a link is not followed); 0 when it is not there.
inline mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The bytes of a file whose permissions may forbid even its owner to read it (mode 0000 or
// 0200). Root reads it as it is; anybody else owns it (the test made it) and lends it the
// owner's read bit for the reading, then gives its mode back.
inline std::string ReadWhateverItsMode(const std::filesystem::path& p) {
    if (::access(p.c_str(), R_OK) == 0)
        return Read(p);
    const mode_t mode = ModeOf(p);
    if (::chmod(p.c_str(), mode | S_IRUSR) != 0)
        return "(the file could not be made readable)";
    std::string bytes = Read(p);
    if (::chmod(p.c_str(), mode) != 0)
        return "(the file's mode could not be given back)";
    return bytes;
}

// Gives the calling process a mount namespace of its own whose mounts reach no other
// namespace, so that a test may mount a small file system that nobody else sees and that goes
// away with the process. Call it while the process has one thread. "" when done, else why not.
inline std::string MakePrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return "";
    if (errno == EINVAL)
        return "the root folder is no mount point (a chroot?): its mounts cannot be made private, "
               "and a test's mount could show outside";
    return std::string("making / private: ") + std::strerror(errno);
}

} // namespace mosaikon::savefail
