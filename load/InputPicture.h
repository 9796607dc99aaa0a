// The 320 x 200 input picture drawn from a decoded picture, as the load dialog shows it.
#pragma once

#include "load/ImageKit.h"

#include <string>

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

// Where DrawPicture puts a picture of width x height: the arguments of its KitImage::Draw call.
struct PicturePlacement {
    int x = 0;
    int y = 0;
    int w = -1; // negative: the picture's own size
    int h = -1;
    bool clipped = false;
    KitImage::Rect clip{0, 0, 0, 0}; // used when clipped
};
PicturePlacement PlacePicture(int width, int height, int sizeIndex, bool keepAspect, int offsetX,
                              int offsetY);

struct LoadedPicture {
    int width = 0;
    int height = 0;
    int offsetX = 0; // as drawn: clamped to the picture in "Original", 0 otherwise
    int offsetY = 0;
    bool cutOff = false; // the file ends before its picture data; the rest is filled
};
// Loads the picture file and draws it into the pane: the same pane as KitImage::Load followed
// by DrawPicture with the offsets brought within OffsetBounds of the picture ("Original" only;
// the fitted modes draw at 0, 0). A JPEG file is drawn row by row while it is decoded, so its
// whole picture is never held. False when the file cannot be loaded, with the thread's file
// failure set as KitImage::Load sets it; the pane is then undefined.
bool LoadInputPicture(const std::string& path, int formatHint, Picture& pane, int sizeIndex,
                      bool keepAspect, int offsetX, int offsetY, LoadedPicture& loaded);

} // namespace mosaikon
