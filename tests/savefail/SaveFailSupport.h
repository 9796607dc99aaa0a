// What the save-failure tests check a folder with: the bytes of a file and the names in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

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

} // namespace mosaikon::savefail
