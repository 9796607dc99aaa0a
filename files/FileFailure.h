// Why a file could not be read or written, told in plain words for the user: the message
// boxes show it below their message, the converter after its message.
#pragma once

#include <cstdint>
#include <string>

namespace mosaikon {

struct FileFailure {
    enum class Kind {
        None,
        NoName,            // no file name was given
        FileMissing,       // reading: the file does not exist
        IsFolder,          // the name is a folder
        NotRegularFile,    // the name is a device, a pipe or a socket
        CannotRead,        // reading: the system refused (error)
        FileTooLarge,      // reading: first = the file's bytes
        NotAPicture,       // no decoder takes the file
        Truncated,         // a decoder knew the file, and it ends before its picture data
        TooWide,           // first = the width, limit the widest read
        TooHigh,           // first = the height, limit the highest read
        TooManyPixels,     // first = width, second = height
        ShortPalette,      // first = the palette file's bytes
        FolderMissing,     // writing: the folder does not exist
        FolderNotWritable, // writing: the system refused a file in the folder (error)
        ReadOnlyFile,      // writing: the existing file may not be replaced
        CannotWrite,       // writing: any other refusal of the system (error)
    };
    Kind kind = Kind::None;
    std::int64_t first = 0;
    std::int64_t second = 0;
    std::int64_t limit = 0; // the most that is read, where the kind has a limit
    int error = 0;          // the system's error number, where the kind says so

    bool operator==(const FileFailure&) const = default;
};

// One sentence, starting with a capital and ending with a full stop; empty for Kind::None.
std::string FailureText(const FileFailure& failure);

// The failure of reading a file whose opening failed with the system's error number.
FileFailure ReadFailure(int error);
// The failure of making or writing a file in its folder with the system's error number.
FileFailure WriteFailure(int error);

// The failure of the engine's last file operation on this thread that failed, as the
// system's errno is kept: every load and save of the engine clears it when it starts and
// sets it when it fails for a reason it can tell. TakeFileFailure hands it over and clears it.
void SetFileFailure(const FileFailure& failure);
void ClearFileFailure();
const FileFailure& LastFileFailure();
FileFailure TakeFileFailure();

} // namespace mosaikon
