// Loading without holding the whole picture: JPEG data decoded piece by piece, and the input
// picture drawn while the file is decoded, against decoding everything first.
#include "load/InputPicture.h"
#include "load/KitInternal.h"
#include "tests/load/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace mosaikon {
namespace {

using testing::KitData;
using testing::ReadBytes;
using testing::Scratch;

// Sends the same input along two routes and demands the same result. JPEG data goes through
// DecodeJpeg at once, and through kit::DecodeJpegRows, where Pieces can supply the bytes and
// KeptRows collects the rows. For whole files LoadThenDraw gives the expected pane, against which
// LoadInputPicture is checked with different hints, sizes and offsets. Success or refusal must
// agree first; pixels are compared only when both routes succeed. Placement is also tested alone,
// by its numbers.
std::string Photo(const std::string& name) {
    return std::string(MOSAIKON_PHOTOS_DIR) + "/" + name;
}

// Keeps the rows it is given in a picture, checking that they come in order. Each row
// buffer starts out with a pixel no JPEG decodes to (alpha is always 255 there), so that a
// pixel the decoder leaves out shows.
class KeptRows final : public kit::RowSink {
public:
    // Must run before the first row, because it sizes both buffers. It does not reset next, so one
    // KeptRows serves one decode.
    bool Start(int width, int height) override {
        image.width = width;
        image.height = height;
        // A row that is never delivered stays 0, which differs from an opaque decoded pixel and so
        // shows in the comparison.
        image.pixels.assign(static_cast<std::size_t>(width) * height, 0u);
        row.resize(static_cast<std::size_t>(width));
        return true;
    }
    std::uint32_t* RowBuffer(int y) override {
        EXPECT_EQ(y, next);
        std::fill(row.begin(), row.end(), 0x12345678u);
        return row.data();
    }
    void RowDone(int y) override {
        // RowBuffer and RowDone must be called in turn with the same y, since only this method
        // moves next on.
        EXPECT_EQ(y, next);
        std::copy(row.begin(), row.end(),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
        ++next;
    }

    DecodedImage image;
    std::vector<std::uint32_t> row;
    // The row expected next; after a complete decode it equals the picture's height.
    int next = 0;
};

// Hands out the data in pieces whose lengths follow the pattern, over and over.
class Pieces final : public kit::ByteSource {
public:
    // Keeps a reference to the data, which must outlive this object. The lengths must not be
    // empty, as they are the divisor in Next, and none may be 0, as a piece of 0 bytes means the
    // end.
    Pieces(const std::vector<std::uint8_t>& data, std::vector<std::size_t> lengths)
        : data_(data), lengths_(std::move(lengths)) {}
    std::size_t Next(const std::uint8_t*& bytes) override {
        // The end is repeatable: further calls keep returning 0.
        if (at_ >= data_.size())
            return 0;
        // The last piece is shortened to what is left: 10 bytes with lengths 2, 1, 3, 509 arrive
        // as 2, 1, 3 and 4.
        const std::size_t n = std::min(lengths_[turn_++ % lengths_.size()], data_.size() - at_);
        // A copy of its own, so that a piece used after the next call would show.
        piece_.assign(data_.begin() + static_cast<std::ptrdiff_t>(at_),
                      data_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        bytes = piece_.data();
        return n;
    }

private:
    const std::vector<std::uint8_t>& data_;
    std::vector<std::size_t> lengths_;
    std::vector<std::uint8_t> piece_;
    std::size_t at_ = 0;
    std::size_t turn_ = 0;
};

// A space in the name marks damaged data, which is allowed to fail; a plain file name must decode.
struct JpegCase {
    std::string name;
    std::vector<std::uint8_t> data;
};

// Whole, baseline and progressive, sub-sampled, grey, CMYK, and damaged data.
std::vector<JpegCase> JpegCases() {
    std::vector<JpegCase> cases;
    for (const char* file :
         {"blocks.jpg", "blocks-grey.jpg", "blocks-cmyk.jpg", "blocks-progressive.jpg"})
        cases.push_back({file, ReadBytes(KitData(file))});
    // Several damaged cases start from their own copy of these bytes, so each shows one kind of
    // damage.
    const std::vector<std::uint8_t> rocket = ReadBytes(Photo("rocket.jpg"));
    cases.push_back({"rocket.jpg", rocket});
    cases.push_back(
        {"rocket.jpg cut in half",
         std::vector<std::uint8_t>(rocket.begin(), rocket.begin() + rocket.size() / 2)});
    std::vector<std::uint8_t> damaged = rocket;
    // The first 2000 bytes stay as they are. Flipping with a value other than 0 changes each byte
    // it touches.
    for (std::size_t at = 2000; at + 8 < damaged.size(); at += damaged.size() / 23)
        damaged[at] ^= 0x5A;
    cases.push_back({"rocket.jpg with flipped bytes", damaged});
    std::vector<std::uint8_t> markers = rocket;
    for (std::size_t at = 5000; at + 8 < markers.size(); at += markers.size() / 7) {
        markers[at] = 0xFF;
        markers[at + 1] = 0xD9; // an end of image in the middle of the data
    }
    cases.push_back({"rocket.jpg with stray markers", markers});
    const std::vector<std::uint8_t> progressive = ReadBytes(KitData("blocks-progressive.jpg"));
    cases.push_back({"blocks-progressive.jpg cut short",
                     std::vector<std::uint8_t>(progressive.begin(),
                                               progressive.begin() + progressive.size() * 2 / 3)});
    return cases;
}

TEST(StreamedJpeg, PiecesGiveTheSamePixelsAsTheWholeData) {
    // Pieces of one byte split every marker and length field, the uneven pattern moves the breaks
    // about, and the last length is large enough to hand over the data in one piece.
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {7}, {2, 1, 3, 509}, {4096}, {32 * 1024}, {std::size_t{1} << 30}};
    for (const JpegCase& c : JpegCases()) {
        SCOPED_TRACE(c.name);
        DecodedImage whole;
        const bool wholeOk = DecodeJpeg(c.data.data(), c.data.size(), whole);
        // Without this check an intact file that both routes refuse would pass as agreement.
        ASSERT_TRUE(wholeOk || c.name.find(' ') != std::string::npos);
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(::testing::Message() << "first piece " << pattern[0]);
            Pieces pieces(c.data, pattern);
            KeptRows rows;
            const bool ok = kit::DecodeJpegRows(pieces, rows);
            ASSERT_EQ(ok, wholeOk);
            // Rows delivered before a failure are not compared; only the refusal itself has to
            // match.
            if (!ok)
                continue;
            EXPECT_EQ(rows.next, whole.height);
            EXPECT_EQ(rows.image.width, whole.width);
            EXPECT_EQ(rows.image.height, whole.height);
            EXPECT_TRUE(rows.image.pixels == whole.pixels);
        }
    }
}

TEST(StreamedJpeg, RowsFromMemoryMatchTheDecodedPicture) {
    for (const JpegCase& c : JpegCases()) {
        SCOPED_TRACE(c.name);
        DecodedImage whole;
        const bool wholeOk = DecodeJpeg(c.data.data(), c.data.size(), whole);
        KeptRows rows;
        // This overload takes the bytes directly, without a ByteSource, and must reach the same
        // verdict.
        ASSERT_EQ(kit::DecodeJpegRows(c.data.data(), c.data.size(), rows), wholeOk);
        if (wholeOk) {
            EXPECT_TRUE(rows.image.pixels == whole.pixels);
        }
    }
    KeptRows rows;
    const std::uint8_t notJpeg[] = {0xFF, 0xD8, 0xFF};
    EXPECT_FALSE(kit::DecodeJpegRows(notJpeg, sizeof notJpeg, rows)); // too short
}

// What the load dialog and the converter did before: the whole picture decoded, the
// offsets brought within the picture in "Original", then DrawPicture.
bool LoadThenDraw(const std::string& path, int hint, Picture& pane, int sizeIndex, bool keepAspect,
                  int offsetX, int offsetY, LoadedPicture& loaded) {
    KitImage image;
    if (!image.Load(path, hint) || !image.IsValid())
        return false;
    loaded = {image.Width(), image.Height(), 0, 0};
    // Offsets count only in the original size. In the other sizes they are reported and drawn as
    // 0, whatever was asked for.
    if (sizeIndex == kSizeOriginal) {
        loaded.offsetX = ClampOffset(offsetX, OffsetBounds(image.Width(), Picture::kWidth));
        loaded.offsetY = ClampOffset(offsetY, OffsetBounds(image.Height(), Picture::kHeight));
    }
    // Draws with the offsets already limited, not those requested, so the picture and the reported
    // values agree.
    DrawPicture(image, pane, sizeIndex, keepAspect, loaded.offsetX, loaded.offsetY);
    return true;
}

TEST(LoadInputPicture, DrawsWhatLoadAndDrawPictureDraw) {
    // Declared before the list of files, as its folder has to exist until the last of them is
    // loaded.
    Scratch scratch;
    const std::vector<std::uint8_t> rocket = ReadBytes(Photo("rocket.jpg"));
    std::vector<std::uint8_t> broken = rocket;
    broken.resize(600); // a JPEG header without any picture data
    // A start-of-image marker followed at once by end-of-image, with no frame header to give a
    // size.
    std::vector<std::uint8_t> noFrame = {0xFF, 0xD8, 0xFF, 0xD9};
    // Rows of 90 pixels take 270 bytes and are padded to 272, so the bitmap also tests skipped
    // padding. The largest values, 178 red and 195 green, stay within a byte.
    const std::vector<std::uint32_t> stripes = [] {
        std::vector<std::uint32_t> px(90 * 40);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = testing::Bgra(static_cast<int>(i % 90) * 2, static_cast<int>(i / 90) * 5, 77);
        return px;
    }();
    // The list mixes JPEGs with other formats and with files that must fail. The last entry, an
    // empty name, leads to the scratch folder itself.
    const std::vector<std::string> files = {
        KitData("blocks.jpg"),
        KitData("blocks-cmyk.jpg"),
        KitData("blocks-progressive.jpg"),
        Photo("rocket.jpg"),
        Photo("chelsea.png"),
        KitData("pattern-transparent.gif"),
        KitData("pattern.tif"),
        KitData("pattern.jp2"),
        scratch.Write("stripes.bmp", testing::MakeBmp24(90, 40, stripes)),
        scratch.Write("rocket-half.jpg",
                      std::vector<std::uint8_t>(rocket.begin(), rocket.begin() + 50000)),
        scratch.Write("broken.jpg", broken),
        scratch.Write("no-frame.jpg", noFrame),
        scratch.Write("empty.jpg", {}),
        scratch.Path("missing.jpg"),
        scratch.Path(""),
    };
    struct Mode {
        int sizeIndex;
        bool keepAspect;
        int offsetX, offsetY;
    };
    // The last two modes ask for offsets; -40 and 99999 lie out of range and test the limiting.
    const Mode modes[] = {{kSizeFit, false, 0, 0},
                          {kSizeFit, true, 0, 0},
                          {kSizeOriginal, false, 0, 0},
                          {kSizeOriginal, true, 150, 33},
                          {kSizeOriginal, false, -40, 99999}};
    for (const std::string& file : files) {
        // Most hints do not fit the file, and a wrong one must have the same effect on both
        // routes.
        for (const int hint : {kFormatNone, kFormatJpeg, kFormatGif, kFormatBmp}) {
            for (const Mode& m : modes) {
                SCOPED_TRACE(::testing::Message() << file << ", hint " << hint << ", mode "
                                                  << m.sizeIndex << (m.keepAspect ? " keep" : "")
                                                  << " " << m.offsetX << "," << m.offsetY);
                Picture expected;
                LoadedPicture expectedInfo;
                const bool expectedOk =
                    LoadThenDraw(file, hint, expected, m.sizeIndex, m.keepAspect, m.offsetX,
                                 m.offsetY, expectedInfo);
                // Starts filled with another colour, so that an area LoadInputPicture fails to
                // paint differs from the expected pane.
                Picture pane(Picture::kWidth, Picture::kHeight, 0xABCDEFu);
                LoadedPicture info;
                ASSERT_EQ(LoadInputPicture(file, hint, pane, m.sizeIndex, m.keepAspect, m.offsetX,
                                           m.offsetY, info),
                          expectedOk);
                // After a refusal neither the pane nor the reported values are checked.
                if (!expectedOk)
                    continue;
                EXPECT_EQ(info.width, expectedInfo.width);
                EXPECT_EQ(info.height, expectedInfo.height);
                EXPECT_EQ(info.offsetX, expectedInfo.offsetX);
                EXPECT_EQ(info.offsetY, expectedInfo.offsetY);
                EXPECT_TRUE(pane == expected);
            }
        }
    }
}

TEST(LoadInputPicture, FoldersAreRefused) {
    Scratch scratch;
    // The name ends like a picture's, so the refusal cannot rest on the extension.
    std::filesystem::create_directory(scratch.Path("folder.jpg"));
    Picture pane;
    LoadedPicture info;
    EXPECT_FALSE(LoadInputPicture(scratch.Path("folder.jpg"), kFormatNone, pane, kSizeFit, false, 0,
                                  0, info));
}

// Where DrawPicture draws, as the rectangle and clip of its one Draw call.
TEST(PlacePicture, GivesTheRectangleOfEachMode) {
    struct Case {
        int width, height, sizeIndex;
        bool keepAspect;
        int x, y, w, h;
        bool clipped;
    };
    // A 300 x 400 picture fitted with its aspect kept is halved to 150 x 200; the 170 columns left
    // over are split evenly, so x is 85. In the original size the offsets turn into a negative
    // position, and -1 is expected for width and height.
    const Case cases[] = {
        {1920, 1080, kSizeFit, true, 0, 9, 320, 180, false},
        {300, 400, kSizeFit, true, 85, 0, 150, 200, false},
        {640, 400, kSizeFit, true, 0, 0, 320, 200, false},
        {1920, 1080, kSizeFit, false, 0, 0, 320, 200, false},
        {1920, 1080, kSizeOriginal, false, -25, -7, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // The offsets 25 and 7 go to every case; the fitted ones must ignore them.
        const PicturePlacement p =
            PlacePicture(c.width, c.height, c.sizeIndex, c.keepAspect, 25, 7);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        EXPECT_EQ(p.clipped, c.clipped);
        // The clip is looked at only where the placement says it is clipped, and must then end at
        // the pane's edges.
        if (c.clipped) {
            EXPECT_EQ(p.clip.right, Picture::kWidth);
            EXPECT_EQ(p.clip.bottom, Picture::kHeight);
        }
    }
}

} // namespace
} // namespace mosaikon
