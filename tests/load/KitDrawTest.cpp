// Drawing a decoded picture into a target: placement, nearest-neighbour scaling, clipping
// and transparency.
#include "tests/load/KitTestSupport.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

using testing::Bgra;
using testing::MakeImage;

// Pixel colours that tell their source position: red = x, green = y.
std::uint32_t Coded(int x, int y) {
    // The constant blue part keeps source pixel (0, 0) from being 0, so it can be told from a
    // target cleared to 0.
    return Bgra(x, y, 0x40);
}

// Takes the image by value so that callers' temporaries are moved into the kit, not copied.
KitImage MakeKit(DecodedImage image) {
    KitImage kit;
    EXPECT_TRUE(kit.Assign(std::move(image)));
    return kit;
}

TEST(KitDraw, OwnSizeAtAnOffsetIsClippedToTheTarget) {
    const KitImage kit = MakeKit(MakeImage(6, 4, Coded));
    Picture target(5, 5, 0x11111111u);
    // A width and height of -1 mean the picture's own size.
    kit.Draw(target, -2, 3, -1, -1); // columns 2..5 of rows 0..1 land at (0..3, 3..4)
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Target column 4 would need source column 6, which doesn't exist, so it stays
            // untouched. The start value has a non-zero fourth byte, which a drawn pixel would
            // clear.
            const bool covered = y >= 3 && x <= 3;
            const std::uint32_t want = covered ? Coded(x + 2, y - 3) & 0xFFFFFFu : 0x11111111u;
            EXPECT_EQ(target.At(x, y), want) << x << "," << y;
        }
    }
}

TEST(KitDraw, ClipRectangleLimitsTheDrawing) {
    const KitImage kit = MakeKit(MakeImage(8, 8, Coded));
    Picture target(8, 8, 0u);
    // The rectangle is left, top, right, bottom with the last two exclusive, so only columns 2 to
    // 4 of rows 1 and 2 change.
    const KitImage::Rect clip{2, 1, 5, 3};
    kit.Draw(target, 0, 0, -1, -1, &clip);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(target.At(x, y), inside ? Coded(x, y) & 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(KitDraw, ScalingTakesTheNearestSourcePixel) {
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    // Covers a whole-number enlargement, a reduction of one axis, an uneven enlargement and a
    // reduction of both axes.
    const Case cases[] = {{2, 2, 4, 4}, {3, 1, 2, 1}, {5, 3, 12, 7}, {12, 9, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.srcW << "x" << c.srcH << " to " << c.dstW << "x" << c.dstH);
        const KitImage kit = MakeKit(MakeImage(c.srcW, c.srcH, Coded));
        // One spare pixel on every side catches scaling that writes past the destination
        // rectangle.
        Picture target(c.dstW + 2, c.dstH + 2, 0u);
        kit.Draw(target, 1, 1, c.dstW, c.dstH);
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                // Subtracting 1 removes the border before scaling. From 5 to 12 columns, target x
                // = 8 takes source column 7 * 5 / 12 = 2; from 3 to 2 columns, sources 0 and 1 are
                // shown and source 2 is skipped.
                const bool inside = x >= 1 && x <= c.dstW && y >= 1 && y <= c.dstH;
                // The source pixel whose span holds the target pixel's left/top edge.
                const std::uint32_t want =
                    inside ? Coded((x - 1) * c.srcW / c.dstW, (y - 1) * c.srcH / c.dstH) & 0xFFFFFFu
                           : 0u;
                EXPECT_EQ(target.At(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(KitDraw, TransparencyLeavesOrMixesTheTarget) {
    const std::uint32_t source[4] = {Bgra(200, 100, 50, 255), Bgra(200, 100, 50, 0),
                                     Bgra(255, 255, 255, 128), Bgra(0, 0, 0, 64)};
    const KitImage kit = MakeKit(MakeImage(4, 1, [&](int x, int) { return source[x]; }));
    // The fourth byte 0xAA shows whether a pixel was written: drawn and mixed pixels end with 0
    // there, skipped ones keep it.
    Picture target(4, 1, 0xAA204060u);
    kit.Draw(target, 0, 0, -1, -1);
    EXPECT_EQ(target.At(0, 0), 0x00C86432u); // opaque: the source, fourth byte 0
    EXPECT_EQ(target.At(1, 0), 0xAA204060u); // alpha 0: untouched
    // 128/255 of white over (0x20, 0x40, 0x60), rounded; 64/255 of black likewise.
    auto mix = [](int s, int d, int a) { return (s * a + d * (255 - a) + 127) / 255; };
    // For red this is (255 * 128 + 32 * 127 + 127) / 255 = 144; adding 127 before the division
    // rounds to the nearest value.
    EXPECT_EQ(target.At(2, 0),
              static_cast<std::uint32_t>(
                  Bgra(mix(255, 0x20, 128), mix(255, 0x40, 128), mix(255, 0x60, 128), 0)));
    // Black only darkens: red becomes (32 * 191 + 127) / 255 = 24.
    EXPECT_EQ(target.At(3, 0), static_cast<std::uint32_t>(
                                   Bgra(mix(0, 0x20, 64), mix(0, 0x40, 64), mix(0, 0x60, 64), 0)));
}

TEST(KitDraw, NothingIsDrawnWithoutAPictureOrArea) {
    Picture target(4, 4, 0x123456u);
    const Picture before = target;
    KitImage empty;
    empty.Draw(target, 0, 0, 4, 4);
    EXPECT_EQ(target, before);
    const KitImage kit = MakeKit(MakeImage(2, 2, Coded));
    // A size of 0 means no area, unlike -1, which asks for the picture's own size.
    kit.Draw(target, 0, 0, 0, 4);
    kit.Draw(target, 0, 0, 4, 0);
    kit.Draw(target, 4, 0, -1, -1);   // right of the target
    kit.Draw(target, -2, -2, -1, -1); // above and left of it
    // The far corner, 100000 + 2^30, still fits a 32-bit int, but scaling products such as 2 *
    // 2^30 don't.
    kit.Draw(target, 100000, 100000, 1 << 30, 1 << 30);
    EXPECT_EQ(target, before);
}

TEST(KitDraw, AssignRefusesInconsistentPictures) {
    KitImage kit = MakeKit(MakeImage(3, 2, Coded));
    DecodedImage wrong = MakeImage(3, 2, Coded);
    // Leaves 5 pixels for a declared 3 x 2.
    wrong.pixels.pop_back();
    EXPECT_FALSE(kit.Assign(wrong));
    DecodedImage tooWide;
    tooWide.width = 40000;
    tooWide.height = 1;
    // The pixel count matches the declared size here, so only the side length, above 32767, can
    // cause the refusal.
    tooWide.pixels.resize(40000);
    EXPECT_FALSE(kit.Assign(tooWide));
    // Both refusals must leave the earlier 3 x 2 picture in place.
    EXPECT_EQ(kit.Width(), 3);
    EXPECT_EQ(kit.Height(), 2);
}

} // namespace
} // namespace mosaikon
