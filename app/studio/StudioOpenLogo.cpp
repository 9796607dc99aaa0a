/*
 * Adds a menu command that asks for a saved logo and passes its file name, image and cell area on
 * to the studio window, which does the showing.
 */
#include "app/studio/StudioOpenLogo.h"

#include "app/LogoCommands.h"
#include "app/studio/StudioWindow.h"

#include <QAction>
#include <QMenu>

namespace mosaikon {

StudioOpenLogo::StudioOpenLogo(StudioWindow& window, QMenu* file, QAction* before)
    : QObject(&window), window_(window) {
    OpenLogoAction = new QAction(QStringLiteral("Open logo..."), &window);
    OpenLogoAction->setToolTip(QStringLiteral("Open a logo saved as C64 PRG or CharPad project"));
    // The entry goes in front of `before`, so that action has to be in the menu already when the
    // constructor runs.
    file->insertAction(before, OpenLogoAction);
    connect(OpenLogoAction, &QAction::triggered, this, [this] { OpenLogoClick(); });
}

bool StudioOpenLogo::OpenLogoClick() {
    const std::optional<AskedLogo> asked = AskForLogo(&window_);
    if (!asked)
        return false;
    window_.ShowOpenedLogo(asked->fileName, *asked->read.image, asked->read.area);
    return true;
}

QString StudioOpenLogo::NoPictureTip() {
    return QStringLiteral("The logo was opened from a file: there is no picture to convert. "
                          "Open a picture to convert one with these choices.");
}

} // namespace mosaikon
