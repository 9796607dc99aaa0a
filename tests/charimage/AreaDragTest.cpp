// Dragging the area by its edges and corners: what a point takes hold of, and where a drag
// leaves the area.
#include "charimage/AreaDrag.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

const CellArea kArea{4, 8, 32, 8}; // pixels 32-287 wide, 64-127 high

TEST(AreaDrag, APointHoldsTheEdgesWithinReach) {
    struct Case {
        int x, y;
        AreaGrip grip;
    };
    const Case cases[] = {
        {32, 90, {true, false, false, false}},   // on the left edge
        {29, 90, {true, false, false, false}},   // just outside it
        {36, 90, {false, false, false, false}},  // inside, beyond reach
        {288, 100, {false, true, false, false}}, // the right edge
        {150, 64, {false, false, true, false}},  // the top edge
        {150, 130, {false, false, false, true}}, // below the bottom edge
        {31, 63, {true, false, true, false}},    // the top-left corner
        {290, 127, {false, true, false, true}},  // the bottom-right corner
        {32, 40, {false, false, false, false}},  // on the left edge's line, far above the area
        {150, 90, {false, false, false, false}}, // the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(GripAt(kArea, c.x, c.y, 3), c.grip);
    }
    // A one-cell area: the nearer edge of each pair.
    const AreaGrip small = GripAt({10, 10, 1, 1}, 81, 87, 4);
    EXPECT_TRUE(small.left && small.bottom && !small.right && !small.top);
}

TEST(AreaDrag, ADragMovesTheHeldEdgesToWholeCellsWithinTheScreen) {
    struct Case {
        AreaGrip grip;
        int dx, dy;
        CellArea area;
    };
    const Case cases[] = {
        {{true, false, false, false}, -16, 0, {2, 8, 34, 8}}, // two cells to the left
        {{true, false, false, false}, -11, 0, {3, 8, 33, 8}}, // 11 pixels: the nearest line
        {{true, false, false, false}, -13, 0, {2, 8, 34, 8}},
        {{true, false, false, false}, -999, 0, {0, 8, 36, 8}}, // stops at the screen's edge
        {{true, false, false, false}, 999, 0, {35, 8, 1, 8}},  // a cell short of the right edge
        {{false, true, false, false}, 40, 0, {4, 8, 36, 8}},   // stops at column 40
        {{false, false, true, true}, 0, 24, {4, 11, 32, 8}},   // both: the area moves down
        {{false, false, false, true}, 0, 200, {4, 8, 32, 17}},
        {{false, false, true, false}, 0, 80, {4, 15, 32, 1}},
        {{true, false, true, false}, 8, -8, {5, 7, 31, 9}}, // a corner
        {{}, 50, 50, {4, 8, 32, 8}},                        // nothing held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        const CellArea area = DragArea(kArea, c.grip, c.dx, c.dy);
        EXPECT_EQ(area, c.area);
        EXPECT_TRUE(CheckArea(area).empty());
    }
}

} // namespace
} // namespace mosaikon
