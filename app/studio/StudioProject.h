// The studio's project commands: asking for a project file, saving one, and the start a
// project gives (its picture, found again when it was moved, and its choices).
#pragma once

#include "app/studio/StudioWindow.h"

#include <QString>

#include <optional>

class QWidget;

namespace mosaikon {

// The file filter of the project dialogs, and the extension a saved name gets.
extern const char* const kProjectFilter;

// Asks for a picture to open with the title, in the folder pictures were last opened from
// (else the one of `near`); empty when the user cancels.
QString AskForPicture(QWidget* parent, const QString& title, const QString& near);

// Asks for a project to open, in the folder of the project (or picture) given; empty when
// the user cancels.
QString AskForProject(QWidget* parent, const QString& projectFile, const QString& pictureFile);

// Asks where to save the project (proposing the last project's name, else the picture's) and
// saves it. A save that would land on the picture, or that fails, is told in a box and
// leaves the file that was there. The font's file (when the layout has a font) is named as
// the picture is; the choices' locks and the logo edited by hand (null for none) are kept.
// Returns the file saved, empty when none was.
QString SaveProjectCommand(QWidget* parent, const QString& projectFile, const QString& pictureFile,
                           const RoadChoices& choices, const QString& paletteName,
                           const QString& fontFile, const EditableLogo* edited = nullptr);

// The studio's start for a project file. A project that cannot be read is told in a box with
// the reason; a picture that is not where the project says is told too, and the user is
// asked to point at it. Nothing when the project is refused or the user does not point. The
// start holds the project's locks and its logo edited by hand.
std::optional<StudioStart> ProjectStart(QWidget* parent, const QString& projectFile);

} // namespace mosaikon
