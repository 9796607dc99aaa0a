// The characters a reduced and refined charset leaves unused below its limit, given back to
// the cells that lose most to the sharing: each such cell takes its own cheapest way of
// being shown (against the picture's own pixels), then the whole set is refined again.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/PictureConversion.h"

namespace mosaikon {

// Up to `rounds` times, while the set holds fewer than maxChars characters: the cells whose
// cost lies furthest above their own cheapest way (CheapestCellChoices) take that way, as
// many as there are free characters (a character already in the set is used again), and
// RefineToPicture follows. Each step only lowers the summed cost, so it never rises; the
// set never grows beyond maxChars (nor shrinks below what it was when it is full), the shared
// colours stay, and a screen shown exactly stays as it is. Returns the summed cost
// afterwards; nothing (and no change) when the costs are not a 320 x 200 picture's, the
// image is not whole or maxChars lies outside 1-256.
std::optional<double> FillFreeCharacters(const ColorCosts& costs, int resolutionIndex, int maxChars,
                                         C64CharImage& image, int rounds = 2);

} // namespace mosaikon
