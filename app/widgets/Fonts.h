// The fonts the windows ask for, with the system's default family where one is missing.
#pragma once

#include <QFont>

namespace mosaikon {

struct FontStyle {
    bool bold = false;
    bool underline = false;
};

// `family` at a character height of `pixelSize` pixels; when the family is not installed,
// the application's default family at the same height (its condensed face if it has one).
QFont UiFont(int pixelSize, FontStyle style = {}, const char* family = "Tahoma");

} // namespace mosaikon
