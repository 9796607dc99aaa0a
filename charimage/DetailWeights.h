// How much each pixel stands out from the rest of its cell, and weights made of it, so that
// the reduction keeps small, strong details (a thin bright line, a few pixels of another
// colour) rather than spending its characters on slightly better ground around them.
#pragma once

#include "charimage/PictureConversion.h"
#include "palette/Color.h"

#include <vector>

namespace mosaikon {

// At most this much detail in one pixel (a lone pixel in a cell of one colour is 63).
constexpr double kMaxDetail = 16.0;

// Per pixel of the 320 x 200 picture (row by row): its squared OKLab distance from its
// cell's mean colour over the cell's mean of those distances, at most kMaxDetail; 0
// throughout a cell of one colour. The mean over a cell is 1 unless the limit cut it.
// Empty for a picture of another size.
std::vector<float> DetailOfPixels(const Picture& picture);

// Per pixel, 1 + strength times its detail, over the mean of that in its cell: the
// weights of a cell add up to 64, so the cells keep their weight against each other and
// only their pixels share it differently. All 1 for a strength of 0 or less (or no number);
// empty when the detail is not a 320 x 200 picture's.
std::vector<float> DetailWeights(const std::vector<float>& detail, double strength);

// The costs against the picture with a price on colours a cell does not hold: in each cell,
// the cost of a colour that is the nearest of no pixel there is multiplied by 1 + weight, so
// that a cell is not shown with a colour carried over from elsewhere (another word's, by a
// character it shares) when its own colours do nearly as well. A cost of 0 stays 0 (an exact
// picture stays exact) and one above 0 stays above 0. The costs as they are for a weight of
// 0 or less (or no number), or costs that are not a 320 x 200 picture's.
ColorCosts StrangerCosts(const ColorCosts& costs, double weight);

} // namespace mosaikon
