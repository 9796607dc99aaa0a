#include "widgets/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

namespace mosaikon {

namespace {

const QString& TahomaFamily() {
    static const QString name = QStringLiteral("Tahoma");
    return name;
}

// What is known of each family asked for: each question to the font database goes through
// the system's font substitution rules, far too slow to repeat for every control at start.
QHash<QString, bool>& KnownFamilies() {
    static QHash<QString, bool> known;
    return known;
}

bool HasFamily(const QString& family) {
    QHash<QString, bool>& known = KnownFamilies();
    auto it = known.find(family);
    if (it == known.end())
        it = known.insert(family, QFontDatabase::hasFamily(family));
    return *it;
}

} // namespace

QFont UiFont(int pixelSize, FontStyle style, const char* family) {
    QFont font = QApplication::font();
    const QString name = QString::fromLatin1(family);
    if (HasFamily(name)) {
        font.setFamily(name);
    } else if (name == QLatin1String("MS Sans Serif") && HasFamily(TahomaFamily())) {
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
    if (HasFamily(TahomaFamily()))
        return true;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString regular = dir.filePath(QStringLiteral("tahoma.ttf"));
        if (!QFileInfo::exists(regular))
            continue;
        const int id = QFontDatabase::addApplicationFont(regular);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(TahomaFamily()))
            continue;
        // The bold face is optional: without it Qt emboldens the regular one.
        QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("tahomabd.ttf")));
        KnownFamilies().insert(TahomaFamily(), true);
        return true;
    }
    return false;
}

} // namespace mosaikon
