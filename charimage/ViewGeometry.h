// Where the pictures of the view window and the studio go: whole-number zoom or fitted to the
// window, optionally stretched to the pixel shape of a PAL C64, side by side in one row (or,
// in the studio, in the rows that show them largest, centred), which picture pixel lies under
// a point of the view, and which point a zoom keeps in place.
#pragma once

#include "palette/Color.h"

#include <optional>
#include <vector>

namespace mosaikon {

// Width:height of one pixel of a PAL C64. The VIC-II shows pixels at 7.881984 MHz; a PAL
// picture has square pixels at 7.375 MHz (14.75 MHz for 768 pixels per line, halved for
// the C64's 384-pixel line), so one C64 pixel is 7.375 / 7.881984 = 0.9357 as wide as high.
constexpr double kPalPixelAspect = 7.375 / 7.881984;

constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 6;

// Spacing of the view, in view pixels.
constexpr int kViewMargin = 8;     // around everything
constexpr int kViewGap = 16;       // between two pictures side by side
constexpr int kCaptionHeight = 20; // the picture's name, above it

// View pixels per picture pixel. With the PAL shape the height is stretched (the width
// stays a whole multiple, so double-width multicolour pixels stay even).
struct ViewScale {
    double x = 1.0;
    double y = 1.0;
};
// zoom is clamped to kMinZoom-kMaxZoom.
ViewScale ZoomScale(int zoom, bool palShape);

// The length in view pixels of `length` picture pixels (rounded down, at least 1).
int ScaledLength(int length, double scale);

// Nearest-neighbour mapping between `sourceLength` picture pixels and `viewLength` view
// pixels (both at least 1): view pixel d shows picture pixel floor((d + 0.5) * source /
// view). ToSource gives -1 for d outside 0 to viewLength - 1; ToView gives the first view
// pixel showing picture pixel s (ToView(sourceLength) = viewLength), the place of a grid line.
int ToSource(int d, int sourceLength, int viewLength);
int ToView(int s, int sourceLength, int viewLength);

// The picture enlarged (or shrunk) to width x height with that mapping; an empty picture for
// a size below 1 or an empty source.
Picture ScalePicture(const Picture& source, int width, int height);

struct PictureSize {
    int width = Picture::kWidth;
    int height = Picture::kHeight;
};

struct ViewSlot {
    int left = 0; // the picture's top-left corner in the view
    int top = 0;
    int width = 0; // its size in the view
    int height = 0;
    int captionTop = 0;
    PictureSize source;
};

struct ViewLayout {
    std::vector<ViewSlot> places;
    int width = 0; // the whole view
    int height = 0;
};

// The pictures in one row, left to right, each with its caption above it.
ViewLayout LayOutPictures(const std::vector<PictureSize>& pictures, ViewScale scale);
// The same in rows of perRow pictures (the last row may hold fewer), one below the other;
// perRow below 1 puts them all in one row.
ViewLayout LayOutPictureRows(const std::vector<PictureSize>& pictures, ViewScale scale, int perRow);

// The largest scale (keeping the PAL stretch when asked) at which the row fits into
// width x height; never below 1/8.
ViewScale FitScale(const std::vector<PictureSize>& pictures, bool palShape, int width, int height);
// The same for rows of perRow pictures.
ViewScale FitRowsScale(const std::vector<PictureSize>& pictures, bool palShape, int width,
                       int height, int perRow);

// Pictures per row for a fitted view of `count` pictures in width x height: all in one row,
// or in two rows when the view is taller than wide.
int FitPerRow(int count, int width, int height);

// The fitted studio view: of the ways to lay the pictures out in rows (all in one row, two
// per row (for three or four pictures a 2 x 2 grid), ... one per row), the one that shows them
// largest in width x height; between equally large ones, the one with fewer rows.
struct FittedView {
    int perRow = 1;
    ViewScale scale;
};
FittedView ChooseFit(const std::vector<PictureSize>& pictures, bool palShape, int width,
                     int height);

// The layout in a view of at least width x height: each row centred under the widest, and
// the whole centred in the view where it is smaller (the layout then takes the view's size).
ViewLayout CentreLayout(ViewLayout layout, int width, int height);

// A point of the view held through a change of zoom or layout: the picture under it (its
// slot) and where on it, 0-1 across and down; beside the pictures (slot -1), where in the
// whole view.
struct ViewAnchor {
    int slot = -1;
    double x = 0.5;
    double y = 0.5;
};
ViewAnchor AnchorAt(const ViewLayout& layout, int x, int y);
// Where the anchored point lies in a layout of the same pictures: x, y of the view.
struct ViewPoint {
    int x = 0;
    int y = 0;
};
ViewPoint AnchorPoint(const ViewLayout& layout, const ViewAnchor& anchor);
// The scroll position (0 to content - viewport) that shows `point` of the content at `at` of
// the viewport, as near as the content allows.
int ScrollFor(int point, int at, int content, int viewport);

struct ViewHit {
    int slot = 0;
    int x = 0; // the picture pixel
    int y = 0;
};
// The picture pixel under view point (x, y), if any.
std::optional<ViewHit> HitTest(const ViewLayout& layout, int x, int y);

// A window's frame (the window system's border included) on the screen, or the screen's
// free area; right and bottom excluded.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const WindowRect&) const = default;
};

struct ViewPlacement {
    WindowRect view;
    WindowRect main; // where the main window goes; unchanged unless it had to make room
};

// Where the view window opens beside the main window, never over it and never off the
// screen: in the free space right of it, else left of it (each when it is at least `useful`
// wide), else below it (when it is at least `useful` high), sized to that space and to at
// most the preferred size, `gap` pixels from the main window. Where no side has the room, the
// main window moves to the screen's left edge (and, on a screen too narrow for both, to its
// top) to make it; on a screen too small for both the view takes the larger free side.
ViewPlacement PlaceViewWindow(const WindowRect& screen, const WindowRect& main, int preferredWidth,
                              int preferredHeight, int useful, int gap);

} // namespace mosaikon
