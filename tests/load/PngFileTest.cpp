// The PNG writer: the pixels come back through the decoder, every one enlarged to a
// square of scale x scale; scales outside 1-8 and broken pictures write nothing.
#include "load/PngFile.h"
#include "load/ImageKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Every pixel different, every channel busy; the fourth byte is not part of the colour.
Picture Gradient(int width, int height) {
    // The pixel at (1, 2) has blue 53 + 14 = 67, green 3 + 58 = 61 and red (1 ^ 2) * 11 = 33, so
    // it is 0x5A213D43. The 0x5A on top would show if the writer let the fourth byte through.
    Picture picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.At(x, y) = static_cast<std::uint32_t>(
                ((x * 53 + y * 7) & 0xFF) | (((x * 3 + y * 29) & 0xFF) << 8) |
                (((x ^ y) * 11 & 0xFF) << 16) | (0x5Au << 24));
    return picture;
}

// The caller makes sure that four bytes exist from the given position.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct ScaleCase {
    int width, height, scale;
};

class PngScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PngScale, DecodesToThePictureEnlargedByWholePixels) {
    const auto [width, height, scale] = GetParam();
    const Picture picture = Gradient(width, height);
    const auto bytes = EncodePng(picture, scale);
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, check sum 4),
    // so this guards the fixed positions read below.
    ASSERT_GT(bytes.size(), 33u);
    // Signature, then IHDR: size, 8 bits per sample, colour type 2 (RGB), not interlaced.
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    // The IHDR data starts at 8 + 4 + 4 = 16 with the width; the height follows at 20.
    EXPECT_EQ(BigEndian32(bytes, 16), static_cast<std::uint32_t>(width * scale));
    EXPECT_EQ(BigEndian32(bytes, 20), static_cast<std::uint32_t>(height * scale));
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 2);
    EXPECT_EQ(bytes[28], 0);

    DecodedImage decoded;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.width, width * scale);
    ASSERT_EQ(decoded.height, height * scale);
    // Whole-number division finds the source pixel: at scale 3, columns 3 to 5 all come from
    // column 1. The mask drops the fourth byte of the source, and the decoder must report full
    // alpha in its place.
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x)
            ASSERT_EQ(decoded.pixels[static_cast<std::size_t>(y * decoded.width + x)],
                      (picture.At(x / scale, y / scale) & 0xFFFFFFu) | 0xFF000000u)
                << x << "," << y;
}

// Both ends of the scale range occur, along with odd sizes and a single pixel.
INSTANTIATE_TEST_SUITE_P(Scales, PngScale,
                         ::testing::Values(ScaleCase{320, 200, 1}, ScaleCase{320, 200, 8},
                                           ScaleCase{7, 3, 2}, ScaleCase{5, 9, 3},
                                           ScaleCase{1, 1, 8}, ScaleCase{3, 1, 5}));

TEST(PngFile, SavesTheEncodedBytesAndRefusesWhatItCannotWrite) {
    const fs::path dir =
        fs::temp_directory_path() / ("mosaikon-png-test-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Picture picture = Gradient(320, 200);
    const fs::path file = dir / "logo.png";
    ASSERT_TRUE(SavePng(picture, 4, file.string()));
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, EncodePng(picture, 4));

    // Scales outside 1-8 and pictures whose pixels do not match their size: nothing.
    Picture broken = picture;
    // One pixel fewer than 320 x 200 makes the size and the pixel count disagree.
    broken.pixels.pop_back();
    // A null pointer stands for the empty 0 x 0 picture declared next.
    const std::pair<const Picture*, int> refused[] = {
        {&picture, 0}, {&picture, 9}, {&picture, -1}, {&broken, 1}, {nullptr, 1}};
    const Picture empty(0, 0);
    for (const auto& [which, scale] : refused) {
        const Picture& p = which != nullptr ? *which : empty;
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << " scale " << scale);
        EXPECT_TRUE(EncodePng(p, scale).empty());
        EXPECT_FALSE(SavePng(p, scale, (dir / "refused.png").string()));
        // A refusal must not leave even an empty file. The cases share this name, so a file left
        // by one would also fail those after it.
        EXPECT_FALSE(fs::exists(dir / "refused.png"));
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace mosaikon
