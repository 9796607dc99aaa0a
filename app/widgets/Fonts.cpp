#include "app/widgets/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace mosaikon {

namespace {

const QString& TahomaFamily() {
    static const QString name = QStringLiteral("Tahoma");
    return name;
}

} // namespace

QFont UiFont(int pixelSize, FontStyle style, const char* family) {
    QFont font = QApplication::font();
    const QString name = QString::fromLatin1(family);
    if (QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
    } else if (name == QLatin1String("MS Sans Serif") && QFontDatabase::hasFamily(TahomaFamily())) {
        // Both were the classic dialog fonts; Tahoma has the metrics the layouts count on.
        font.setFamily(TahomaFamily());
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

QStringList TahomaFallbackFolders() {
    return {QStringLiteral("/usr/share/wine/fonts"),
            QStringLiteral("/usr/share/fonts/truetype/wine"),
            QStringLiteral("/usr/local/share/wine/fonts")};
}

bool RegisterTahomaFallback(const QStringList& folders) {
    if (QFontDatabase::hasFamily(TahomaFamily()))
        return true;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString regular = dir.filePath(QStringLiteral("tahoma.ttf"));
        if (!QFileInfo::exists(regular))
            continue;
        if (QFontDatabase::addApplicationFont(regular) < 0)
            continue;
        // The bold face is optional: without it Qt emboldens the regular one.
        QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("tahomabd.ttf")));
        return QFontDatabase::hasFamily(TahomaFamily());
    }
    return false;
}

} // namespace mosaikon
