// The view window's geometry: zoom, the PAL pixel shape, the mapping between view pixels and
// picture pixels, the row of pictures, fitting and hit testing.
#include "charimage/ViewGeometry.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(ViewGeometry, ZoomIsWholeAndClampedAndPalStretchesTheHeight) {
    EXPECT_NEAR(kPalPixelAspect, 0.9357, 0.0001);
    const struct {
        int zoom;
        bool pal;
        double x;
    } cases[] = {{1, false, 1}, {3, false, 3}, {6, true, 6},
                 {0, false, 1}, {-4, true, 1}, {9, false, 6}};
    for (const auto& c : cases) {
        const ViewScale s = ZoomScale(c.zoom, c.pal);
        EXPECT_EQ(s.x, c.x) << c.zoom;
        EXPECT_DOUBLE_EQ(s.y, c.pal ? c.x / kPalPixelAspect : c.x) << c.zoom;
    }
    // At 3x with the PAL shape 200 rows take 641 view rows (600 / 0.9357 = 641.2).
    EXPECT_EQ(ScaledLength(200, ZoomScale(3, true).y), 641);
    EXPECT_EQ(ScaledLength(320, ZoomScale(3, true).x), 960);
    EXPECT_EQ(ScaledLength(320, 0.001), 1) << "never empty";
}

TEST(ViewGeometry, ViewAndPicturePixelsMapBothWays) {
    const struct {
        int source, view;
    } cases[] = {{320, 320}, {320, 960}, {200, 641}, {200, 213}, {320, 333}, {320, 100}, {8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.view);
        EXPECT_EQ(ToSource(-1, c.source, c.view), -1);
        EXPECT_EQ(ToSource(c.view, c.source, c.view), -1);
        EXPECT_EQ(ToView(0, c.source, c.view), 0);
        EXPECT_EQ(ToView(c.source, c.source, c.view), c.view);
        int previous = 0;
        for (int d = 0; d < c.view; ++d) {
            const int s = ToSource(d, c.source, c.view);
            ASSERT_GE(s, previous) << d;
            ASSERT_LT(s, c.source) << d;
            // View pixel d lies in the run of view pixels that show picture pixel s: the run
            // starts at ToView(s) and the next one at ToView(s + 1).
            ASSERT_LE(ToView(s, c.source, c.view), d) << d;
            ASSERT_GT(ToView(s + 1, c.source, c.view), d) << d;
            // The definition, in floating point: the picture pixel under the view pixel's centre.
            ASSERT_EQ(s, static_cast<int>((d + 0.5) * c.source / c.view)) << d;
            previous = s;
        }
    }
    // A whole zoom repeats every picture pixel exactly k times.
    for (int d = 0; d < 960; ++d)
        ASSERT_EQ(ToSource(d, 320, 960), d / 3);
}

TEST(ViewGeometry, ScalePictureRepeatsOrSkipsWholePixels) {
    Picture source(3, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.At(x, y) = static_cast<std::uint32_t>(10 * y + x);
    const Picture doubled = ScalePicture(source, 6, 4);
    ASSERT_EQ(doubled.width, 6);
    ASSERT_EQ(doubled.height, 4);
    const std::vector<std::uint32_t> expected = {0,  0,  1,  1,  2,  2,  0,  0,  1,  1,  2,  2,
                                                 10, 10, 11, 11, 12, 12, 10, 10, 11, 11, 12, 12};
    EXPECT_EQ(doubled.pixels, expected);

    // Halving takes the pixel under each view pixel's centre: columns 1 and 3 of 4.
    Picture row(4, 1, 0);
    row.pixels = {5, 6, 7, 8};
    EXPECT_EQ(ScalePicture(row, 2, 1).pixels, (std::vector<std::uint32_t>{6, 8}));

    EXPECT_TRUE(ScalePicture(source, 0, 4).pixels.empty());
    EXPECT_TRUE(ScalePicture(Picture(0, 0), 4, 4).pixels.empty());
}

TEST(ViewGeometry, PicturesSitInOneRowUnderTheirCaptions) {
    const std::vector<PictureSize> three(3);
    const ViewLayout layout = LayOutPictures(three, ZoomScale(2, false));
    ASSERT_EQ(layout.places.size(), 3u);
    // 8 margin, 640 picture, 16 gap, 640, 16, 640, 8 margin; 8 + 20 caption + 400 + 8.
    const int lefts[] = {8, 664, 1320};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.places[i].left, lefts[i]);
        EXPECT_EQ(layout.places[i].top, 28);
        EXPECT_EQ(layout.places[i].captionTop, 8);
        EXPECT_EQ(layout.places[i].width, 640);
        EXPECT_EQ(layout.places[i].height, 400);
    }
    EXPECT_EQ(layout.width, 1968);
    EXPECT_EQ(layout.height, 436);

    const struct {
        int x, y;
        bool hit;
        int slot, px, py;
    } cases[] = {
        {8, 28, true, 0, 0, 0},   {647, 427, true, 0, 319, 199},  {9, 29, true, 0, 0, 0},
        {10, 30, true, 0, 1, 1},  {648, 28, false, 0, 0, 0},      {663, 100, false, 0, 0, 0},
        {664, 28, true, 1, 0, 0}, {1959, 427, true, 2, 319, 199}, {7, 28, false, 0, 0, 0},
        {8, 27, false, 0, 0, 0},  {8, 428, false, 0, 0, 0},       {1960, 100, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ViewHit> hit = HitTest(layout, c.x, c.y);
        ASSERT_EQ(hit.has_value(), c.hit) << c.x << ", " << c.y;
        if (!c.hit)
            continue;
        EXPECT_EQ(hit->slot, c.slot) << c.x << ", " << c.y;
        EXPECT_EQ(hit->x, c.px) << c.x << ", " << c.y;
        EXPECT_EQ(hit->y, c.py) << c.x << ", " << c.y;
    }
}

