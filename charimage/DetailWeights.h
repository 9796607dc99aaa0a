// How much each pixel stands out from the rest of its cell, and weights made of it, so that
// the reduction keeps small, strong details (a thin bright line, a few pixels of another
// colour) rather than spending its characters on slightly better ground around them.
#pragma once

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

} // namespace mosaikon
