#include "load/ImageKit.h"

#include "load/KitInternal.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mosaikon {

namespace {

using Decoder = bool (*)(const std::uint8_t*, std::size_t, DecodedImage&);

// The order in which the content is tried when no hint is given or the hinted decoder
// fails.
constexpr Decoder kDetectionOrder[] = {DecodeBmp,  DecodeJpeg,    DecodeIco, DecodeGif,
                                       DecodePng,  DecodeTiff,    DecodeTga, DecodePcx,
                                       DecodeWbmp, DecodeJpeg2000};

// Formats without a signature of their own take many a file that is no picture at all for
// one of theirs; what their decoders note about a file is not told.
bool HasSignature(Decoder decoder) {
    return decoder != DecodeTga && decoder != DecodePcx && decoder != DecodeWbmp;
}

Decoder HintedDecoder(int hint) {
    switch (hint) {
    case kFormatBmp:
        return DecodeBmp;
    case kFormatGif:
        return DecodeGif;
    case kFormatJpeg:
        return DecodeJpeg;
    default:
        return nullptr;
    }
}

// The JPEG decoder handing its rows to a sink; any exception that escapes it counts as a
// failed decode.
bool TryStreaming(const std::uint8_t* data, std::size_t size, kit::RowSink& sink) {
    try {
        return kit::DecodeJpegRows(data, size, sink);
    } catch (const std::exception&) {
        return false;
    }
}

// Runs one decoder; any exception that escapes it counts as a failed decode.
bool TryDecoder(Decoder decoder, const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    out = DecodedImage{};
    bool ok = false;
    try {
        ok = decoder(data, size, out);
    } catch (const std::exception&) {
        ok = false;
    }
    const bool consistent = ok && PictureSizeAllowed(out.width, out.height) &&
                            out.pixels.size() == static_cast<std::size_t>(out.width) *
                                                     static_cast<std::size_t>(out.height);
    if (!consistent)
        out = DecodedImage{};
    return consistent;
}

} // namespace

bool KitImage::Load(const std::string& path, int formatHint) {
    ClearFileFailure();
    std::vector<std::uint8_t> bytes;
    if (!kit::ReadWholeFile(path, bytes))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size(), formatHint);
}

bool KitImage::LoadFromMemory(const std::uint8_t* data, std::size_t size, int formatHint) {
    DecodedImage decoded;
    if (kit::DecodeInOrder(data, size, formatHint, decoded) != kit::DecodeOutcome::Decoded)
        return false;
    image_ = std::move(decoded);
    return true;
}

namespace kit {

PictureFile::~PictureFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool PictureFile::Open(const std::string& path) {
    if (fd_ >= 0)
        return false;
    if (path.empty()) {
        SetFileFailure({FileFailure::Kind::NoName});
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetFileFailure(ReadFailure(errno));
        return false;
    }
    struct stat st {};
    FileFailure refused;
    if (::fstat(fd, &st) != 0) {
        refused = ReadFailure(errno);
    } else if (S_ISDIR(st.st_mode)) {
        refused.kind = FileFailure::Kind::IsFolder;
    } else if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        refused.kind = FileFailure::Kind::NotRegularFile;
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) {
        refused.kind = FileFailure::Kind::FileTooLarge;
        refused.first = static_cast<std::int64_t>(st.st_size);
        refused.limit = static_cast<std::int64_t>(kMaxPictureFileBytes);
    }
    if (refused.kind != FileFailure::Kind::None) {
        SetFileFailure(refused);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t PictureFile::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (fd_ < 0 || failed_ || done_ >= size_)
        return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - done_));
    while (true) {
        const ssize_t n = ::read(fd_, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetFileFailure(ReadFailure(errno));
            failed_ = true;
            return 0;
        }
        done_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }
}

bool PictureFile::ReadRest(std::vector<std::uint8_t>& bytes) {
    if (fd_ < 0 || failed_)
        return false;
    const std::size_t start = bytes.size();
    try {
        // One byte more than announced tells a file that grew while it was read.
        bytes.resize(start + static_cast<std::size_t>(size_ - std::min(done_, size_)) + 1);
        std::size_t at = start;
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd_, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                SetFileFailure(ReadFailure(errno));
                failed_ = true;
                break;
            }
            if (n == 0)
                break;
            at += static_cast<std::size_t>(n);
            done_ += static_cast<std::uint64_t>(n);
        }
        bytes.resize(at);
    } catch (const std::bad_alloc&) {
        SetFileFailure(ReadFailure(ENOMEM));
        failed_ = true;
    }
    if (!failed_ && done_ > size_)
        SetFileFailure(ReadFailure(EAGAIN)); // the file grows while it is read
    return !failed_ && done_ <= size_;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    PictureFile file;
    if (!file.Open(path) || !file.ReadRest(bytes)) {
        bytes.clear();
        return false;
    }
    return true;
}

