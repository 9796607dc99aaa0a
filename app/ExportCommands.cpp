#include "app/ExportCommands.h"

#include "app/FailureMessages.h"
#include "app/Main.h"
#include "app/widgets/Dialogs.h"
#include "app/widgets/PictureBox.h"
#include "charimage/Exports.h"
#include "load/PngFile.h"

#include <QAction>
#include <QFile>

namespace mosaikon {

namespace {

// The entry of the assembler dialog's filter that asks for the three raw files.
constexpr int kRawFilterIndex = 2;

// The raw files are named after the chosen name without its extension.
QString RawPrefix(const QString& fileName) {
    for (const char* extension : {".bin", ".s", ".asm"})
        if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return fileName.left(fileName.size() - static_cast<int>(qstrlen(extension)));
    return fileName;
}

std::string Local(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

void ReportIfFailed(QWidget* parent, bool saved) {
    if (!saved)
        ShowFileFailure(parent, QStringLiteral("Can't save picture!"),
                        QStringLiteral("Save error:"));
}

} // namespace

ExportCommands::ExportCommands(TForm1& form) : QObject(&form), form_(form) {
    PopupMenu* menu = form.PopupMenu2;
    SaveRunnablePrg = menu->addAction(QStringLiteral("Save runnable PRG..."));
    ExportForAssembler = menu->addAction(QStringLiteral("Export for assembler..."));
    SavePngPicture = menu->addAction(QStringLiteral("Save PNG..."));
    connect(SaveRunnablePrg, &QAction::triggered, this, [this] { SaveRunnablePrgClick(); });
    connect(ExportForAssembler, &QAction::triggered, this, [this] { ExportForAssemblerClick(); });
    connect(SavePngPicture, &QAction::triggered, this, [this] { SavePngPictureClick(); });
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void ExportCommands::UpdateEnabled() {
    const bool fits = form_.CharImage && form_.CharImage->FitsFlag;
    SaveRunnablePrg->setEnabled(fits);
    ExportForAssembler->setEnabled(fits);
}

void ExportCommands::SaveRunnablePrgClick() {
    const FileDialogAnswer answer =
        RunSaveDialog(&form_, QStringLiteral("Save runnable C64 program:"),
                      QStringLiteral("C64 PRG|*.prg|All files|*.*"), QStringLiteral("prg"),
                      QStringLiteral("-show"));
    if (!answer.accepted)
        return;
    ReportIfFailed(&form_, SaveRunnableProgram(*form_.CharImage, Local(answer.fileName)));
}

void ExportCommands::ExportForAssemblerClick() {
    const FileDialogAnswer answer = RunSaveDialog(
        &form_, QStringLiteral("Export for assembler:"),
        QStringLiteral("Assembler source for 64tass and ca65|*.s;*.asm|"
                       "Raw binaries NAME-charset.bin, NAME-screen.bin, NAME-colour.bin|*.bin|"
                       "All files|*.*"),
        QStringLiteral("s"));
    if (!answer.accepted)
        return;
    const bool saved = answer.filterIndex == kRawFilterIndex
                           ? SaveRawExports(*form_.CharImage, Local(RawPrefix(answer.fileName)))
                           : SaveAssemblerSource(*form_.CharImage, Local(answer.fileName));
    ReportIfFailed(&form_, saved);
}

void ExportCommands::SavePngPictureClick() {
    // The filter's first eight entries are the enlargements 1 to 8.
    QString filter = QStringLiteral("PNG|*.png");
    for (int scale = 2; scale <= kMaxPngScale; ++scale)
        filter += QStringLiteral("|PNG, every pixel %1 x %1|*.png").arg(scale);
    filter += QStringLiteral("|All files|*.*");
    const FileDialogAnswer answer = RunSaveDialog(
        &form_, QStringLiteral("Save output picture as PNG:"), filter, QStringLiteral("png"));
    if (!answer.accepted)
        return;
    const int scale = answer.filterIndex >= kMinPngScale && answer.filterIndex <= kMaxPngScale
                          ? answer.filterIndex
                          : kMinPngScale;
    bool saved = false;
    try {
        saved = SavePng(form_.Image3->Bitmap(), scale, Local(answer.fileName));
    } catch (const std::exception&) {
        saved = false;
    }
    ReportIfFailed(&form_, saved);
}

} // namespace mosaikon