TEST(ViewGeometry, TwoRowsHoldTheFirstPicturesAboveTheRest) {
    const ViewLayout layout =
        LayOutPictureRows(std::vector<PictureSize>(3), ZoomScale(1, false), 2);
    ASSERT_EQ(layout.places.size(), 3u);
    // Row one: 8 + 320 + 16 + 320 + 8 wide; row two starts below its 20 + 200 and a gap.
    EXPECT_EQ(layout.places[1].left, 344);
    EXPECT_EQ(layout.places[1].top, 28);
    EXPECT_EQ(layout.places[2].left, 8);
    EXPECT_EQ(layout.places[2].captionTop, 244);
    EXPECT_EQ(layout.places[2].top, 264);
    EXPECT_EQ(layout.width, 672);
    EXPECT_EQ(layout.height, 472);
    const std::optional<ViewHit> hit = HitTest(layout, 8 + 5, 264 + 7);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->slot, 2);
    EXPECT_EQ(hit->x, 5);
    EXPECT_EQ(hit->y, 7);

    // Two rows when the view is taller than wide, and only for two pictures or more.
    EXPECT_EQ(FitPerRow(3, 900, 600), 3);
    EXPECT_EQ(FitPerRow(3, 600, 600), 3);
    EXPECT_EQ(FitPerRow(3, 600, 900), 2);
    EXPECT_EQ(FitPerRow(2, 600, 900), 1);
    EXPECT_EQ(FitPerRow(1, 600, 900), 1);
}

TEST(ViewGeometry, FitTakesTheLargestScaleThatFits) {
    const struct {
        int pictures, width, height;
        bool pal;
        int perRow; // 0: one row
    } cases[] = {{1, 1000, 500, false, 0}, {1, 1000, 500, true, 0},  {3, 1000, 500, false, 0},
                 {3, 2400, 1200, true, 0}, {1, 337, 229, false, 0},  {3, 700, 900, false, 2},
                 {3, 700, 900, true, 2},   {3, 1500, 400, false, 2}, {4, 500, 1400, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pictures << " in " << c.width << " x " << c.height
                                          << ", " << c.perRow << " per row");
        const std::vector<PictureSize> pictures(static_cast<std::size_t>(c.pictures));
        const ViewScale s = FitRowsScale(pictures, c.pal, c.width, c.height, c.perRow);
        EXPECT_NEAR(s.y, c.pal ? s.x / kPalPixelAspect : s.x, 1e-9);
        const ViewLayout fitted = LayOutPictureRows(pictures, s, c.perRow);
        EXPECT_LE(fitted.width, c.width);
        EXPECT_LE(fitted.height, c.height);
        // One per cent more no longer fits.
        const ViewLayout larger = LayOutPictureRows(pictures, {s.x * 1.01, s.y * 1.01}, c.perRow);
        EXPECT_TRUE(larger.width > c.width || larger.height > c.height);
    }
    // 320 x 200 fits 1x exactly into 8 + 320 + 8 by 8 + 20 + 200 + 8.
    EXPECT_DOUBLE_EQ(FitScale({PictureSize{}}, false, 336, 236).x, 1.0);
    // A window too small for anything still gets a picture of an eighth.
    EXPECT_EQ(FitScale({PictureSize{}}, false, 10, 10).x, 0.125);
}

