// Reading a logo file from the disk: a saved 4074-byte logo or a CharPad project.
#pragma once

#include "formats/LogoData.h"

#include <string>

namespace mosaikon {

// Reads the file and then as ReadLogo, or as ReadCharPadProject (formats/CharPadFile.h)
// when it starts as a CharPad project does. Only a regular file is opened (a pipe or device
// would never end), and no more than its first bytes are read when its size is wrong.
LogoReadResult LoadLogoFile(const std::string& fileName);

} // namespace mosaikon
