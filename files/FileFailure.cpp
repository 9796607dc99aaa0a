/*
 * Sorts the system's error numbers into kinds of failure, keeps the latest failure for each thread
 * and words it as a sentence. ReadFailure and WriteFailure share Classified and differ in the
 * kinds they pass to it. The error number is kept just for kinds whose sentence ends in
 * SystemWords.
 */
#include "files/FileFailure.h"

#include <cerrno>
#include <cstring>

namespace mosaikon {

namespace {

// One slot per thread, so a failure on one thread cannot replace the reason another is about to
// show. It starts as Kind::None.
thread_local FileFailure g_last;

// The system's refusal in a few words, lower case: the usual ones in the words a user
// knows them by, the rest as the system words them.
std::string SystemWords(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "read-only file system";
    case ENOSPC:
    case EDQUOT:
        return "disk full";
    default:
        break;
    }
    // Copied at once, since a later strerror call may overwrite the buffer. The text follows a
    // colon in the sentence, hence the small first letter: "Input/output error" becomes
    // "input/output error".
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// 1234567 as "1,234,567" (the value is not negative).
std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three: for 1234567 at i = 1 (6 left) and i = 4 (3 left). The test i > 0 keeps 123 from
        // becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// Rounds up to whole MiB, so a file one byte over a limit of 64 MiB is told as 65 MiB, not as the
// limit itself; 0 bytes stay 0.
std::string MiB(std::int64_t bytes) {
    return Grouped((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

} // namespace

std::string FailureText(const FileFailure& f) {
    using Kind = FileFailure::Kind;
    // There is no default case, so a compiler can warn when a new Kind has no sentence.
    switch (f.kind) {
    case Kind::None:
        return {};
    case Kind::NoName:
        return "No file name was given.";
    case Kind::FileMissing:
        return "The file does not exist.";
    case Kind::IsFolder:
        return "The name is a folder, not a file.";
    case Kind::NotRegularFile:
        return "The name is a device, pipe or socket, not a file.";
    case Kind::CannotRead:
        return "The file cannot be read: " + SystemWords(f.error) + ".";
    case Kind::FileTooLarge:
        return "The file holds " + MiB(f.first) + "; at most " + MiB(f.limit) + " are read.";
    case Kind::NotAPicture:
        return "The file is not a picture the program reads.";
    case Kind::Truncated:
        return "The file ends before its picture data does.";
    case Kind::TooWide:
        return "The picture is " + std::to_string(f.first) + " pixels wide; at most " +
               std::to_string(f.limit) + " are read.";
    case Kind::TooHigh:
        return "The picture is " + std::to_string(f.first) + " pixels high; at most " +
               std::to_string(f.limit) + " are read.";
    case Kind::TooManyPixels:
        return "The picture has " + std::to_string(f.first) + " x " + std::to_string(f.second) +
               " pixels; at most " + Grouped(f.limit) + " pixels are read.";
    case Kind::ShortPalette:
        return "A palette file holds exactly 64 bytes and this one has " + std::to_string(f.first) +
               ".";
    case Kind::FolderMissing:
        return "The folder does not exist.";
    case Kind::FolderNotWritable:
        return "The folder cannot be written: " + SystemWords(f.error) + ".";
    case Kind::ReadOnlyFile:
        return "The file is read-only.";
    case Kind::CannotWrite:
        return "The file cannot be written: " + SystemWords(f.error) + ".";
    }
    return {};
}

namespace {

// A missing name, a folder where a file belongs, or the system's refusal with its number.
FileFailure Classified(int error, FileFailure::Kind missing, FileFailure::Kind refused) {
    FileFailure f;
    // ENOTDIR, where a part of the path is not a folder, counts as missing too. The braces below
    // fill FileFailure by position, so the order of its fields matters here.
    if (error == ENOENT || error == ENOTDIR)
        f.kind = missing;
    else if (error == EISDIR)
        f.kind = FileFailure::Kind::IsFolder;
    else
        f = {refused, 0, 0, 0, error};
    return f;
}

} // namespace

FileFailure ReadFailure(int error) {
    return Classified(error, FileFailure::Kind::FileMissing, FileFailure::Kind::CannotRead);
}

// A full disk is told as "The folder cannot be written: disk full.", while EIO, for example,
// becomes CannotWrite.
FileFailure WriteFailure(int error) {
    // Refusals of the folder: a file cannot be made in it, or not be written to the end.
    const bool folder =
        error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
    return Classified(error, FileFailure::Kind::FolderMissing,
                      folder ? FileFailure::Kind::FolderNotWritable
                             : FileFailure::Kind::CannotWrite);
}

void SetFileFailure(const FileFailure& failure) {
    g_last = failure;
}

void ClearFileFailure() {
    g_last = FileFailure{};
}

// Refers to the thread's slot itself, which the next set, clear or take changes; copy it to keep
// it.
const FileFailure& LastFileFailure() {
    return g_last;
}

// The copy is made before the slot is reset, so a second call in a row gives Kind::None.
FileFailure TakeFileFailure() {
    FileFailure f = g_last;
    g_last = FileFailure{};
    return f;
}

} // namespace mosaikon
