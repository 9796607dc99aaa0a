// The 320 x 200 input picture: background fill, the frame's black column and row, and the
// placement of the picture in the "Original" and "200 * 320" modes.
#include "load/InputPicture.h"
#include "tests/load/KitTestSupport.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using testing::Bgra;
using testing::MakeImage;

// The same blue in two forms: this one goes to MakeImage as the picture's background colour, while
// kBlueFill is what the drawn pane must then hold.
constexpr TColor kBlue = MakeColor(0, 0, 255);
constexpr std::uint32_t kBlueFill = 0x0000FFu; // scan-line order, fourth byte 0
constexpr std::uint32_t kRedPixel = 0xFF0000u; // scan-line order, fourth byte 0
constexpr std::uint32_t kPen = 0u;

// Every pixel is opaque red and the background is blue, so a picture pixel, a fill pixel and a pen
// pixel can't be confused. The Assign check is an EXPECT because the fatal ASSERT macros only
// compile in functions that return void.
KitImage SolidRed(int w, int h) {
    KitImage kit;
    EXPECT_TRUE(kit.Assign(MakeImage(
        w, h, [](int, int) { return Bgra(255, 0, 0); }, kBlue)));
    return kit;
}

// Counts pane pixels that differ from the expectation: the picture inside the rectangle,
// elsewhere the pen in column 0 and row 0 and the background fill everywhere else.
int CountWrong(const Picture& pane, int left, int top, int width, int height) {
    // Adds 0 or 1 per pixel, so a misplaced picture gives one failure with a count instead of
    // thousands of messages.
    int wrong = 0;
    for (int y = 0; y < pane.height; ++y)
        for (int x = 0; x < pane.width; ++x) {
            // Right and bottom edges are exclusive: left 85 with width 150 covers columns 85 to
            // 234.
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            // The inside test comes first because the picture is drawn over the frame. With the
            // picture at top 9 and left 0, pixel (0, 9) must be red while (0, 8) is still pen.
            const std::uint32_t want = inside ? kRedPixel : (x == 0 || y == 0 ? kPen : kBlueFill);
            wrong += pane.At(x, y) != want;
        }
    return wrong;
}

TEST(InputPicture, KeepAspectPlacesThePictureBetweenBands) {
    struct Case {
        int w, h;
        int left, top, width, height; // where the picture lands
    };
    // The limiting side fills the pane and the other is scaled and truncated: 1024 x 768 gives 200
    // * 1024 / 768 = 266. The spare space is not always halved exactly: 200 - 120 leaves 80 rows,
    // split 39 above and 41 below, and 320 - 266 leaves 54 columns, split 26 and 28. Changed
    // rounding in the placement shows up here.
    const Case cases[] = {
        {640, 400, 0, 0, 320, 200},   // ratio exactly 1.6: scaled like without the box
        {1920, 1080, 0, 9, 320, 180}, // 9 rows above, 11 below
        {800, 300, 0, 39, 320, 120},  // rows 39 to 158
        {300, 400, 85, 0, 150, 200},  // columns 85 to 234
        {1024, 768, 26, 0, 266, 200}, // 26 columns left, 28 right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        const KitImage kit = SolidRed(c.w, c.h);
        Picture pane;
        DrawPicture(kit, pane, kSizeFit, true, 0, 0);
        EXPECT_EQ(CountWrong(pane, c.left, c.top, c.width, c.height), 0);
    }
}

TEST(InputPicture, FitWithoutAspectFillsThePane) {
    // A wide, a tall and a tiny picture are all stretched to the full 320 x 200, so neither fill
    // nor pen may remain, not even in column 0 or row 0.
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{300, 400}, std::pair{7, 5}}) {
        Picture pane;
        DrawPicture(SolidRed(w, h), pane, kSizeFit, false, 0, 0);
        EXPECT_EQ(CountWrong(pane, 0, 0, 320, 200), 0) << w << " x " << h;
    }
}

TEST(InputPicture, SmallPictureInOriginalCoversTheTopLeft) {
    Picture pane;
    // Unscaled, the picture covers columns 0 to 199 of rows 0 to 99. The pen therefore survives
    // only in row 0 from column 200 and in column 0 from row 100.
    DrawPicture(SolidRed(200, 100), pane, kSizeOriginal, false, 0, 0);
    EXPECT_EQ(CountWrong(pane, 0, 0, 200, 100), 0);
    // The box "Keep aspect ratio" plays no part in "Original".
    Picture again;
    DrawPicture(SolidRed(200, 100), again, kSizeOriginal, true, 0, 0);
    EXPECT_EQ(again, pane);
}

