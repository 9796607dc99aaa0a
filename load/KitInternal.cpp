/*
 * Holds two notes per thread that decoders leave about a file, one on why it failed and one on a
 * picture that was filled in, and gives out pixel memory. Taking a note also clears it, so it is
 * reported once. AllocatePixels checks through SizeAllowed, so a refused size and exhausted memory
 * both end up in the failure note.
 */
#include "load/KitInternal.h"

#include <cerrno>
#include <new>
#include <utility>

namespace mosaikon::kit {

namespace {

thread_local FileFailure g_note;
thread_local bool g_filledIn = false;

} // namespace

void NoteTruncated() {
    // An earlier note, such as a refused size, is kept; SizeAllowed by contrast overwrites.
    if (g_note.kind == FileFailure::Kind::None)
        g_note.kind = FileFailure::Kind::Truncated;
}

void NoteFilledIn() {
    g_filledIn = true;
}

bool TakeFilledIn() {
    return std::exchange(g_filledIn, false);
}

bool SizeAllowed(std::int64_t width, std::int64_t height) {
    if (PictureSizeAllowed(width, height))
        return true;
    if (width <= 0 || height <= 0)
        return false; // no size at all: damaged, not large
    FileFailure note;
    if (width > kMaxPictureSide) {
        note.kind = FileFailure::Kind::TooWide;
        note.first = width;
        note.limit = kMaxPictureSide;
    } else if (height > kMaxPictureSide) {
        note.kind = FileFailure::Kind::TooHigh;
        note.first = height;
        note.limit = kMaxPictureSide;
    } else {
        note.kind = FileFailure::Kind::TooManyPixels;
        note.first = width;
        note.second = height;
        note.limit = kMaxPicturePixels;
    }
    g_note = note;
    return false;
}

FileFailure TakeDecoderNote() {
    return std::exchange(g_note, FileFailure{});
}

bool AllocatePixels(DecodedImage& out, std::int64_t width, std::int64_t height,
                    std::uint32_t fill) {
    // Emptied first and given its size last, so a refusal or failed allocation leaves a 0 x 0
    // picture.
    out.pixels.clear();
    out.width = 0;
    out.height = 0;
    if (!SizeAllowed(width, height))
        return false;
    try {
        out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    } catch (const std::bad_alloc&) {
        g_note = ReadFailure(ENOMEM);
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace mosaikon::kit
