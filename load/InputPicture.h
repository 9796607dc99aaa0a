// The 320 x 200 input picture drawn from a decoded picture, as the load dialog shows it.
#pragma once

#include "load/ImageKit.h"

namespace mosaikon {

// Item indices of the load dialog's "Image size" group.
constexpr int kSizeOriginal = 0;
constexpr int kSizeFit = 1; // "200 * 320"

struct OffsetRange {
    int low;  // the smaller bound
    int high; // the larger bound
};
// Range of offset X (side = width, pane = 320) or Y (side = height, pane = 200): between 0
// and side - pane as a 16-bit value, whichever is smaller first.
OffsetRange OffsetBounds(int side, int paneSide);
int ClampOffset(int value, const OffsetRange& range);

// Fills the pane with the background colour, draws the black one-pixel frame's left column
// and top row, then the picture in the chosen mode. The pane is 320 x 200.
void DrawPicture(const KitImage& image, Picture& pane, int sizeIndex, bool keepAspect, int offsetX,
                 int offsetY);

} // namespace mosaikon
