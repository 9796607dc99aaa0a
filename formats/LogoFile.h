// Reading a saved logo back: the 4074-byte data file becomes the character image again, so
// that every other output can be made from it.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/ScreenLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mosaikon {

struct LogoReadResult {
    std::unique_ptr<C64CharImage> image; // null when the bytes are not a logo
    std::string error;                   // why not, in a sentence for the user
    // The cells the logo fills: the whole screen, or the cells of a CharPad map smaller than
    // the screen (at its top left), around which the screen shows the fill character.
    CellArea area;
};

// The character image a data file holds. The character count is one more than the highest
// character that a cell uses or that has a bit set, so that the image writes the same 4074
// bytes again. Refused: any other size, a load address other than $3C00, a colour RAM value
// or register colour above 15. The 21 unused bytes after the registers are not looked at.
LogoReadResult ReadLogo(const std::uint8_t* data, std::size_t size);

// Reads the file and then as ReadLogo, or as ReadCharPadProject (formats/CharPadFile.h)
// when it starts as a CharPad project does. Only a regular file is opened (a pipe or device
// would never end), and no more than its first bytes are read when its size is wrong.
LogoReadResult LoadLogoFile(const std::string& fileName);

} // namespace mosaikon
