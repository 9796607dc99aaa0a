/*
 * Turns a point into the edges it holds, then moves those edges by a pixel distance, eight pixels
 * to a cell, from the area given as the start, with no state kept between calls.
 */
#include "charimage/AreaDrag.h"

#include <algorithm>
#include <cstdlib>

namespace mosaikon {

namespace {

// The cell line nearest to the pixel position.
int NearestLine(int pixels) {
    // Division truncates towards zero, so the 4 takes the sign of the position: 11 gives 1, 12
    // gives 2 and -4 gives -1.
    return (pixels + (pixels >= 0 ? 4 : -4)) / 8;
}

} // namespace

AreaGrip GripAt(const CellArea& area, int x, int y, int reach) {
    const int left = area.x * 8;
    const int right = (area.x + area.w) * 8;
    const int top = area.y * 8;
    const int bottom = (area.y + area.h) * 8;
    const bool besideRows = y >= top - reach && y < bottom + reach;
    const bool besideColumns = x >= left - reach && x < right + reach;
    AreaGrip grip;
    if (besideRows) {
        const int toLeft = std::abs(x - left);
        const int toRight = std::abs(x - right);
        // In a narrow area both edges can be within reach; the nearer wins, left on a tie, so
        // never both.
        if (toLeft <= reach && toLeft <= toRight)
            grip.left = true;
        else if (toRight <= reach)
            grip.right = true;
    }
    if (besideColumns) {
        const int toTop = std::abs(y - top);
        const int toBottom = std::abs(y - bottom);
        if (toTop <= reach && toTop <= toBottom)
            grip.top = true;
        else if (toBottom <= reach)
            grip.bottom = true;
    }
    return grip;
}

CellArea DragArea(const CellArea& start, const AreaGrip& grip, int dx, int dy) {
    // The start must hold at least one cell within the screen, or the clamp bounds cross. With
    // columns 5 to 10, left dragged by 60 pixels rounds to 13 and stops at 9.
    int left = start.x;
    int right = start.x + start.w;
    int top = start.y;
    int bottom = start.y + start.h;
    if (grip.left)
        left = std::clamp(NearestLine(left * 8 + dx), 0, right - 1);
    if (grip.right)
        right = std::clamp(NearestLine(right * 8 + dx), left + 1, kScreenColumns);
    if (grip.top)
        top = std::clamp(NearestLine(top * 8 + dy), 0, bottom - 1);
    if (grip.bottom)
        bottom = std::clamp(NearestLine(bottom * 8 + dy), top + 1, kScreenRows);
    return {left, top, right - left, bottom - top};
}

} // namespace mosaikon
