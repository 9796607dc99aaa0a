/*
 * Runs the save and export commands for a character image and its output picture. Each command
 * works alike on a SaveSubject: it asks for a name in a save dialog, returns silently if the user
 * cancels, hands the name in the file system's encoding to a writer, and passes the outcome to
 * Finish, which shows the failure box or reports the files written. ExportCommands puts three of
 * the five commands in the output picture's menu and builds a new subject from the main window for
 * each click.
 */
#include "app/ExportCommands.h"

#include "app/Main.h"
#include "files/SaveNames.h"
#include "formats/AreaExports.h"
#include "formats/BmpFile.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"
#include "load/PngFile.h"
#include "palette/PicturePane.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"
#include "widgets/StatusBar.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace mosaikon {

namespace {

// The entries of the assembler dialog's filter: source, the three raw files, C source, a
// CharPad project; of the runnable program's: the program, a disk image.
constexpr int kRawFilterIndex = 2;
// Counted from 1 in the order of the filter string, where the assembler source is entry 1;
// reordering the filter means changing these numbers too.
constexpr int kCFilterIndex = 3;
constexpr int kCharPadFilterIndex = 4;
constexpr int kDiskFilterIndex = 2;

// The name without the first of the extensions it ends with.
QString WithoutExtension(const QString& fileName, std::initializer_list<const char*> extensions) {
    // At most one extension is removed, whatever its case: LOGO.C gives LOGO, and logo.c.h with .c
    // and .h in the list gives logo.c. A name with none of them comes back unchanged.
    for (const char* extension : extensions)
        if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return fileName.left(fileName.size() - static_cast<int>(qstrlen(extension)));
    return fileName;
}

// The raw files and the C source are named after the chosen name without its extension.
QString RawPrefix(const QString& fileName) {
    return WithoutExtension(fileName, {".bin"});
}
QString CPrefix(const QString& fileName) {
    return WithoutExtension(fileName, {".c", ".h"});
}

// The name of the file without folder and extension.
std::string BaseName(const QString& fileName) {
    // Cuts at the last dot, so logo.v2.d64 gives logo.v2. The result is UTF-8, unlike that of
    // Local.
    return QFileInfo(fileName).completeBaseName().toStdString();
}

// Encodes the name as the platform's file functions expect it; Decoded is the way back to a
// QString.
std::string Local(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

QString Decoded(const std::string& fileName) {
    return QFile::decodeName(fileName.c_str());
}

// The files the assembler dialog's entry writes for the name.
QStringList AssemblerTargets(const QString& fileName, int type) {
    // Uses the same prefixes as the savers in ExportForAssemblerCommand; if the two differed, the
    // files named to the user would not be those written.
    if (type == kRawFilterIndex) {
        const std::string prefix = Local(RawPrefix(fileName));
        return {Decoded(RawCharsetName(prefix)), Decoded(RawScreenName(prefix)),
                Decoded(RawColourName(prefix))};
    }
    if (type == kCFilterIndex) {
        const std::string prefix = Local(CPrefix(fileName));
        return {Decoded(CHeaderName(prefix)), Decoded(CSourceName(prefix))};
    }
    // The assembler source, the CharPad project and All files are a single file under the name as
    // given.
    return {fileName};
}

// The failure box when the save failed, else the files saved and their sizes for a while.
void Finish(const SaveSubject& subject, bool saved, const QStringList& files) {
    if (!saved) {
        ShowFileFailure(subject.parent, QStringLiteral("Can't save picture!"),
                        QStringLiteral("Save error:"));
        return;
    }
    // An empty function is allowed and means that a good save ends without a message.
    if (!subject.tellSaved)
        return;
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(Local(file));
    subject.tellSaved(QString::fromStdString(SavedFilesText(paths)));
}

void Finish(const SaveSubject& subject, bool saved, const QString& file) {
    Finish(subject, saved, QStringList{file});
}

} // namespace

// The subject points into the form instead of copying, so it is good only as long as the form and
// its character image live. Its image is null while the form has none.
SaveSubject MainWindowSaveSubject(TForm1& form) {
    return {&form, form.CharImage.get(), &form.Image3->Bitmap(), QString(),
            [&form](const QString& text) {
                form.StatusBar1->ShowMessage(text, kSavedMessageMilliseconds);
            }};
}

void SavePrgCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save C64 picture:"),
                      QStringLiteral("C64 PRG|*.prg;*.bin|All files|*.*"), QStringLiteral("prg"),
                      QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    C64CharImage image = *subject.image; // the program file is built in the copy
    Finish(subject, image.SaveToFile(Local(answer.fileName)), answer.fileName);
}

