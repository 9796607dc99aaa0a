// The fonts the windows ask for, with the system's default family where one is missing.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace mosaikon {

struct FontStyle {
    bool bold = false;
    bool underline = false;
};

// `family` at a character height of `pixelSize` pixels; when the family is not installed,
// Tahoma if that is there ("MS Sans Serif" is drawn with Tahoma), else the application's
// default family at the same height (its condensed face if it has one).
QFont UiFont(int pixelSize, FontStyle style = {}, const char* family = "Tahoma");

// The folders searched for the free font with Tahoma's metrics (Debian's fonts-wine).
QStringList TahomaFallbackFolders();

// Where no Tahoma is installed, makes the regular and bold faces found in the first of
// `folders` that holds them (tahoma.ttf, tahomabd.ttf) available to this run; only those two
// files are read. Call once at start, before the first window. Returns whether the family
// "Tahoma" can be used afterwards.
bool RegisterTahomaFallback(const QStringList& folders = TahomaFallbackFolders());

} // namespace mosaikon
