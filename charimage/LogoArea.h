// A logo read back that fills only part of the screen (a CharPad map smaller than 40 x 25)
// is a logo on an area: the exports that hold the area alone write its W x H cells again,
// and the windows show and save it as they do a logo converted on an area.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/ScreenLayout.h"

namespace mosaikon {

// The screen as an area's conversion: the screen itself, the area, its cells' modes, the
// lowest and highest code the screen shows (the fill among them), and whether the charset
// fits maxChars. Every code in use counts as the logo's own (nothing is a font). The output
// picture is not drawn: that needs the palette, and the caller draws it.
AreaConversion AreaOfLogo(const C64CharImage& screen, const CellArea& area, int maxChars);

} // namespace mosaikon