// The studio's Fit: one row, a 2 x 2 grid or one picture per row, whichever shows the
// pictures largest. Each picture is 320 x 200; the sizes follow from the margins (8 around,
// 16 between, 20 of caption): one row fits (w - 48) / 960 by (h - 36) / 200, the grid
// (w - 32) / 640 by (h - 72) / 400, three rows (w - 16) / 320 by (h - 108) / 600.
TEST(ViewGeometry, FitChoosesTheRowsThatShowThePicturesLargest) {
    const struct {
        const char* view;
        int pictures, width, height;
        bool pal;
        int perRow;
        int pictureWidth;
    } cases[] = {
        {"the studio's view at 1280 x 800: the grid", 3, 928, 520, false, 2, 358},
        {"the same with the PAL shape", 3, 928, 520, true, 2, 335},
        {"wide and low: one row", 3, 1500, 400, false, 3, 484},
        {"square: the grid", 3, 800, 800, false, 2, 384},
        {"taller than wide: one per row", 3, 700, 900, false, 1, 422},
        {"narrow and high: one per row", 3, 400, 1300, false, 1, 384},
        {"one picture alone", 1, 928, 520, false, 1, 774},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const std::vector<PictureSize> pictures(static_cast<std::size_t>(c.pictures));
        const FittedView fit = ChooseFit(pictures, c.pal, c.width, c.height);
        EXPECT_EQ(fit.perRow, c.perRow);
        const ViewLayout layout = LayOutPictureRows(pictures, fit.scale, fit.perRow);
        EXPECT_EQ(layout.places[0].width, c.pictureWidth);
        EXPECT_LE(layout.width, c.width);
        EXPECT_LE(layout.height, c.height);
        // No other number per row shows them larger.
        for (int perRow = 1; perRow <= c.pictures; ++perRow)
            EXPECT_LE(FitRowsScale(pictures, c.pal, c.width, c.height, perRow).x,
                      fit.scale.x + 1e-9)
                << perRow << " per row";
    }
    // Equally large: the fewer rows. Two pictures 100 x 100 in 232 x 272 fit at 1x side by
    // side ((232 - 32) / 200 across) and one above the other ((272 - 72) / 200 down).
    const std::vector<PictureSize> squares(2, PictureSize{100, 100});
    const FittedView tie = ChooseFit(squares, false, 232, 272);
    EXPECT_EQ(tie.perRow, 2);
    EXPECT_DOUBLE_EQ(tie.scale.x, 1.0);
}

TEST(ViewGeometry, CentredLayoutsStandInTheMiddleOfTheView) {
    // The grid at 1x: 672 x 472; its lone last picture under the middle of the row above.
    const ViewLayout grid = LayOutPictureRows(std::vector<PictureSize>(3), ZoomScale(1, false), 2);
    const ViewLayout centred = CentreLayout(grid, 1000, 600);
    EXPECT_EQ(centred.width, 1000);
    EXPECT_EQ(centred.height, 600);
    const int dx = (1000 - 672) / 2;
    const int dy = (600 - 472) / 2;
    EXPECT_EQ(centred.places[0].left, 8 + dx);
    EXPECT_EQ(centred.places[1].left, 344 + dx);
    EXPECT_EQ(centred.places[2].left, 8 + 168 + dx);
    EXPECT_EQ(centred.places[0].top, 28 + dy);
    EXPECT_EQ(centred.places[2].captionTop, 244 + dy);
    // Left of the first and right of the second picture: the same room.
    EXPECT_EQ(centred.places[0].left, 1000 - (centred.places[1].left + 320));
    // Larger than the view: it stays as it was, to be scrolled.
    const ViewLayout row = LayOutPictures(std::vector<PictureSize>(3), ZoomScale(2, false));
    const ViewLayout large = CentreLayout(row, 900, 400); // 1968 x 436
    EXPECT_EQ(large.width, row.width);
    EXPECT_EQ(large.height, row.height);
    EXPECT_EQ(large.places[2].left, row.places[2].left);
    EXPECT_EQ(large.places[2].top, row.places[2].top);
    // Only one of its sides smaller: centred that way alone.
    const ViewLayout tall = CentreLayout(row, 900, 1000);
    EXPECT_EQ(tall.places[1].left, row.places[1].left);
    EXPECT_EQ(tall.places[1].top, row.places[1].top + (1000 - row.height) / 2);
}

