// A logo read from a file (a data file or a CharPad project) as the studio shows a run's
// result: there is no picture, so the logo as it was opened stands in for the input and work
// pictures, which the edits are then measured against, and a smaller CharPad map is the
// logo's area as a conversion on an area is.
#pragma once

#include "road/Road.h"

namespace mosaikon {

// The result showing the logo in the palette. Its charset limit is the 256 codes of a C64
// charset, so every logo read fits; the registers are the logo's own. An area other than the
// whole screen gives the area's pictures and its conversion (AreaOfLogo).
RoadResult OpenedLogoResult(const C64CharImage& logo, const CellArea& area, const Palette& palette);

// The same result drawn again in another palette: the logo as it was opened in the input and
// work pictures, the logo shown (edited or not) in the output picture.
void RedrawOpenedLogo(RoadResult& result, const C64CharImage& opened, const Palette& palette);

} // namespace mosaikon
