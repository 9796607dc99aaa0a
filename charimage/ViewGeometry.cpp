/*
 * Turns picture sizes and a scale into the slots of a view, and points of the view back into
 * picture pixels. ScalePicture draws with ToSource and HitTest reads with it, so the pixel hit is
 * the pixel shown. A scale comes from ZoomScale or the fit functions and goes into
 * LayOutPictureRows, whose result CentreLayout can shift. FitRowsScale subtracts the same margins,
 * gaps and caption heights that the layout adds, so the two must change together. AnchorAt before
 * a change of scale, then AnchorPoint and ScrollFor after it, hold a point in place.
 */
#include "charimage/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace mosaikon {

// The aspect is below 1, so dividing by it makes pictures taller: zoom 3 gives x 3 and y about
// 3.206, and 200 rows become 641.
ViewScale ZoomScale(int zoom, bool palShape) {
    const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
    return {z, palShape ? z / kPalPixelAspect : z};
}

// Never below 1, because AnchorAt divides by the slot sizes made here.
int ScaledLength(int length, double scale) {
    // A hair of slack so that 3 x 320 stays 960 whatever the rounding of the product.
    return std::max(1, static_cast<int>(std::floor(length * scale + 1e-9)));
}

// Numerator and denominator are doubled to keep the half pixel in whole numbers. With 320 pixels
// shown as 960, d = 2 gives 1600 / 1920 = 0 and d = 3 gives 2240 / 1920 = 1.
int ToSource(int d, int sourceLength, int viewLength) {
    // A view length of 0 or less needs no check of its own, as any d from 0 up already fails
    // against it.
    if (d < 0 || d >= viewLength || sourceLength < 1)
        return -1;
    const long long s = ((2LL * d + 1) * sourceLength) / (2LL * viewLength);
    return static_cast<int>(std::min<long long>(s, sourceLength - 1));
}

// Solves ToSource's rule for d and rounds up. With 320 shown as 960, s = 1 gives num 1600 and den
// 640, so d = 3, the first d that ToSource maps to 1. In a shrunk picture several s can share one
// d.
int ToView(int s, int sourceLength, int viewLength) {
    if (s <= 0)
        return 0;
    if (s >= sourceLength)
        return viewLength;
    // The smallest d with (2d + 1) * source >= 2 s * view.
    const long long num = 2LL * s * viewLength - sourceLength;
    const long long den = 2LL * sourceLength;
    const long long d = num <= 0 ? 0 : (num + den - 1) / den;
    return static_cast<int>(d);
}

Picture ScalePicture(const Picture& source, int width, int height) {
    // The pixel count is checked too, since the loops below index the lines by width and height
    // alone.
    if (width < 1 || height < 1 || source.width < 1 || source.height < 1 ||
        source.pixels.size() != static_cast<std::size_t>(source.width) * source.height)
        return Picture(0, 0);
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int d = 0; d < width; ++d)
        columns[static_cast<std::size_t>(d)] = ToSource(d, source.width, width);
    Picture scaled(width, height, 0);
    // No source row is -1, so the first pass samples its line instead of copying from one above
    // it.
    int lastRow = -1;
    for (int d = 0; d < height; ++d) {
        const int row = ToSource(d, source.height, height);
        std::uint32_t* target = scaled.ScanLine(d);
        // Source rows never go backwards as d grows, so comparing with the last one finds every
        // repeat. At three times the height, two of three lines are copies.
        if (row == lastRow) {
            std::copy_n(scaled.ScanLine(d - 1), width, target);
            continue;
        }
        const std::uint32_t* line = source.ScanLine(row);
        for (int x = 0; x < width; ++x)
            target[x] = line[columns[static_cast<std::size_t>(x)]];
        lastRow = row;
    }
    return scaled;
}

ViewLayout LayOutPictures(const std::vector<PictureSize>& pictures, ViewScale scale) {
    return LayOutPictureRows(pictures, scale, 0);
}

ViewLayout LayOutPictureRows(const std::vector<PictureSize>& pictures, ViewScale scale,
                             int perRow) {
    const int count = static_cast<int>(pictures.size());
    if (perRow < 1 || perRow > count)
        perRow = std::max(1, count);
    ViewLayout layout;
    layout.width = 2 * kViewMargin;
    int rowTop = kViewMargin;
    for (int first = 0; first < count; first += perRow) {
        int left = kViewMargin;
        int tallest = 0;
        for (int i = first; i < std::min(count, first + perRow); ++i) {
            const PictureSize& picture = pictures[static_cast<std::size_t>(i)];
            ViewSlot slot;
            slot.source = picture;
            slot.width = ScaledLength(std::max(1, picture.width), scale.x);
            slot.height = ScaledLength(std::max(1, picture.height), scale.y);
            slot.left = left;
            slot.captionTop = rowTop;
            slot.top = rowTop + kCaptionHeight;
            left += slot.width + kViewGap;
            tallest = std::max(tallest, slot.height);
            layout.places.push_back(slot);
        }
        // left already stands one gap past the last picture, so that gap is taken back. Two
        // pictures 320 wide at scale 1 leave left at 680, for a width of 672.
        layout.width = std::max(layout.width, left - kViewGap + kViewMargin);
        rowTop += kCaptionHeight + tallest + kViewGap;
    }
    // rowTop is likewise one gap too far. Without pictures there is still room for a caption, 36
    // pixels in all.
    layout.height =
        pictures.empty() ? 2 * kViewMargin + kCaptionHeight : rowTop - kViewGap + kViewMargin;
    return layout;
}

