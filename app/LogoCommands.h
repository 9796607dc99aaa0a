// "Open logo..." in the output picture's context menu: a logo saved before (its data file, or
// a CharPad project, formats/CharPadFile.h) becomes the character image again and shows in
// the output picture, so that every export can be made from it. Before the first Convert,
// when the output picture's own menu does not open yet, a right click on the output picture
// offers this one entry.
#pragma once

#include "formats/LogoFile.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace mosaikon {

class C64CharImage;
class TForm1;

// A logo file asked for in the "Open logo:" dialog (the data file or a CharPad project) and
// read. Nothing when the user cancels, or when the file is no logo: the load error box then
// says why, and nothing else happens.
struct AskedLogo {
    QString fileName;
    LogoReadResult read;
};
std::optional<AskedLogo> AskForLogo(QWidget* parent);

class LogoCommands : public QObject {
    Q_OBJECT

public:
    explicit LogoCommands(TForm1& form);

    QAction* OpenLogo; // "Open logo..."

    void OpenLogoClick();
    // The image becomes the window's character image, drawn into the output picture with
    // the working palette. The commands are enabled as after Convert: Save PRG when the
    // charset fits the track bar's limit, Reduce (merging) when it does not. The register
    // columns select the logo's $D021-$D023; nothing else is run.
    void ShowLogo(std::unique_ptr<C64CharImage> image);

    // Whether the output picture is a logo opened from a file rather than the conversion of
    // the input picture: the difference figures and Reduce (cluster) measure against the
    // input picture, which then has nothing to do with it. Convert ends this.
    bool ShowsOpenedLogo() const { return opened_; }
    // Convert is about to replace the character image with the input picture's conversion.
    void ConvertStarts() { opened_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reduce enables Process, Convert and the register groups at its end, as it follows a
    // Convert; on a logo opened without them they keep the state they had.
    struct BeforeReduce {
        bool process, convert, registers;
    };

    TForm1& form_;
    QMenu* earlyMenu_;        // the output picture's menu before the first Convert
    QObject* pane_ = nullptr; // the output picture
    bool opened_ = false;
    std::optional<BeforeReduce> beforeReduce_;
};

} // namespace mosaikon
