// What the program keeps between runs, in QSettings' standard place for the user
// (~/.config/mosaikon/mosaikon.ini on Linux): the folder last used for each kind of file,
// the places of the main and view windows, and the view window's choices. A missing,
// unreadable or broken file gives the defaults; every value read is checked before it is used.
// Also what a run keeps for its file dialogs: the loaded picture's name, from which saved
// files are named.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QSettings;
class QWidget;

namespace mosaikon {

// The settings of the program, read on first use.
QSettings& AppSettings();

// The folder last used for a kind of file ("picture", "prg", "bmp", "palette", ...); empty
// when none is kept or it is no longer a folder.
QString LastFolder(const QString& kind);
void SetLastFolder(const QString& kind, const QString& folder);

// The kinds under which the folder of the last save and of the last load of any kind of
// file are kept (beside the folder of each kind).
inline constexpr const char* kSavedKind = "saved";
inline constexpr const char* kLoadedKind = "loaded";

// The picture last loaded with Done; its folder also becomes the last picture folder and the
// folder last loaded from.
void SetPictureFile(const QString& fileName);
// The picture's file as it was loaded; empty before the first picture.
QString PictureFile();
// "/photos" for /photos/coffee.png; empty before the first picture.
QString PictureFolder();

// A whole number kept under the key, if it lies within low..high; a flag kept under the key.
std::optional<int> StoredInt(const QString& key, int low, int high);
std::optional<bool> StoredBool(const QString& key);
void Store(const QString& key, int value);
void Store(const QString& key, bool value);

// A window's frame (window-system frame included) kept under the key, if it still lies
// wholly on one of the screens.
std::optional<QRect> StoredPlace(const QString& key);
void StorePlace(const QString& key, const QRect& frame);

} // namespace mosaikon
