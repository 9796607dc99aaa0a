// Writing a whole file so that a failure never destroys the file that was there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

// Writes the bytes to a temporary file in the target's folder, flushes it and renames it
// over the target, which keeps its permissions. Returns false, leaving any existing target
// as it was, when the temporary file cannot be created, a write stores fewer bytes than
// asked, or the rename fails (for instance when the target is a folder).
//
// A path that is a symbolic link (or a chain of them) saves to the file the last link
// points to, in that file's folder; the links stay as they are. A link that points to
// nothing makes the file it names.
//
// An existing file the user may not write is refused and left as it was: the system's
// write check for this process decides, and a file without any write bit is refused even
// to a process that may write everything (root).
//
// A file with several hard links is replaced like any other: the saved name gets the new
// bytes as a file of its own, and the other names keep the bytes from before. Writing into
// the shared file instead would break the promise above: a save that fails half-way would
// leave it half-written under every name.
//
// A failure sets the thread's file failure (files/FileFailure.h): the folder is missing
// or cannot be written (permission denied, read-only file system, disk full), the name is a
// folder, the file is read-only.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);

// Whether WriteWholeFile would get past its checks for this path: the links can be
// followed, an existing target is a regular file the user may replace, and a new file can
// be made in the target's folder. Writes nothing.
bool CanWriteWholeFile(const std::string& path);

// One file of a save that writes several.
struct WholeFile {
    std::string path;
    const void* data = nullptr;
    std::size_t size = 0;
};

// Writes the files one after the other with WriteWholeFile. Every target is checked with
// CanWriteWholeFile first, so that a refusal leaves all of them as they were; false when
// any of them is not written.
bool WriteWholeFiles(const std::vector<WholeFile>& files);

// Whether a save to a and a save to b would land in one file: symbolic links are followed
// as WriteWholeFile follows them, an existing file is known by its device and inode (so
// hard links and folders reached through links count as one), and a file still to be made
// by its folder and name. False when either path is empty or its links cannot be followed.
bool NamesOneFile(const std::string& a, const std::string& b);

// The file a save to path lands in, as NamesOneFile tells them apart: two paths land in one
// file exactly when both have a key and the keys are equal. For many paths at once, where
// comparing every pair would not end in time. Nothing when the path is empty or its links
// cannot be followed.
std::optional<std::string> SaveLandingKey(const std::string& path);

} // namespace mosaikon
