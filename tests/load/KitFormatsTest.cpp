// Decoding small fixture files of every format, the format hint and its fall-back, and
// failed loads.
#include "tests/load/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace mosaikon {
namespace {

using testing::Bgra;
using testing::KitData;
using testing::PatternPixel;
using testing::ReadBytes;

// Lossless fixtures that must give back the 7 x 5 pattern exactly, opaque.
TEST(KitFormats, LosslessFixturesDecodeToThePattern) {
    // Interlaced, run-length, palette and true-colour storage must all end in the same top-down
    // pixel array. No hint is given below, so each format also has to be recognised from its data.
    const char* files[] = {"pattern.gif",         "pattern-interlaced.gif",
                           "pattern.tga",         "pattern-rle.tga",
                           "pattern-mapped.tga",  "pattern.pcx",
                           "pattern-palette.pcx", "pattern.tif",
                           "pattern.ico",         "pattern.jp2",
                           "pattern.j2k"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        KitImage image;
        ASSERT_TRUE(image.Load(KitData(file), kFormatNone));
        // The size checks are fatal because the pixel loop compares against a 7 x 5 pattern. A
        // failure ends the whole test, so files later in the list are not tried.
        ASSERT_EQ(image.Width(), testing::kPatternWidth);
        ASSERT_EQ(image.Height(), testing::kPatternHeight);
        int wrong = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                wrong += image.Image().pixels[static_cast<std::size_t>(y * image.Width() + x)] !=
                         PatternPixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// The blue pixels of these fixtures are transparent.
TEST(KitFormats, TransparentPixelsGetAlphaZero) {
    for (const char* file : {"pattern-transparent.gif", "pattern-transparent.ico"}) {
        SCOPED_TRACE(file);
        KitImage image;
        ASSERT_TRUE(image.Load(KitData(file), kFormatNone));
        ASSERT_EQ(image.Width(), 7);
        ASSERT_EQ(image.Height(), 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const std::uint32_t got = image.Image().pixels[static_cast<std::size_t>(y * 7 + x)];
                // Only alpha is compared for transparent pixels, which leaves their colour open
                // here; the GIF test below fixes it for that format. The other pixels are compared
                // whole, so they must also be opaque.
                if (PatternPixel(x, y) == Bgra(0, 0, 255))
                    EXPECT_EQ(got >> 24, 0u) << x << "," << y;
                else
                    EXPECT_EQ(got, PatternPixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(KitFormats, GifTransparentIndexGivesAlphaAndBackground) {
    KitImage image;
    ASSERT_TRUE(image.Load(KitData("pattern-transparent.gif"), kFormatGif));
    // The colour of the transparent index becomes the picture's background, which DrawPicture then
    // uses as its fill.
    EXPECT_EQ(image.BackgroundColor(), MakeColor(0, 0, 255));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t want = PatternPixel(x, y);
            const std::uint32_t got = image.Image().pixels[static_cast<std::size_t>(y * 7 + x)];
            if (want == Bgra(0, 0, 255))
                EXPECT_EQ(got, Bgra(0, 0, 255, 0)) << x << "," << y;
            else
                EXPECT_EQ(got, want) << x << "," << y;
        }
    }
}

TEST(KitFormats, TiffAlphaIsKept) {
    KitImage image;
    ASSERT_TRUE(image.Load(KitData("pattern-alpha.tif"), kFormatNone));
    ASSERT_EQ(image.Width(), 7);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const std::uint32_t got = image.Image().pixels[static_cast<std::size_t>(y * 7 + x)];
            // Column 0 of this fixture is fully transparent. The remaining columns must match the
            // opaque pattern exactly, so alpha may not alter their colours.
            if (x == 0)
                EXPECT_EQ(got >> 24, 0u);
            else
                EXPECT_EQ(got, PatternPixel(x, y));
        }
    }
}

TEST(KitFormats, WbmpSetBitsAreWhite) {
    KitImage image;
    ASSERT_TRUE(image.Load(KitData("mono.wbmp"), kFormatNone));
    // Ten pixels need two bytes per row, the last six bits being padding. A decoder that doesn't
    // restart each row on a byte boundary would read row 1 from the padding of row 0.
    ASSERT_EQ(image.Width(), 10);
    ASSERT_EQ(image.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(image.Image().pixels[static_cast<std::size_t>(y * 10 + x)],
                      (x + y) % 2 ? Bgra(0, 0, 0) : Bgra(255, 255, 255));
}

TEST(KitFormats, Jpeg2000PrecisionAndSubSampling) {
    KitImage grey;
    ASSERT_TRUE(grey.Load(KitData("grey16.j2k"), kFormatNone));
    ASSERT_EQ(grey.Width(), 4);
    ASSERT_EQ(grey.Height(), 2);
    // 16-bit samples 0, 0x8080, 0x1234, 0xFFFF scaled to 8 bits with rounding.
    const int levels[8] = {0, 128, 18, 255, 255, 18, 128, 0};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(grey.Image().pixels[i], Bgra(levels[i], levels[i], levels[i])) << i;

    // 8 x 6 samples, each component sub-sampled by 2, on a 15 x 11 reference grid.
    KitImage sub;
    ASSERT_TRUE(sub.Load(KitData("subsampled.j2k"), kFormatNone));
    // The picture takes the size of the reference grid, not of the stored samples. Halving rounds
    // up, so 15 x 11 needs 8 x 6 samples, and the last pixel (14, 10) reads sample (14 / 2, 10 /
    // 2).
    ASSERT_EQ(sub.Width(), 15);
    ASSERT_EQ(sub.Height(), 11);
    EXPECT_EQ(sub.Image().pixels.front(), Bgra(255, 0, 0));
    EXPECT_EQ(sub.Image().pixels.back(), Bgra(0, 255, 0)); // sample (7, 5): colour 1
}

// The JPEG fixtures hold four solid 16 x 16 blocks: red, green / blue, white.
TEST(KitFormats, JpegVariantsDecodeTheirBlocks) {
    struct Case {
        const char* file;
        bool grey;
    };
    const Case cases[] = {{"blocks.jpg", false},
                          {"blocks-progressive.jpg", false},
                          {"blocks-cmyk.jpg", false},
                          {"blocks-grey.jpg", true}};
    // In block order: left to right, then top to bottom.
    const int colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        KitImage image;
        ASSERT_TRUE(image.Load(KitData(c.file), kFormatJpeg));
        ASSERT_EQ(image.Width(), 32);
        ASSERT_EQ(image.Height(), 32);
        for (int block = 0; block < 4; ++block) {
            // Samples near the middle of each block, at 8 or 24 on each axis, because JPEG loss
            // and colour sub-sampling can blur the borders between blocks. Block 2 is read at (8,
            // 24).
            const int x = (block % 2) * 16 + 8;
            const int y = (block / 2) * 16 + 8;
            const std::uint32_t p = image.Image().pixels[static_cast<std::size_t>(y * 32 + x)];
            int want[3] = {colors[block][0], colors[block][1], colors[block][2]};
            if (c.grey) {
                // Grey value by the usual luma weights in thousandths, with 500 added for
                // rounding. Red gives (299 * 255 + 500) / 1000 = 76, green 150, blue 29 and white
                // 255.
                const int luma = (299 * want[0] + 587 * want[1] + 114 * want[2] + 500) / 1000;
                want[0] = want[1] = want[2] = luma;
            }
            // The tolerance of 12 levels allows for lossy coding and colour conversion, yet is far
            // smaller than the gaps between the block colours.
            EXPECT_NEAR(static_cast<int>((p >> 16) & 255), want[0], 12) << "block " << block;
            EXPECT_NEAR(static_cast<int>((p >> 8) & 255), want[1], 12) << "block " << block;
            EXPECT_NEAR(static_cast<int>(p & 255), want[2], 12) << "block " << block;
            // JPEG decoding has to set alpha itself; left at 0, the picture would be invisible
            // when drawn.
            EXPECT_EQ(p >> 24, 255u);
        }
    }
}

TEST(KitFormats, HintedDecoderFallsBackToDetection) {
    struct Case {
        const char* file;
        int hint;
        int width;
    };
    // Every hint here names the wrong format. The hinted decoder has to refuse the data without
    // spoiling it for the detection that follows, and the width shows that the right decoder
    // finally ran.
    const Case cases[] = {{"blocks.jpg", kFormatBmp, 32},
                          {"pattern.gif", kFormatJpeg, 7},
                          {"pattern.tif", kFormatGif, 7},
                          {"pattern.jp2", kFormatBmp, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        KitImage image;
        EXPECT_TRUE(image.Load(KitData(c.file), c.hint));
        EXPECT_EQ(image.Width(), c.width);
    }
}

// Gives each test a directory of its own for made-up files. SetUp creates it before the test body
// and TearDown deletes it with its contents afterwards, also when an assertion has failed.
class KitFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from deleting each other's
        // files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("kit-files-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned and a load can read it at once. Empty bytes give a file of
    // length 0, and an existing file of that name is replaced.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path dir_;
};

TEST_F(KitFiles, FailedLoadKeepsThePreviousPicture) {
    KitImage image;
    ASSERT_TRUE(image.Load(KitData("pattern.gif"), kFormatGif));
    // A full copy, so it can't change along with the object under test.
    const DecodedImage before = image.Image();

    std::vector<std::uint8_t> png = ReadBytes(std::string(MOSAIKON_PHOTOS_DIR) + "/coffee.png");
    // The first half still holds the PNG signature and header, so decoding gets under way and
    // fails only later. That is the case where a half-built picture could replace the old one.
    png.resize(png.size() / 2);
    const std::string truncatedPng = Write("truncated.png", png);
    const std::string empty = Write("empty.bmp", {});
    const std::string garbage = Write("garbage.bin", std::vector<std::uint8_t>(300, 0x5A));
    // The paths fail at different stages: some can't be opened or read as a file, one has no
    // bytes, one has no known format and one breaks off during decoding.
    const std::string failures[] = {
        "", (dir_ / "missing.gif").string(), dir_.string(), empty, garbage, truncatedPng};
    for (const std::string& path : failures) {
        SCOPED_TRACE(path);
        // Each path is tried without a hint and with three hints, since both routes must leave the
        // object alone. One object goes through all 24 attempts, so damage done by any of them is
        // noticed.
        for (int hint : {kFormatNone, kFormatBmp, kFormatGif, kFormatJpeg}) {
            EXPECT_FALSE(image.Load(path, hint));
            EXPECT_TRUE(image.IsValid());
            EXPECT_EQ(image.Width(), before.width);
            EXPECT_EQ(image.Height(), before.height);
            EXPECT_EQ(image.Image().pixels, before.pixels);
            // The background has to survive too, because drawing takes its fill colour from it.
            EXPECT_EQ(image.BackgroundColor(), before.background);
        }
    }
}

TEST_F(KitFiles, EmptyObjectStaysEmptyAfterAFailedLoad) {
    KitImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.Load((dir_ / "missing.png").string(), kFormatNone));
    EXPECT_FALSE(image.IsValid());
    // Width 0 and background 0 are the values of an empty object, and drawing without a picture
    // relies on them for its black fill.
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.BackgroundColor(), 0u);
}

// A sparse file over the size limit is refused without being read.
TEST_F(KitFiles, OversizedFileIsRefused) {
    std::vector<std::uint8_t> head = ReadBytes(KitData("pattern.tga"));
    const std::string path = Write("huge.tga", head);
    // Growing the file appends zeros and leaves the valid TGA at its start, so its length, one
    // byte over the limit, is the only reason to refuse it.
    std::filesystem::resize_file(path, kMaxPictureFileBytes + 1);
    KitImage image;
    EXPECT_FALSE(image.Load(path, kFormatNone));
    // The same picture within the limit loads.
    std::filesystem::resize_file(path, head.size());
    // Cut back to its old length the file has the same bytes as the fixture. This proves that the
    // refusal came from the length and not from the content.
    EXPECT_TRUE(image.Load(path, kFormatNone));
}

// Every prefix of every fixture decodes or is refused, and a prefix that decodes
// has the size of the whole file's picture.
TEST(KitFormats, TruncatedFixturesNeverCrash) {
    const char* files[] = {"pattern.gif",
                           "pattern-interlaced.gif",
                           "pattern-transparent.gif",
                           "pattern.tga",
                           "pattern-rle.tga",
                           "pattern-mapped.tga",
                           "pattern.pcx",
                           "pattern-palette.pcx",
                           "pattern.tif",
                           "pattern-alpha.tif",
                           "pattern.ico",
                           "pattern-transparent.ico",
                           "pattern.jp2",
                           "pattern.j2k",
                           "mono.wbmp",
                           "blocks.jpg",
                           "blocks-progressive.jpg",
                           "blocks-cmyk.jpg",
                           "blocks-grey.jpg",
                           "grey16.j2k",
                           "subsampled.j2k"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = ReadBytes(KitData(file));
        ASSERT_FALSE(bytes.empty());
        KitImage whole;
        // The complete file is decoded first to supply the reference size, and must load, or the
        // comparisons below would mean nothing.
        ASSERT_TRUE(whole.LoadFromMemory(bytes.data(), bytes.size(), kFormatNone));
        // Runs from 1 byte to one byte short of the whole file. Every length means another
        // decoding attempt, so the time grows steeply with file size and the fixtures need to stay
        // small.
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            // A fresh object for every prefix, so a size left over from an earlier success can't
            // be taken for the current result.
            KitImage image;
            // Both outcomes are accepted, as some decoders can deliver a picture whose data ends
            // early. Only the size is compared, because the pixels that were cut off have no
            // expected value.
            if (image.LoadFromMemory(bytes.data(), n, kFormatNone)) {
                EXPECT_EQ(image.Width(), whole.Width()) << "prefix " << n;
                EXPECT_EQ(image.Height(), whole.Height()) << "prefix " << n;
            }
        }
    }
}

} // namespace
} // namespace mosaikon
