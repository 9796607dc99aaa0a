#include "app/ExportCommands.h"

#include "app/FailureMessages.h"
#include "app/Main.h"
#include "app/widgets/Dialogs.h"
#include "app/widgets/PictureBox.h"
#include "charimage/AreaExports.h"
#include "charimage/BmpFile.h"
#include "charimage/Exports.h"
#include "charimage/ToolchainExports.h"
#include "load/PngFile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace mosaikon {

namespace {

// The entries of the assembler dialog's filter: source, the three raw files, C source, a
// CharPad project; of the runnable program's: the program, a disk image.
constexpr int kRawFilterIndex = 2;
constexpr int kCFilterIndex = 3;
constexpr int kCharPadFilterIndex = 4;
constexpr int kDiskFilterIndex = 2;

// The name without the first of the extensions it ends with.
QString WithoutExtension(const QString& fileName, std::initializer_list<const char*> extensions) {
    for (const char* extension : extensions)
        if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return fileName.left(fileName.size() - static_cast<int>(qstrlen(extension)));
    return fileName;
}

// The raw files are named after the chosen name without its extension.
QString RawPrefix(const QString& fileName) {
    return WithoutExtension(fileName, {".bin", ".s", ".asm"});
}

// A file type of its own gets its own extension in place of the dialog's default one.
QString WithExtension(const QString& fileName, const char* defaultExtension,
                      const char* extension) {
    if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
        return fileName;
    return WithoutExtension(fileName, {defaultExtension}) + QLatin1String(extension);
}

// The name of the file without folder and extension.
std::string BaseName(const QString& fileName) {
    return QFileInfo(fileName).completeBaseName().toStdString();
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

void SavePrgCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save C64 picture:"),
                      QStringLiteral("C64 PRG|*.prg;*.bin|All files|*.*"), QStringLiteral("prg"),
                      QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    C64CharImage image = *subject.image; // the program file is built in the copy
    ReportIfFailed(subject.parent, image.SaveToFile(Local(answer.fileName)));
}

void SaveBmpCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save output pictures as bitmap:"),
                      QStringLiteral("BMP (*.bmp)|*.bmp|All files|*.*"), QStringLiteral("bmp"),
                      QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    bool saved = false;
    try {
        saved = SaveBmpFile(Local(answer.fileName), *subject.output);
    } catch (const std::exception&) {
        saved = false;
    }
    ReportIfFailed(subject.parent, saved);
}

void SaveRunnablePrgCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save runnable C64 program:"),
                      QStringLiteral("C64 PRG|*.prg|"
                                     "D64 disk image with the program and the data file|*.d64|"
                                     "All files|*.*"),
                      QStringLiteral("prg"), QStringLiteral("-show"), subject.pictureFile);
    if (!answer.accepted)
        return;
    if (answer.filterIndex == kDiskFilterIndex) {
        // The programs on the disk are named after the disk image.
        const QString disk = WithExtension(answer.fileName, ".prg", ".d64");
        ReportIfFailed(subject.parent, SaveDiskImage(*subject.image, BaseName(disk), Local(disk)));
        return;
    }
    ReportIfFailed(subject.parent, SaveRunnableProgram(*subject.image, Local(answer.fileName)));
}

void ExportForAssemblerCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer = RunSaveDialog(
        subject.parent, QStringLiteral("Export for assembler:"),
        QStringLiteral("Assembler source for 64tass and ca65|*.s;*.asm|"
                       "Raw binaries NAME-charset.bin, NAME-screen.bin, NAME-colour.bin|*.bin|"
                       "C source NAME.h and NAME.c|*.c;*.h|"
                       "CharPad project|*.ctm|"
                       "All files|*.*"),
        QStringLiteral("s"), QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    const C64CharImage& image = *subject.image;
    bool saved = false;
    if (const AreaParts* parts = subject.area) {
        switch (answer.filterIndex) {
        case kRawFilterIndex:
            saved = SaveAreaRaw(*parts, Local(RawPrefix(answer.fileName)));
            break;
        case kCFilterIndex:
            saved = SaveAreaCSource(*parts,
                                    Local(WithoutExtension(answer.fileName, {".c", ".h", ".s"})));
            break;
        case kCharPadFilterIndex:
            saved = SaveAreaCharPad(*parts, Local(WithExtension(answer.fileName, ".s", ".ctm")));
            break;
        default: {
            const std::string name = Local(answer.fileName);
            saved = SaveAreaAssembler(*parts, AsmSyntax::Tass64, LabelFromFileName(name), name);
            break;
        }
        }
        ReportIfFailed(subject.parent, saved);
        return;
    }
    switch (answer.filterIndex) {
    case kRawFilterIndex:
        saved = SaveRawExports(image, Local(RawPrefix(answer.fileName)));
        break;
    case kCFilterIndex:
        saved = SaveCSource(image, Local(WithoutExtension(answer.fileName, {".c", ".h", ".s"})));
        break;
    case kCharPadFilterIndex:
        saved = SaveCharPadProject(image, Local(WithExtension(answer.fileName, ".s", ".ctm")));
        break;
    default:
        saved = SaveAssemblerSource(image, Local(answer.fileName));
        break;
    }
    ReportIfFailed(subject.parent, saved);
}

void SavePngCommand(const SaveSubject& subject) {
    // The filter's first eight entries are the enlargements 1 to 8.
    QString filter = QStringLiteral("PNG|*.png");
    for (int scale = 2; scale <= kMaxPngScale; ++scale)
        filter += QStringLiteral("|PNG, every pixel %1 x %1|*.png").arg(scale);
    filter += QStringLiteral("|All files|*.*");
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save output picture as PNG:"), filter,
                      QStringLiteral("png"), QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    const int scale = answer.filterIndex >= kMinPngScale && answer.filterIndex <= kMaxPngScale
                          ? answer.filterIndex
                          : kMinPngScale;
    bool saved = false;
    try {
        saved = SavePng(*subject.output, scale, Local(answer.fileName));
    } catch (const std::exception&) {
        saved = false;
    }
    ReportIfFailed(subject.parent, saved);
}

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

SaveSubject ExportCommands::Subject() const {
    return {&form_, form_.CharImage.get(), &form_.Image3->Bitmap(), QString()};
}

void ExportCommands::SaveRunnablePrgClick() {
    SaveRunnablePrgCommand(Subject());
}

void ExportCommands::ExportForAssemblerClick() {
    ExportForAssemblerCommand(Subject());
}

void ExportCommands::SavePngPictureClick() {
    SavePngCommand(Subject());
}

} // namespace mosaikon
