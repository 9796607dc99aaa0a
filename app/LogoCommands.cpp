/*
 * Opens a saved logo and makes it the form's character image. AskForLogo runs the dialog, reads
 * the file and reports a failure; ShowLogo copies the image into the form, draws it and sets the
 * buttons, registers and menu to match. From then on opened_ marks the output as unrelated to the
 * input picture until ConvertStarts clears it. While it is set, the press and click of Button6
 * save and restore control states around Reduce.
 */
#include "app/LogoCommands.h"

#include "app/Main.h"
#include "app/QualityTools.h"
#include "charimage/CellConversion.h"
#include "palette/PicturePane.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/TrackBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPushButton>

namespace mosaikon {

// One action sits in both menus, so the early menu and the later one run the same code.
LogoCommands::LogoCommands(TForm1& form)
    : QObject(&form), form_(form), earlyMenu_(new QMenu(&form)) {
    OpenLogo = form.PopupMenu2->addAction(QStringLiteral("Open logo..."));
    OpenLogo->setToolTip(QStringLiteral("Open a logo saved as C64 PRG or CharPad project"));
    earlyMenu_->addAction(OpenLogo);
    connect(OpenLogo, &QAction::triggered, this, [this] { OpenLogoClick(); });
    // Pressed comes before the click that runs Reduce, clicked after it.
    connect(form.Button6, &QPushButton::pressed, this, [this] {
        if (opened_)
            beforeReduce_ = BeforeReduce{form_.Button2->isEnabled(), form_.Button3->isEnabled(),
                                         form_.RadioGroup1->isEnabled()};
    });
    // Slots run in the order they were connected, so this one must be connected after the slot
    // that runs Reduce to have the last word.
    connect(form.Button6, &QPushButton::clicked, this, [this] {
        if (opened_ && beforeReduce_) {
            form_.Button2->setEnabled(beforeReduce_->process);
            form_.Button3->setEnabled(beforeReduce_->convert);
            for (RadioGroup* group : {form_.RadioGroup1, form_.RadioGroup2, form_.RadioGroup3})
                group->setEnabled(beforeReduce_->registers);
        }
        beforeReduce_.reset();
    });
    pane_ = form.Image3;
    pane_->installEventFilter(this);
}

bool LogoCommands::eventFilter(QObject* watched, QEvent* event) {
    // The window is not looked at for other events: some come while it is being destroyed.
    if (event->type() == QEvent::ContextMenu && watched == pane_ &&
        !form_.PopupMenu2->AutoPopup()) {
        // While PopupMenu2 does not open by itself, the event is taken here and goes no further.
        earlyMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

std::optional<AskedLogo> AskForLogo(QWidget* parent) {
    FileDialogOptions options;
    options.title = QStringLiteral("Open logo:");
    options.filter = QStringLiteral("C64 PRG|*.prg;*.bin|CharPad project|*.ctm|All files|*.*");
    options.fileMustExist = true;
    const FileDialogAnswer answer = RunFileDialog(parent, options);
    if (!answer.accepted)
        return std::nullopt;
    AskedLogo asked{answer.fileName,
                    LoadLogoFile(QFile::encodeName(answer.fileName).toStdString())};
    // An absent image is how a failed read shows; error then holds the reason.
    if (!asked.read.image) {
        ShowErrorMessage(
            parent, QStringLiteral("Can't load logo! ") + QString::fromStdString(asked.read.error),
            QStringLiteral("Load error:"));
        return std::nullopt;
    }
    return asked;
}

void LogoCommands::OpenLogoClick() {
    if (std::optional<AskedLogo> asked = AskForLogo(&form_))
        ShowLogo(std::move(asked->read.image));
}

void LogoCommands::ShowLogo(std::unique_ptr<C64CharImage> image) {
    // The limit comes from the track bar and must be set before the copy, because Fits is asked of
    // the copy below.
    image->SetMaxChars(form_.TrackBar1->Position());
    *form_.CharImage = *image;
    opened_ = true;
    DrawCharImage(*form_.CharImage, form_.Image3->Bitmap(), form_.WorkPalette);
    form_.Image3->repaint();
    // The register columns show the logo's shared colours, as they show a conversion's.
    form_.RadioGroup1->SetItemIndex(form_.CharImage->BackgroundColor);
    form_.RadioGroup2->SetItemIndex(form_.CharImage->Multicolor1);
    form_.RadioGroup3->SetItemIndex(form_.CharImage->Multicolor2);

    // Button4 and Button6 are opposites: one is enabled when the charset fits, the other when it
    // does not.
    const bool fits = form_.CharImage->Fits();
    form_.Button4->setEnabled(fits);
    form_.Button6->setEnabled(!fits);
    form_.Button5->setEnabled(true);
    form_.PopupMenu2->SetAutoPopup(true);
    form_.StatusBar1->SetPanelText(0, QString::fromStdString(ProcessedCharsText(*form_.CharImage)));
    form_.StatusBar1->SetPanelText(1, QString::fromStdString(CharsetSizeText(*form_.CharImage)));
    form_.Quality->ClearFigures();
    // Sent last, when the form's controls already match the logo; a running colour search is
    // cancelled by it.
    emit form_.PicturesChanged();
}

} // namespace mosaikon
