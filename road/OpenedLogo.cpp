/*
 * Fills a RoadResult from a logo alone: the registers and character count come from the logo, and
 * RedrawOpenedLogo draws the pictures and can be called again when the palette changes.
 */
#include "road/OpenedLogo.h"

#include "charimage/LogoArea.h"

namespace mosaikon {

RoadResult OpenedLogoResult(const C64CharImage& logo, const CellArea& area,
                            const Palette& palette) {
    RoadResult result;
    result.image = logo;
    result.image.SetMaxChars(kPrgCharsetCapacity);
    result.image.Fits();
    result.registers = result.proposal = {logo.BackgroundColor, logo.Multicolor1, logo.Multicolor2};
    result.charsBefore = result.image.GetCharCount();
    // This comes before the drawing, which crops the area's pictures only when result.area is set.
    if (!area.Whole())
        result.area = AreaOfLogo(result.image, area, kPrgCharsetCapacity);
    RedrawOpenedLogo(result, logo, palette);
    return result;
}

void RedrawOpenedLogo(RoadResult& result, const C64CharImage& opened, const Palette& palette) {
    DrawCharImage(opened, result.input, palette);
    result.work = result.input;
    DrawCharImage(result.image, result.output, palette);
    if (result.area) {
        result.areaInput = CropArea(result.area->cells, result.input);
        result.areaWork = result.areaInput;
        // The area's conversion holds its own output picture, which would otherwise keep the old
        // palette.
        result.area->output = result.output;
    }
}

} // namespace mosaikon