TEST(ViewGeometry, AZoomKeepsThePointItIsAnchoredAt) {
    // A point of the output picture (slot 2) in the grid at 1x lands on the same picture
    // pixel in the row at 3x.
    const std::vector<PictureSize> pictures(3);
    const ViewLayout grid = LayOutPictureRows(pictures, ZoomScale(1, false), 2);
    const ViewLayout row = LayOutPictures(pictures, ZoomScale(3, false));
    const int x = grid.places[2].left + 100;
    const int y = grid.places[2].top + 50;
    const ViewAnchor anchor = AnchorAt(grid, x, y);
    EXPECT_EQ(anchor.slot, 2);
    const ViewPoint point = AnchorPoint(row, anchor);
    const std::optional<ViewHit> before = HitTest(grid, x, y);
    const std::optional<ViewHit> after = HitTest(row, point.x, point.y);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->slot, 2);
    EXPECT_EQ(after->x, before->x);
    EXPECT_EQ(after->y, before->y);
    // Beside the pictures: the same place of the whole view.
    const ViewAnchor margin = AnchorAt(grid, 2, grid.height - 3);
    EXPECT_EQ(margin.slot, -1);
    const ViewPoint kept = AnchorPoint(row, margin);
    EXPECT_NEAR(kept.x, 2.5 * row.width / grid.width, 1.0);
    EXPECT_NEAR(kept.y, (grid.height - 2.5) * row.height / grid.height, 1.0);

    // The scroll that shows a point at a place of the viewport, within the content's range.
    const struct {
        int point, at, content, viewport, scroll;
    } scrolls[] = {{1000, 450, 1968, 900, 550},
                   {100, 450, 1968, 900, 0},
                   {1900, 450, 1968, 900, 1068},
                   {300, 450, 600, 900, 0}};
    for (const auto& c : scrolls)
        EXPECT_EQ(ScrollFor(c.point, c.at, c.content, c.viewport), c.scroll) << c.point;
}

// The view window beside the main window (frames of 756 x 583 with a usual border), never
// over it, never off the screen, and sized to the free side.
TEST(ViewGeometry, ViewWindowGoesBesideTheMainWindow) {
    const WindowRect fullHd{0, 0, 1920, 1040}; // a panel takes the bottom 40 pixels
    const struct {
        const char* name;
        WindowRect screen;
        WindowRect main;
        WindowRect view;
        WindowRect movedMain;
    } cases[] = {
        {"centred on a wide screen: right, as wide as the free side",
         fullHd,
         {582, 228, 756, 583},
         {1346, 228, 574, 576},
         {582, 228, 756, 583}},
        {"near the left edge: right at the preferred size",
         fullHd,
         {10, 10, 756, 583},
         {774, 10, 716, 576},
         {10, 10, 756, 583}},
        {"against the right edge: left",
         fullHd,
         {1164, 300, 756, 583},
         {440, 300, 716, 576},
         {1164, 300, 756, 583}},
        {"low on the screen: the view keeps to the screen",
         fullHd,
         {10, 700, 756, 340},
         {774, 464, 716, 576},
         {10, 700, 756, 340}},
        {"no side has room: the main window moves to the left edge",
         {0, 0, 1280, 1024},
         {262, 220, 756, 583},
         {764, 220, 516, 576},
         {0, 220, 756, 583}},
        {"a tall narrow screen: below",
         {0, 0, 1000, 1600},
         {100, 50, 756, 583},
         {100, 641, 716, 576},
         {100, 50, 756, 583}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewPlacement placed = PlaceViewWindow(c.screen, c.main, 716, 576, 400, 8);
        EXPECT_EQ(placed.view, c.view);
        EXPECT_EQ(placed.main, c.movedMain);
        const WindowRect& v = placed.view;
        const WindowRect& m = placed.main;
        const bool apart =
            v.Right() <= m.x || m.Right() <= v.x || v.Bottom() <= m.y || m.Bottom() <= v.y;
        EXPECT_TRUE(apart) << "the view covers the main window";
        for (const WindowRect& w : {v, m}) {
            EXPECT_GE(w.x, c.screen.x);
            EXPECT_GE(w.y, c.screen.y);
            EXPECT_LE(w.Right(), c.screen.Right());
            EXPECT_LE(w.Bottom(), c.screen.Bottom());
        }
    }
}

} // namespace
} // namespace mosaikon