ViewScale FitScale(const std::vector<PictureSize>& pictures, bool palShape, int width, int height) {
    return FitRowsScale(pictures, palShape, width, height, 0);
}

// Margins, gaps and captions do not scale, so they come off first and the rest is divided by the
// pictures' size at scale 1. Two unstretched 320 x 200 pictures in one row of a 1000 x 500 view
// allow 968 / 640 = 1.5125 across and 464 / 200 = 2.32 down, so the width decides.
ViewScale FitRowsScale(const std::vector<PictureSize>& pictures, bool palShape, int width,
                       int height, int perRow) {
    const double stretch = palShape ? 1.0 / kPalPixelAspect : 1.0;
    if (pictures.empty())
        return {1.0, stretch};
    const int count = static_cast<int>(pictures.size());
    if (perRow < 1 || perRow > count)
        perRow = count;
    // The widest row and the rows' heights, in picture pixels.
    double widest = 0;
    double totalHeight = 0;
    int rows = 0;
    for (int first = 0; first < count; first += perRow, ++rows) {
        double rowWidth = 0;
        double tallest = 0;
        for (int i = first; i < std::min(count, first + perRow); ++i) {
            const PictureSize& picture = pictures[static_cast<std::size_t>(i)];
            rowWidth += std::max(1, picture.width);
            tallest = std::max(tallest, std::max(1, picture.height) * stretch);
        }
        widest = std::max(widest, rowWidth);
        totalHeight += tallest;
    }
    // Counted for a full row even if the widest row is a shorter last one, which can only make the
    // scale smaller.
    const int gaps = (perRow - 1) * kViewGap;
    const double byWidth = (width - 2 * kViewMargin - gaps) / widest;
    const double byHeight =
        (height - 2 * kViewMargin - rows * kCaptionHeight - (rows - 1) * kViewGap) / totalHeight;
    // In a tiny view the room left can be zero or negative; the floor keeps the scale positive,
    // and the pictures may then overflow the view.
    const double s = std::max(0.125, std::min(byWidth, byHeight));
    return {s, s * stretch};
}

// An odd count puts the extra picture in the first row: 5 gives rows of 3 and 2.
int FitPerRow(int count, int width, int height) {
    if (count < 2 || height <= width)
        return std::max(1, count);
    return (count + 1) / 2;
}

FittedView ChooseFit(const std::vector<PictureSize>& pictures, bool palShape, int width,
                     int height) {
    const int count = std::max(1, static_cast<int>(pictures.size()));
    FittedView best{count, FitRowsScale(pictures, palShape, width, height, count)};
    // Goes from few rows to many, so a tie keeps the earlier try. Comparing x is enough, as y is x
    // times the same stretch throughout.
    for (int perRow = count - 1; perRow >= 1; --perRow) {
        const ViewScale scale = FitRowsScale(pictures, palShape, width, height, perRow);
        // Rows that leave the same pictures only as large stay fewer.
        if (scale.x > best.scale.x * (1 + 1e-9))
            best = {perRow, scale};
    }
    return best;
}

ViewLayout CentreLayout(ViewLayout layout, int width, int height) {
    // The rows (slots of one caption line) centred in the widest row's room.
    const int inner = layout.width - 2 * kViewMargin;
    // Relies on the slots of a row being neighbours in places with one captionTop, as
    // LayOutPictureRows leaves them. A single picture 320 wide under a widest row of 656 moves
    // right by 168.
    for (std::size_t first = 0; first < layout.places.size();) {
        std::size_t end = first;
        int right = 0;
        while (end < layout.places.size() &&
               layout.places[end].captionTop == layout.places[first].captionTop) {
            right = layout.places[end].left + layout.places[end].width;
            ++end;
        }
        const int shift = (inner - (right - layout.places[first].left)) / 2;
        for (std::size_t i = first; i < end; ++i)
            layout.places[i].left += std::max(0, shift);
        first = end;
    }
    const int dx = std::max(0, (width - layout.width) / 2);
    const int dy = std::max(0, (height - layout.height) / 2);
    for (ViewSlot& slot : layout.places) {
        slot.left += dx;
        slot.top += dy;
        slot.captionTop += dy;
    }
    layout.width = std::max(layout.width, width);
    layout.height = std::max(layout.height, height);
    return layout;
}