namespace {

// The file's bytes as they are read, one buffer at a time, after a first piece read before.
class FileSource final : public ByteSource {
public:
    FileSource(PictureFile& file, std::vector<std::uint8_t>& buffer, std::size_t first)
        : file_(file), buffer_(buffer), first_(first) {}
    std::size_t Next(const std::uint8_t*& bytes) override {
        bytes = buffer_.data();
        if (first_ > 0)
            return std::exchange(first_, 0);
        return file_.Read(buffer_.data(), buffer_.size());
    }

private:
    PictureFile& file_;
    std::vector<std::uint8_t>& buffer_;
    std::size_t first_;
};

// Streamed JPEG data is read in pieces of this size.
constexpr std::size_t kStreamPiece = 32 * 1024;

// DecodeInOrder with one decoder left out.
DecodeOutcome DecodeInOrderExcept(const std::uint8_t* data, std::size_t size, int formatHint,
                                  DecodedImage& out, RowSink* jpegSink, Decoder skipped) {
    out = DecodedImage{};
    // Why the file fails: what the first decoder that knew it noted, else that none knew it.
    FileFailure why{FileFailure::Kind::NotAPicture};
    if (data == nullptr || size == 0) {
        SetFileFailure(why);
        return DecodeOutcome::Failed;
    }
    auto attempt = [&](Decoder decoder) {
        if (decoder == skipped)
            return DecodeOutcome::Failed;
        (void)TakeDecoderNote();
        (void)TakeFilledIn();
        DecodeOutcome outcome = DecodeOutcome::Failed;
        if (decoder == DecodeJpeg && jpegSink != nullptr)
            outcome = TryStreaming(data, size, *jpegSink) ? DecodeOutcome::Streamed
                                                          : DecodeOutcome::Failed;
        else
            outcome = TryDecoder(decoder, data, size, out) ? DecodeOutcome::Decoded
                                                           : DecodeOutcome::Failed;
        out.cutOff = TakeFilledIn() && outcome != DecodeOutcome::Failed;
        const FileFailure note = TakeDecoderNote();
        if (outcome == DecodeOutcome::Failed && HasSignature(decoder) &&
            note.kind != FileFailure::Kind::None && why.kind == FileFailure::Kind::NotAPicture)
            why = note;
        return outcome;
    };
    const Decoder hinted = HintedDecoder(formatHint);
    if (hinted != nullptr) {
        const DecodeOutcome outcome = attempt(hinted);
        if (outcome != DecodeOutcome::Failed)
            return outcome;
    }
    for (const Decoder decoder : kDetectionOrder) {
        if (decoder == hinted)
            continue;
        const DecodeOutcome outcome = attempt(decoder);
        if (outcome != DecodeOutcome::Failed)
            return outcome;
    }
    SetFileFailure(why);
    return DecodeOutcome::Failed;
}

} // namespace

DecodeOutcome DecodeFileInOrder(const std::string& path, int formatHint, DecodedImage& out,
                                RowSink* jpegSink) {
    ClearFileFailure();
    out = DecodedImage{};
    std::vector<std::uint8_t> bytes;
    if (jpegSink == nullptr) {
        if (!ReadWholeFile(path, bytes))
            return DecodeOutcome::Failed;
        return DecodeInOrder(bytes.data(), bytes.size(), formatHint, out);
    }

    PictureFile file;
    if (!file.Open(path))
        return DecodeOutcome::Failed;
    try {
        bytes.resize(kStreamPiece);
    } catch (const std::bad_alloc&) {
        return DecodeOutcome::Failed;
    }
    const std::size_t first = file.Read(bytes.data(), bytes.size());
    // No decoder tried before the JPEG decoder takes data that starts with a JPEG marker
    // (BMP files start with "BM", GIF files with "GIF8"), and that decoder wants 4 bytes.
    const bool jpeg = !file.Failed() && file.Size() >= 4 && first >= 3 && bytes[0] == 0xFF &&
                      bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if (jpeg) {
        FileSource source(file, bytes, first);
        bool ok = false;
        (void)TakeDecoderNote();
        (void)TakeFilledIn();
        try {
            ok = DecodeJpegRows(source, *jpegSink);
        } catch (const std::exception&) {
            ok = false;
        }
        const FileFailure jpegNote = TakeDecoderNote();
        out.cutOff = TakeFilledIn() && ok;
        if (ok && !file.Failed())
            return DecodeOutcome::Streamed;
        out.cutOff = false;
        // Whatever went wrong, the whole file goes the usual way. When every byte was read,
        // the JPEG decoder has already refused exactly this data (it decodes the same from
        // pieces as from the whole) and is not run over it a second time.
        const Decoder refused = file.Failed() ? nullptr : DecodeJpeg;
        if (!ReadWholeFile(path, bytes))
            return DecodeOutcome::Failed;
        const DecodeOutcome outcome =
            DecodeInOrderExcept(bytes.data(), bytes.size(), formatHint, out, jpegSink, refused);
        // The JPEG decoder, not run again, knew the file: what it noted tells why.
        if (outcome == DecodeOutcome::Failed && refused != nullptr &&
            jpegNote.kind != FileFailure::Kind::None &&
            LastFileFailure().kind == FileFailure::Kind::NotAPicture)
            SetFileFailure(jpegNote);
        return outcome;
    }
    // The first piece begins the whole data.
    bytes.resize(first);
    if (!file.ReadRest(bytes))
        return DecodeOutcome::Failed;
    return DecodeInOrder(bytes.data(), bytes.size(), formatHint, out, jpegSink);
}

DecodeOutcome DecodeInOrder(const std::uint8_t* data, std::size_t size, int formatHint,
                            DecodedImage& out, RowSink* jpegSink) {
    return DecodeInOrderExcept(data, size, formatHint, out, jpegSink, nullptr);
}

} // namespace kit

} // namespace mosaikon
