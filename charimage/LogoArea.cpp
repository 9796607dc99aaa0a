/*
 * Wraps a finished screen in the record of an area conversion, taking the code range over the
 * whole screen but counting cell modes inside the area only.
 */
#include "charimage/LogoArea.h"

#include <algorithm>

namespace mosaikon {

AreaConversion AreaOfLogo(const C64CharImage& screen, const CellArea& area, int maxChars) {
    AreaConversion result;
    result.screen = screen;
    result.screen.SetMaxChars(maxChars);
    result.cells = area;
    result.charsBefore = result.ownChars = screen.GetCharCount();
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        const int code = screen.ScreenCodes[c];
        // A negative lowCode means no code seen yet; without this test the minimum would stay
        // negative.
        result.lowCode = result.lowCode < 0 ? code : std::min(result.lowCode, code);
        result.highCode = std::max(result.highCode, code);
        if (area.ContainsCell(cell))
            ++(screen.ColorRam[c] < 8 ? result.hires : result.multi);
    }
    result.fits = result.ownChars <= maxChars;
    return result;
}

} // namespace mosaikon
