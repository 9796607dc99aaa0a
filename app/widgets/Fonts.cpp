#include "app/widgets/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace mosaikon {

QFont UiFont(int pixelSize, FontStyle style, const char* family) {
    QFont font = QApplication::font();
    const QString name = QString::fromLatin1(family);
    if (QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
    } else {
        // The usual default families run wider than Tahoma; their condensed face, where
        // installed, keeps the captions inside the fixed control sizes.
        font.setStretch(QFont::SemiCondensed);
    }
    font.setPixelSize(pixelSize);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

} // namespace mosaikon