TEST(InputPicture, SmallPictureMovesWithinItsNegativeRange) {
    // A side smaller than the pane gives a negative low bound: 200 - 320 = -120 and 100 - 200 =
    // -100. An offset names the source position shown at the pane's top left, so -120 moves the
    // picture 120 columns to the right, flush with the right edge.
    const OffsetRange rx = OffsetBounds(200, Picture::kWidth);
    const OffsetRange ry = OffsetBounds(100, Picture::kHeight);
    Picture pane;
    DrawPicture(SolidRed(200, 100), pane, kSizeOriginal, false, rx.low, ry.low);
    EXPECT_EQ(CountWrong(pane, 120, 100, 200, 100), 0);
}

TEST(InputPicture, OriginalShowsTheWindowAtTheOffsets) {
    KitImage kit;
    // Red and green hold the low 8 bits of x and y, and blue holds the remaining high bits, so
    // each of the 800000 positions has its own colour. Position (680, 600) becomes red 168, green
    // 88, blue 0x22. A window shifted by 256 would otherwise look correct.
    ASSERT_TRUE(kit.Assign(MakeImage(1000, 800, [](int x, int y) {
        return Bgra(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8));
    })));
    const OffsetRange rx = OffsetBounds(kit.Width(), Picture::kWidth);
    const OffsetRange ry = OffsetBounds(kit.Height(), Picture::kHeight);
    EXPECT_EQ(ClampOffset(5000, rx), 680);
    EXPECT_EQ(ClampOffset(5000, ry), 600);
    Picture pane;
    // The literal 600 equals the clamped vertical offset checked just above.
    DrawPicture(kit, pane, kSizeOriginal, false, ClampOffset(5000, rx), 600);
    int wrong = 0;
    // Pane pixel (x, y) must be source pixel (680 + x, 600 + y) in rows of 1000, ending at (999,
    // 799). The mask drops alpha, since drawn pane pixels have a zero fourth byte.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            wrong += pane.At(x, y) !=
                     (kit.Image().pixels[static_cast<std::size_t>(600 + y) * 1000 + 680 + x] &
                      0xFFFFFFu);
    EXPECT_EQ(wrong, 0) << "the bottom-right 320 x 200 corner";
}

TEST(InputPicture, OffsetBoundsAndClamping) {
    struct Bounds {
        int side, pane, low, high;
    };
    // The range runs between 0 and side - pane, whichever is lower coming first, and collapses to
    // 0 when both are equal. The last row uses 32767, the longest side a picture may have.
    const Bounds bounds[] = {{1000, 320, 0, 680}, {800, 200, 0, 600},    {320, 320, 0, 0},
                             {200, 200, 0, 0},    {200, 320, -120, 0},   {100, 200, -100, 0},
                             {1, 320, -319, 0},   {32767, 320, 0, 32447}};
    for (const Bounds& b : bounds) {
        const OffsetRange r = OffsetBounds(b.side, b.pane);
        EXPECT_EQ(r.low, b.low) << b.side;
        EXPECT_EQ(r.high, b.high) << b.side;
    }
    struct Clamp {
        int value;
        OffsetRange range;
        int result;
    };
    // Values outside a range move to its nearer end and values within it stay. The range {0, 0}
    // forces both signs to 0, and the negative ranges check that clamping doesn't assume a low end
    // of 0.
    const Clamp clamps[] = {
        {5000, {0, 680}, 680},  {-3, {0, 680}, 0},        {17, {0, 680}, 17},
        {0, {0, 0}, 0},         {9, {0, 0}, 0},           {-9, {0, 0}, 0},
        {-50, {-120, 0}, -50},  {10, {-120, 0}, 0},       {-500, {-120, 0}, -120},
        {70000, {0, 680}, 680}, {-70000, {-120, 0}, -120}};
    for (const Clamp& c : clamps)
        EXPECT_EQ(ClampOffset(c.value, c.range), c.result) << c.value;
}

