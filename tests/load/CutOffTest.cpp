// Pictures whose file ends early: every decoder either refuses the file or gives what it
// decoded and says that the rest is filled. A cut-off file never passes for a whole one.
#include "tests/load/KitTestSupport.h"

#include "load/InputPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mosaikon {
namespace {

using testing::KitData;
using testing::PatternPixel;
using testing::PutLe;
using testing::ReadBytes;

// The pattern as an 8-bit run-length coded bitmap: each row a run of its first pixel's
// colour and a literal run of the rest, then the end of the line; the end of the picture.
std::vector<std::uint8_t> PatternRle8() {
    std::vector<std::uint8_t> b(54 + 6 * 4, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b, 10, static_cast<std::uint32_t>(b.size()), 4);
    PutLe(b, 14, 40, 4);
    PutLe(b, 18, testing::kPatternWidth, 4);
    PutLe(b, 22, testing::kPatternHeight, 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, 8, 2);
    PutLe(b, 30, 1, 4); // run-length coded, 8 bits
    PutLe(b, 46, 6, 4);
    for (std::size_t i = 0; i < 6; ++i)
        PutLe(b, 54 + 4 * i, testing::kPatternColors[i] & 0xFFFFFFu, 4);
    for (int y = testing::kPatternHeight - 1; y >= 0; --y) { // bottom-up
        const auto index = [y](int x) { return static_cast<std::uint8_t>((x + 2 * y) % 6); };
        b.insert(b.end(), {1, index(0)});
        b.insert(b.end(), {0, static_cast<std::uint8_t>(testing::kPatternWidth - 1)});
        for (int x = 1; x < testing::kPatternWidth; ++x)
            b.push_back(index(x));
        b.push_back(0); // the literal run is padded to an even length
        b.insert(b.end(), {0, 0});
    }
    b.insert(b.end(), {0, 1});
    PutLe(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    return b;
}

struct Fixture {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool fillsIn; // some prefix decodes to a part of the picture, said to be filled in
};

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> fixtures = {{"pattern-rle8.bmp", PatternRle8(), true}};
    const std::pair<const char*, bool> files[] = {{"pattern.gif", false},
                                                  {"pattern-interlaced.gif", false},
                                                  {"pattern-transparent.gif", false},
                                                  {"pattern.tga", false},
                                                  {"pattern-rle.tga", false},
                                                  {"pattern-mapped.tga", false},
                                                  {"pattern.pcx", false},
                                                  {"pattern-palette.pcx", true},
                                                  {"pattern.tif", false},
                                                  {"pattern-alpha.tif", false},
                                                  {"pattern.ico", false},
                                                  {"pattern-transparent.ico", false},
                                                  {"pattern.jp2", false},
                                                  {"pattern.j2k", false},
                                                  {"mono.wbmp", false},
                                                  {"blocks.jpg", true},
                                                  {"blocks-progressive.jpg", true},
                                                  {"blocks-cmyk.jpg", true},
                                                  {"blocks-grey.jpg", true},
                                                  {"grey16.j2k", false},
                                                  {"subsampled.j2k", false}};
    for (const auto& [name, fillsIn] : files)
        fixtures.push_back({name, ReadBytes(KitData(name)), fillsIn});
    return fixtures;
}

// Every prefix of every fixture: refused, or said to be cut off, or (when the missing bytes
// held no pixel, such as a GIF's last byte) exactly the whole file's picture. The whole
// file itself is never said to be cut off.
TEST(CutOff, EveryPrefixIsRefusedOrSaidToBeCutOff) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.bytes.empty());
        KitImage whole;
        ASSERT_TRUE(whole.LoadFromMemory(f.bytes.data(), f.bytes.size(), kFormatNone));
        EXPECT_FALSE(whole.CutOff());
        int cutOff = 0;
        for (std::size_t n = 1; n < f.bytes.size(); ++n) {
            KitImage image;
            if (!image.LoadFromMemory(f.bytes.data(), n, kFormatNone))
                continue;
            if (image.CutOff()) {
                ++cutOff;
                EXPECT_EQ(image.Width(), whole.Width()) << "prefix " << n;
                EXPECT_EQ(image.Height(), whole.Height()) << "prefix " << n;
            } else {
                EXPECT_EQ(image.Image().pixels, whole.Image().pixels)
                    << "prefix " << n << " passes for the whole picture";
            }
        }
        if (f.fillsIn)
            EXPECT_GT(cutOff, 0) << "no prefix was filled in";
        else
            EXPECT_EQ(cutOff, 0);
    }
}

// The repository's photographs cut at a few lengths, read from files as the windows and the
// converter read them: the whole picture as KitImage::Load holds it, and the 320 x 200 pane
// drawn while a JPEG is decoded.
TEST(CutOff, CutPhotographsFromFiles) {
    struct Case {
        const char* photo;
        std::size_t length; // 0: the whole file
        bool loads;         // else refused
        bool cutOff;
    };
    const Case cases[] = {
        {"hubble_deep_field.jpg", 0, true, false}, {"hubble_deep_field.jpg", 20000, true, true},
        {"rocket.jpg", 60000, true, true},         {"retina.jpg", 269000, true, true},
        {"retina.jpg", 1000, true, true},          {"coins.png", 0, true, false},
        {"coins.png", 40000, false, false},        {"camera.png", 139000, false, false},
    };
    const testing::Scratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.photo) + " " + std::to_string(c.length));
        std::vector<std::uint8_t> bytes =
            ReadBytes(std::string(MOSAIKON_PHOTOS_DIR) + "/" + c.photo);
        ASSERT_GT(bytes.size(), c.length);
        if (c.length > 0)
            bytes.resize(c.length);
        const std::string path = scratch.Write("cut", bytes);

        KitImage image;
        EXPECT_EQ(image.Load(path, kFormatNone), c.loads);
        EXPECT_EQ(image.CutOff(), c.cutOff);
        for (const int size : {kSizeFit, kSizeOriginal}) {
            Picture pane;
            LoadedPicture loaded;
            loaded.cutOff = !c.cutOff;
            EXPECT_EQ(LoadInputPicture(path, kFormatJpeg, pane, size, false, 0, 0, loaded),
                      c.loads);
            if (c.loads) {
                EXPECT_EQ(loaded.cutOff, c.cutOff) << "size mode " << size;
            }
        }
    }
}

} // namespace
} // namespace mosaikon
