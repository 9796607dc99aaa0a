/*
 * Checks the 32-bit BMP encoder byte by byte, and the save that puts its bytes on disk. Header
 * fields are read back through two little-endian readers, and the pixel rows are compared with a
 * list worked out by hand. Pictures that cannot be encoded must give no bytes and leave no file.
 * The save tests work in a temporary folder and compare the file with what the encoder returns for
 * the same picture.
 */
#include "formats/BmpFile.h"

#include "tests/charimage/TestSupport.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is cast before its shift: as an int, a value of 128 or more shifted by 24 would
    // run into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

TEST(BmpFile, HeaderOfThe320By200Picture) {
    const auto bytes = EncodeBmp(Picture());
    ASSERT_EQ(bytes.size(), 54u + 320 * 200 * 4);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    const Field fields[] = {
        {2, 4, 54 + 320 * 200 * 4},
        {6, 4, 0},
        {10, 4, 54},
        {14, 4, 40},
        {18, 4, 320},
        {22, 4, 200},
        {26, 2, 1},
        {28, 2, 32},
        {30, 4, 0},
        {34, 4, 320 * 200 * 4},
        {38, 4, 0},
        {42, 4, 0},
        {46, 4, 0},
        {50, 4, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 4 ? Le32(bytes, f.offset) : Le16(bytes, f.offset), f.value)
            << "offset " << f.offset;
}

TEST(BmpFile, RowsBottomFirstBlueGreenRedZero) {
    // 3 x 2: every pixel different, fourth bytes set in the picture.
    Picture p(3, 2, 0);
    // Pixel (1, 1) has red 11, green 101 and blue 201, so its bytes are 201, 101, 11, 0: the 0xAB
    // on top must not reach the file.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            p.At(x, y) = 0xAB000000u | SwapRedBlue(MakeColor(10 * x + 1, 100 + y, 200 + x));
    const auto bytes = EncodeBmp(p);
    ASSERT_EQ(bytes.size(), 54u + 24);
    EXPECT_EQ(Le32(bytes, 2), 78u);
    EXPECT_EQ(Le32(bytes, 18), 3u);
    EXPECT_EQ(Le32(bytes, 22), 2u);
    EXPECT_EQ(Le32(bytes, 34), 24u);
    const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
    const std::vector<std::uint8_t> expected = {// bottom row (y = 1): blue, green, red, 0
                                                200, 101, 1, 0, 201, 101, 11, 0, 202, 101, 21, 0,
                                                // top row (y = 0)
                                                200, 100, 1, 0, 201, 100, 11, 0, 202, 100, 21, 0};
    EXPECT_EQ(pixels, expected);
}

TEST(BmpFile, PicturesWithoutPixelsOrWithAMismatchedBufferAreRefused) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto path = folder.path() / "never.bmp";
    Picture broken(4, 4, 0);
    // A 4 x 4 picture needs 16 pixels; with 15, its size and its buffer disagree.
    broken.pixels.resize(15);
    for (const Picture& p : {Picture(0, 0, 0), Picture(0, 5, 0), broken}) {
        EXPECT_TRUE(EncodeBmp(p).empty());
        EXPECT_FALSE(SaveBmpFile(path.string(), p));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BmpFile, SaveWritesTheBytesAndAFailedSaveLeavesWhatWasThere) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Picture p;
    p.At(5, 7) = 0x00112233u;
    const auto path = folder.path() / "out.picture"; // any extension
    ASSERT_TRUE(SaveBmpFile(path.string(), p));
    EXPECT_EQ(ReadBytes(path), EncodeBmp(p));

    const auto sub = folder.path() / "sub.bmp";
    std::filesystem::create_directory(sub);
    // The target's name is taken by a folder, which must still be a folder after the failed save.
    EXPECT_FALSE(SaveBmpFile(sub.string(), p));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_FALSE(SaveBmpFile((folder.path() / "no" / "x.bmp").string(), p));
    // A refused picture does not replace the earlier file.
    EXPECT_FALSE(SaveBmpFile(path.string(), Picture(0, 0, 0)));
    EXPECT_EQ(ReadBytes(path), EncodeBmp(p));
}

} // namespace
} // namespace mosaikon