// The half pixel aims at the pixel's centre, so AnchorPoint's rounding down does not slip to the
// pixel before. Pixel 10 of a slot 320 wide is held as 10.5 / 320; at a width of 960 that is 31.5,
// so 31, the middle of the three view pixels it became.
ViewAnchor AnchorAt(const ViewLayout& layout, int x, int y) {
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
        const ViewSlot& slot = layout.places[i];
        if (x >= slot.left && x < slot.left + slot.width && y >= slot.top &&
            y < slot.top + slot.height)
            return {static_cast<int>(i), (x - slot.left + 0.5) / slot.width,
                    (y - slot.top + 0.5) / slot.height};
    }
    return {-1, (x + 0.5) / std::max(1, layout.width), (y + 0.5) / std::max(1, layout.height)};
}

ViewPoint AnchorPoint(const ViewLayout& layout, const ViewAnchor& anchor) {
    if (anchor.slot >= 0 && anchor.slot < static_cast<int>(layout.places.size())) {
        const ViewSlot& slot = layout.places[static_cast<std::size_t>(anchor.slot)];
        return {slot.left + static_cast<int>(std::floor(anchor.x * slot.width)),
                slot.top + static_cast<int>(std::floor(anchor.y * slot.height))};
    }
    return {static_cast<int>(std::floor(anchor.x * layout.width)),
            static_cast<int>(std::floor(anchor.y * layout.height))};
}

// Point 500 held at 100 asks for 400, but content of 800 in a viewport of 600 scrolls to 200 at
// most. Content smaller than the viewport stays at 0.
int ScrollFor(int point, int at, int content, int viewport) {
    return std::clamp(point - at, 0, std::max(0, content - viewport));
}

std::optional<ViewHit> HitTest(const ViewLayout& layout, int x, int y) {
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
        const ViewSlot& slot = layout.places[i];
        // ToSource does the bounds check by giving -1 outside the slot, so captions and gaps are
        // misses.
        const int px = ToSource(x - slot.left, slot.source.width, slot.width);
        const int py = ToSource(y - slot.top, slot.source.height, slot.height);
        if (px >= 0 && py >= 0)
            return ViewHit{static_cast<int>(i), px, py};
    }
    return std::nullopt;
}

namespace {

// The view beside the main window on its right (or left), as high as the screen allows
// from the main window's top.
WindowRect Beside(const WindowRect& screen, const WindowRect& main, int width, int height,
                  bool right, int gap) {
    // The width is used as given: the caller has to cut it to the free space first.
    WindowRect view;
    view.width = width;
    // Cutting the height first keeps the upper bound of the clamp below from falling under the
    // lower one, which std::clamp forbids. Beside a main window near the bottom the view slides
    // up.
    view.height = std::min(height, screen.height);
    view.x = right ? main.Right() + gap : main.x - gap - width;
    view.y = std::clamp(main.y, screen.y, screen.Bottom() - view.height);
    return view;
}

// Here the width is cut to the screen, and the height is the caller's to limit.
WindowRect Below(const WindowRect& screen, const WindowRect& main, int width, int height, int gap) {
    WindowRect view;
    view.width = std::min(width, screen.width);
    view.height = height;
    view.x = std::clamp(main.x, screen.x, screen.Right() - view.width);
    view.y = main.Bottom() + gap;
    return view;
}

} // namespace

ViewPlacement PlaceViewWindow(const WindowRect& screen, const WindowRect& main, int preferredWidth,
                              int preferredHeight, int useful, int gap) {
    ViewPlacement placed{{}, main};
    WindowRect& m = placed.main;
    // These read m by reference, so they give the new room once the main window has been moved
    // below.
    const auto rightFree = [&] { return screen.Right() - (m.Right() + gap); };
    const auto leftFree = [&] { return m.x - gap - screen.x; };
    const auto belowFree = [&] { return screen.Bottom() - (m.Bottom() + gap); };
    const auto right = [&] {
        placed.view =
            Beside(screen, m, std::min(preferredWidth, rightFree()), preferredHeight, true, gap);
        return placed;
    };
    if (rightFree() >= useful)
        return right();
    if (leftFree() >= useful) {
        placed.view =
            Beside(screen, m, std::min(preferredWidth, leftFree()), preferredHeight, false, gap);
        return placed;
    }
    if (belowFree() >= useful) {
        placed.view = Below(screen, m, preferredWidth, std::min(preferredHeight, belowFree()), gap);
        return placed;
    }
    // The main window makes room: to the left edge, then, if that is not enough, to the top.
    m.x = screen.x;
    // On a screen 1920 wide from x 0, a main window 1000 wide at x 400 with a gap of 8 has 512
    // free on its right; at x 0 it has 912.
    if (rightFree() >= useful)
        return right();
    m.y = screen.y;
    if (belowFree() >= useful || belowFree() > rightFree()) {
        // At least 1, since the free space can be zero or negative by now.
        placed.view = Below(screen, m, preferredWidth,
                            std::max(1, std::min(preferredHeight, belowFree())), gap);
        return placed;
    }
    placed.view = Beside(screen, m, std::max(1, std::min(preferredWidth, rightFree())),
                         preferredHeight, true, gap);
    return placed;
}

} // namespace mosaikon
