// Dragging the area on a picture of the screen by its edges and corners: which edges a point
// takes hold of, and the area the drag makes, in whole cells within the screen.
#pragma once

#include "charimage/ScreenLayout.h"

namespace mosaikon {

// The edges held: any of left or right with any of top or bottom (a corner), or none.
struct AreaGrip {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    bool Any() const { return left || right || top || bottom; }
    bool operator==(const AreaGrip&) const = default;
};

// The edges within `reach` picture pixels of the point (x, y) of the 320 x 200 picture, the
// point lying beside the area's side (not beyond its ends by more than reach).
AreaGrip GripAt(const CellArea& area, int x, int y, int reach);

// The area after the held edges moved by (dx, dy) picture pixels: each to the nearest cell
// line, kept within the screen and at least one cell from the opposite edge.
CellArea DragArea(const CellArea& start, const AreaGrip& grip, int dx, int dy);

} // namespace mosaikon
