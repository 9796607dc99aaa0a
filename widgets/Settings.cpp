/*
 * Keeps folders, numbers, flags and window places in one INI file per user, and the loaded
 * picture's name in memory for this run only. The storing functions sync after each change. The
 * reading ones check what they find and return an empty string or nullopt when it is missing or
 * unfit.
 */
#include "widgets/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace mosaikon {

namespace {

QString& PictureFileSlot() {
    static QString file;
    return file;
}

QString FolderKey(const QString& kind) {
    return QStringLiteral("folders/") + kind;
}

} // namespace

QSettings& AppSettings() {
    // Never destroyed: every change is written at once.
    static QSettings* settings =
        new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mosaikon"),
                      QStringLiteral("mosaikon"));
    return *settings;
}

QString LastFolder(const QString& kind) {
    const QString folder = AppSettings().value(FolderKey(kind)).toString();
    // The folder may have been removed since it was stored; the entry itself stays and counts
    // again once the folder is back.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void SetLastFolder(const QString& kind, const QString& folder) {
    if (kind.isEmpty() || folder.isEmpty())
        return;
    AppSettings().setValue(FolderKey(kind), QDir::cleanPath(folder));
    AppSettings().sync();
}

void SetPictureFile(const QString& fileName) {
    // Set first, because PictureFolder reads it. An empty name clears the slot but leaves both
    // remembered folders, as SetLastFolder ignores an empty folder.
    PictureFileSlot() = fileName;
    SetLastFolder(QStringLiteral("picture"), PictureFolder());
    SetLastFolder(QString::fromLatin1(kLoadedKind), PictureFolder());
}

QString PictureFile() {
    return PictureFileSlot();
}

QString PictureFolder() {
    const QString& file = PictureFileSlot();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

std::optional<int> StoredInt(const QString& key, int low, int high) {
    bool ok = false;
    const int value = AppSettings().value(key).toInt(&ok);
    // Both bounds are allowed values: for 1 to 8, a stored 8 is returned and a 9 gives nullopt. A
    // missing key fails the conversion.
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<bool> StoredBool(const QString& key) {
    // Compared as text because QVariant's toBool would take nearly any other non-empty text as
    // true.
    const QString text = AppSettings().value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void Store(const QString& key, int value) {
    AppSettings().setValue(key, value);
    AppSettings().sync();
}

void Store(const QString& key, bool value) {
    AppSettings().setValue(key, value);
    AppSettings().sync();
}

std::optional<QRect> StoredPlace(const QString& key) {
    const QVariant stored = AppSettings().value(key);
    // The form StorePlace writes, x,y,width,height, such as "10,20,300,200". A missing key splits
    // into one empty part and is turned down by the count.
    const QStringList parts = stored.toString().split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect frame(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (frame.width() < 1 || frame.height() < 1)
        return std::nullopt;
    // The whole frame must lie on one screen, so a place on a screen since removed, or across two,
    // is not used.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(frame))
            return frame;
    return std::nullopt;
}

void StorePlace(const QString& key, const QRect& frame) {
    AppSettings().setValue(key, QStringLiteral("%1,%2,%3,%4")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height()));
    AppSettings().sync();
}

} // namespace mosaikon
