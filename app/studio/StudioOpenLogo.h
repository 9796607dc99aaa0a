// "Open logo..." in the studio's File menu: a logo saved before - the data file or a CharPad
// project, what the main window's "Open logo..." reads, asked for in the same dialog - shown
// in place of a conversion, in the view and the charset grid, to be edited in edit mode and
// saved with every save command. A smaller CharPad map is the logo's area, which the exports
// of an area hold alone. There is no picture then: the choices that need one are off, and
// the palette draws the logo. A file that is no logo is told in the load error box with the
// reason, and the studio keeps what it showed.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace mosaikon {

class StudioWindow;

class StudioOpenLogo : public QObject {
    Q_OBJECT

public:
    // Puts "Open logo..." into the menu, in front of `before`.
    StudioOpenLogo(StudioWindow& window, QMenu* file, QAction* before);

    QAction* OpenLogoAction; // "Open logo..."

    // Asks for the logo in the file dialog and shows it; false when the user cancels or the
    // file is refused.
    bool OpenLogoClick();

    // The tip of the choices that need a picture while a logo opened from a file is shown.
    static QString NoPictureTip();

private:
    StudioWindow& window_;
};

} // namespace mosaikon
