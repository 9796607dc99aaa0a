// A reduced charset brought closer to the picture: the characters' bits and the cells' choice
// of character and colour RAM value are chosen again, in turn, for the least cost against the
// picture's own pixels (the costs of the conversion against the picture), as long as that
// cost falls. The number of characters never grows; the shared colours stay.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/PictureConversion.h"

namespace mosaikon {

// Up to `rounds` rounds of: every cell takes the character and colour RAM value (8-15 only
// unless kResolutionMultiHires) of least cost; then every character whose cells are all hires
// or all multicolour takes, per pixel (pixel pair), the value of least summed cost over its
// cells. A change is made only where it costs strictly less, so that the summed cost
// never rises and an exact image stays as it is. Characters no cell uses leave the set (the
// others keep their order); the hires and multicolour counts are counted again. Returns the
// summed cost afterwards; nothing (and no change) when the costs are not a 320 x 200
// picture's.
std::optional<double> RefineToPicture(const ColorCosts& costs, int resolutionIndex,
                                      C64CharImage& image, int rounds = 2);

// The summed cost of the image against the picture; nothing when the costs are not a
// 320 x 200 picture's.
std::optional<double> ImageCost(const ColorCosts& costs, const C64CharImage& image);

// The cost of one cell (0-999) of an image ImageCost accepts, as it stands.
double CellCostOf(const ColorCosts& costs, const C64CharImage& image, int cell);

} // namespace mosaikon