// A 320 x 200 file in "Original" gives back exactly its pixels.
TEST(InputPicture, FullSizeOriginalEqualsTheFilePixels) {
    const auto photo = testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/coffee-320x200.ppm");
    ASSERT_TRUE(photo.has_value());
    // A 24-bit BMP is lossless, so the comparison with the PPM can be exact.
    const std::vector<std::uint8_t> bmp = testing::MakeBmp24(320, 200, photo->pixels);
    KitImage kit;
    ASSERT_TRUE(kit.LoadFromMemory(bmp.data(), bmp.size(), kFormatBmp));
    const OffsetRange rx = OffsetBounds(kit.Width(), Picture::kWidth);
    EXPECT_EQ(rx.low, 0);
    EXPECT_EQ(rx.high, 0);
    Picture pane;
    DrawPicture(kit, pane, kSizeOriginal, false, 0, 0);
    EXPECT_EQ(pane, *photo);
    Picture fitted;
    // Fitting 320 x 200 into a pane of that size is a 1:1 scale, so this path must not shift or
    // resample either.
    DrawPicture(kit, fitted, kSizeFit, true, 0, 0);
    EXPECT_EQ(fitted, *photo);
}

// Transparent pixels of a GIF leave the background fill (blue here) or the frame's pen.
TEST(InputPicture, GifTransparencyShowsTheBackgroundFill) {
    KitImage kit;
    ASSERT_TRUE(kit.Load(testing::KitData("pattern-transparent.gif"), kFormatGif));
    Picture pane;
    DrawPicture(kit, pane, kSizeFit, false, 0, 0);
    int wrong = 0;
    int blue = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Maps the pane back to the 7 x 5 pattern with truncating division: columns 0 to 45
            // show source column 0, since 45 * 7 / 320 = 0 and 46 * 7 / 320 = 1. Each source row
            // covers 40 pane rows.
            const std::uint32_t source = testing::PatternPixel(x * 7 / 320, y * 5 / 200);
            std::uint32_t want = source & 0xFFFFFFu;
            // The fill has the same value as the masked blue source pixel, so transparent and
            // opaque blue differ only in column 0 and row 0, where the pen must show through.
            if (source == Bgra(0, 0, 255))
                want = x == 0 || y == 0 ? kPen : kBlueFill;
            blue += want == kBlueFill;
            wrong += pane.At(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    // Makes sure the pattern really produced some fill pixels, otherwise the check above could
    // pass without testing any.
    EXPECT_GT(blue, 0);
}

TEST(InputPicture, NoPictureLeavesFillAndFrame) {
    // An empty KitImage reports background colour 0, so fill and pen are both black and the whole
    // pane must be 0.
    KitImage empty;
    Picture pane;
    DrawPicture(empty, pane, kSizeFit, true, 0, 0);
    EXPECT_EQ(pane, Picture(320, 200, 0u)); // black background and black pen
}

// A pane of a screen area takes the picture as the 320 x 200 pane does, its own size and
// ratio in place of 320 x 200 and 1.6; with a pad colour the uncovered pixels, frame and
// all, take it.
TEST(InputPicture, AreaPanePlacesThePictureAsThePaneDoes) {
    constexpr TColor kGreen = MakeColor(0, 255, 0);
    constexpr std::uint32_t kGreenPixel = 0x00FF00u;
    struct Case {
        int paneW, paneH, w, h, size, offsetX, offsetY;
        int left, top, width, height; // where the picture lands
    };
    const Case cases[] = {
        {256, 64, 600, 400, kSizeFit, 0, 0, 80, 0, 96, 64},   // narrower than the area: bands
        {64, 160, 600, 400, kSizeFit, 0, 0, 0, 58, 64, 42},   // wider: bands above and below
        {256, 64, 1024, 256, kSizeFit, 0, 0, 0, 0, 256, 64},  // the area's own ratio
        {64, 64, 100, 30, kSizeOriginal, 0, 0, 0, 0, 64, 30}, // lower than the area
        {64, 64, 40, 100, kSizeOriginal, 0, 20, 0, 0, 40, 64},
    };
    for (const Case& c : cases) {
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.paneW << " x " << c.paneH << " pane, " << c.w
                                              << " x " << c.h << (padded ? ", padded" : ""));
            Picture pane(c.paneW, c.paneH);
            const std::optional<TColor> pad = padded ? std::optional<TColor>(kGreen) : std::nullopt;
            DrawPicture(SolidRed(c.w, c.h), pane, c.size, true, c.offsetX, c.offsetY, pad);
            ASSERT_EQ(pane.width, c.paneW);
            ASSERT_EQ(pane.height, c.paneH);
            int wrong = 0;
            for (int y = 0; y < pane.height; ++y)
                for (int x = 0; x < pane.width; ++x) {
                    const bool inside =
                        x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                    const std::uint32_t around = padded               ? kGreenPixel
                                                 : (x == 0 || y == 0) ? kPen
                                                                      : kBlueFill;
                    wrong += pane.At(x, y) != (inside ? kRedPixel : around);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

} // namespace
} // namespace mosaikon