void SaveBmpCommand(const SaveSubject& subject) {
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save output pictures as bitmap:"),
                      QStringLiteral("BMP (*.bmp)|*.bmp|All files|*.*"), QStringLiteral("bmp"),
                      QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    bool saved = false;
    // An exception from the writer counts as a failed save, so that it ends in the failure box
    // instead of leaving the command.
    try {
        saved = SaveBmpFile(Local(answer.fileName), *subject.output);
    } catch (const std::exception&) {
        saved = false;
    }
    Finish(subject, saved, answer.fileName);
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
    // The filter entry in the answer decides between disk image and program, not the extension:
    // demo.d64 under entry 1 or 3 is still written as a program.
    const std::string file = Local(answer.fileName);
    // The programs on the disk are named after the disk image.
    const bool saved = answer.type == kDiskFilterIndex
                           ? SaveDiskImage(*subject.image, BaseName(answer.fileName), file)
                           : SaveRunnableProgram(*subject.image, file);
    Finish(subject, saved, answer.fileName);
}

void ExportForAssemblerCommand(const SaveSubject& subject) {
    // The dialog also gets AssemblerTargets, since one chosen name can stand for two or three
    // files.
    const FileDialogAnswer answer = RunSaveDialog(
        subject.parent, QStringLiteral("Export for assembler:"),
        QStringLiteral("Assembler source for 64tass and ca65|*.s;*.asm|"
                       "Raw binaries NAME-charset.bin, NAME-screen.bin, NAME-colour.bin|*.bin|"
                       "C source NAME.h and NAME.c|*.c;*.h|"
                       "CharPad project|*.ctm|"
                       "All files|*.*"),
        QStringLiteral("s"), QString(), subject.pictureFile, &AssemblerTargets);
    if (!answer.accepted)
        return;
    const C64CharImage& image = *subject.image;
    bool saved = false;
    // With area parts present, the same formats are written from them and the whole image is not
    // used.
    if (const AreaParts* parts = subject.area) {
        switch (answer.type) {
        case kRawFilterIndex:
            saved = SaveAreaRaw(*parts, Local(RawPrefix(answer.fileName)));
            break;
        case kCFilterIndex:
            saved = SaveAreaCSource(*parts, Local(CPrefix(answer.fileName)));
            break;
        case kCharPadFilterIndex:
            saved = SaveAreaCharPad(*parts, Local(answer.fileName));
            break;
        // Entry 1 and All files both write assembler source, with the label derived from the file
        // name.
        default: {
            const std::string name = Local(answer.fileName);
            saved = SaveAreaAssembler(*parts, AsmSyntax::Tass64, LabelFromFileName(name), name);
            break;
        }
        }
        Finish(subject, saved, AssemblerTargets(answer.fileName, answer.type));
        return;
    }
    switch (answer.type) {
    case kRawFilterIndex:
        saved = SaveRawExports(image, Local(RawPrefix(answer.fileName)));
        break;
    case kCFilterIndex:
        saved = SaveCSource(image, Local(CPrefix(answer.fileName)));
        break;
    case kCharPadFilterIndex:
        saved = SaveCharPadProject(image, Local(answer.fileName));
        break;
    default:
        saved = SaveAssemblerSource(image, Local(answer.fileName));
        break;
    }
    Finish(subject, saved, AssemblerTargets(answer.fileName, answer.type));
}

void SavePngCommand(const SaveSubject& subject) {
    // The filter's first eight entries are the enlargements 1 to 8.
    QString filter = QStringLiteral("PNG|*.png");
    // Entry 1 is the plain PNG above, so the loop starts at 2 and the entry number equals the
    // scale.
    for (int scale = 2; scale <= kMaxPngScale; ++scale)
        filter += QStringLiteral("|PNG, every pixel %1 x %1|*.png").arg(scale);
    filter += QStringLiteral("|All files|*.*");
    const FileDialogAnswer answer =
        RunSaveDialog(subject.parent, QStringLiteral("Save output picture as PNG:"), filter,
                      QStringLiteral("png"), QString(), subject.pictureFile);
    if (!answer.accepted)
        return;
    // Entry 3 gives scale 3. All files, entry 9, lies above kMaxPngScale and falls back to the
    // smallest scale.
    const int scale =
        answer.type >= kMinPngScale && answer.type <= kMaxPngScale ? answer.type : kMinPngScale;
    bool saved = false;
    try {
        saved = SavePng(*subject.output, scale, Local(answer.fileName));
    } catch (const std::exception&) {
        saved = false;
    }
    Finish(subject, saved, answer.fileName);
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
    // Sets the state at once, as the actions exist before the menu first opens.
    UpdateEnabled();
}

void ExportCommands::UpdateEnabled() {
    // The pointer is tested first, as there may be no character image yet. Save PNG is left
    // enabled, since it writes the output picture and needs no charset.
    const bool fits = form_.CharImage && form_.CharImage->FitsFlag;
    SaveRunnablePrg->setEnabled(fits);
    ExportForAssembler->setEnabled(fits);
}

SaveSubject ExportCommands::Subject() const {
    // Made for each click, so the command sees the form's present image and picture.
    return MainWindowSaveSubject(form_);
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
