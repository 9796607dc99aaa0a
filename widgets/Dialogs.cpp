/*
 * Asks the user for file names and shows errors through two replaceable objects, which the Get
 * functions create as Qt versions when none is installed. RunFileDialog is the main path: it picks
 * a starting folder and a proposed name, runs the dialog, completes a name for saving, refuses one
 * that would write over the picture being converted, and remembers the folder. The refusal is
 * tested both inside Qt's dialog, through the refuses callback, and on the answer, because an
 * installed replacement need not call the callback.
 */
#include "widgets/Dialogs.h"

#include "files/SaveNames.h"
#include "widgets/Placement.h"
#include "widgets/Settings.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace mosaikon {

namespace {

// A static inside a function is made at the first call, so the slot is ready whenever it is asked
// for, even during start-up.
std::unique_ptr<FileDialogs>& FileDialogsSlot() {
    static std::unique_ptr<FileDialogs> slot;
    return slot;
}
std::unique_ptr<MessageBoxes>& MessageBoxesSlot() {
    static std::unique_ptr<MessageBoxes> slot;
    return slot;
}

// Qt centres a box on its parent by guessing the size of the window frame; this one is
// centred on the window it belongs to by client areas, also before that window has a frame
// and when the box's parent is a dialog that is not shown (then on the window behind it).
class CentredMessageBox : public QMessageBox {
public:
    // Where OwnerWindow finds no window, the box keeps the parent it was given, while owner_ stays
    // null and goes to CentreOn as such.
    CentredMessageBox(const QString& text, const QString& caption, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                      OwnerWindow(parent) ? OwnerWindow(parent) : parent),
          owner_(OwnerWindow(parent)) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event); // gives the box its final size
        CentreOn(this, owner_);
    }

private:
    QWidget* owner_;
};

// Qt's file dialog, centred the same way. A refused name is told before Qt asks whether to
// replace the file, and the dialog stays open.
class CentredFileDialog : public QFileDialog {
public:
    CentredFileDialog(QWidget* parent, const QString& caption,
                      const std::function<bool(QWidget*, const QString&, int)>& refuses)
        : QFileDialog(OwnerWindow(parent) ? OwnerWindow(parent) : parent, caption),
          owner_(OwnerWindow(parent)), refuses_(refuses) {}

    // The file checked is the one the dialog gives, the first selected (a file marked in the
    // list comes before the name typed).
    void accept() override {
        const QStringList files = selectedFiles();
        // A folder is passed on unchecked, because accepting one makes Qt open it and go on rather
        // than return it as the answer.
        if (refuses_ && !files.isEmpty() && !QFileInfo(files.constFirst()).isDir()) {
            // Entries count from 1, so the first filter is entry 1 and a filter that is not found
            // gives -1 + 1 = 0.
            const int entry = static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
            if (refuses_(this, files.constFirst(), entry))
                return;
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        CentreOn(this, owner_);
    }

private:
    QWidget* owner_;
    std::function<bool(QWidget*, const QString&, int)> refuses_;
};

} // namespace

// The reference stays valid until InstallFileDialogs replaces the object.
FileDialogs& GetFileDialogs() {
    auto& slot = FileDialogsSlot();
    if (!slot)
        slot = std::make_unique<QtFileDialogs>();
    return *slot;
}

MessageBoxes& GetMessageBoxes() {
    auto& slot = MessageBoxesSlot();
    if (!slot)
        slot = std::make_unique<QtMessageBoxes>();
    return *slot;
}

// The former object is destroyed here, so no dialog of it may still be running. Installing null
// makes the next GetFileDialogs create the Qt version again.
void InstallFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    FileDialogsSlot() = std::move(dialogs);
}

void InstallMessageBoxes(std::unique_ptr<MessageBoxes> boxes) {
    MessageBoxesSlot() = std::move(boxes);
}

// Turns pairs of name and patterns into Qt's form: "BMP (*.bmp)|*.bmp;*.dib|All files|*.*" gives
// "BMP (*.bmp *.dib)" and "All files (*)". A last name without patterns is dropped. Each pair
// gives one entry, in order, so positions in the result match the entry numbers less one.
QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        // A name such as "BMP (*.bmp)" already shows its patterns; Qt reads the patterns
        // from the parentheses, so they are rewritten in Qt's form.
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            // A name that is nothing but parentheses is kept, since cutting it would leave no
            // name.
            if (open > 0)
                name = name.left(open).trimmed();
        }
        QStringList patterns;
        // To Qt, *.* matches only names with a dot, so it becomes * to show all files.
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
        result << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

// The extension comes without its dot: "logo" and "bmp" give "logo.bmp".
QString WithDefaultExtension(const QString& fileName, const QString& extension) {
    if (fileName.isEmpty() || extension.isEmpty() || HasExtension(fileName.toStdString()))
        return fileName;
    return fileName + QLatin1Char('.') + extension;
}

FileDialogAnswer QtFileDialogs::Execute(QWidget* parent, const FileDialogOptions& options) {
    CentredFileDialog dialog(parent, options.title, options.refuses);
    // A native dialog would be placed by the platform, out of reach of the centring in showEvent.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = QtNameFilters(options.filter);
    dialog.setNameFilters(filters);
    // For saving, this suffix is replaced below by that of the chosen entry.
    dialog.setDefaultSuffix(options.defaultExtension);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    if (options.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
        // A name without extension gets the chosen entry's, so that the dialog asks before
        // replacing the file that is written.
        const auto types = ParseSaveFileTypes(options.filter.toStdString());
        const std::string fallback = options.defaultExtension.toStdString();
        // Both values are captured by copy, so the connected lambda, which copies this one,
        // depends on no local of this block once the block has ended.
        const auto suffixFor = [types, fallback](int entry) {
            return QString::fromStdString(ExtensionForType(types, entry, fallback));
        };
        // filterSelected reports only later choices, so the first entry's suffix is set by hand.
        dialog.setDefaultSuffix(suffixFor(1));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, filters, suffixFor](const QString& filter) {
                             const auto entry = filters.indexOf(filter);
                             dialog.setDefaultSuffix(suffixFor(static_cast<int>(entry) + 1));
                         });
        if (!options.proposedName.isEmpty())
            dialog.selectFile(options.proposedName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(options.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    }
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.fileName = dialog.selectedFiles().constFirst();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    // The answer counts entries from 1, and a filter that is not in the list counts as the first.
    answer.filterIndex = index < 0 ? 1 : static_cast<int>(index) + 1;
    return answer;
}

void QtMessageBoxes::ShowError(QWidget* parent, const QString& text, const QString& caption,
                               const QString& reason) {
    CentredMessageBox box(text, caption, parent);
    if (!reason.isEmpty())
        box.setInformativeText(reason);
    box.exec();
}

namespace {

// The std::string helpers get file names as bytes in the file system's encoding; CompleteSave
// turns their result back with decodeName.
std::string Local(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

// The name a save writes completed with the entry's extension, and the kind of file.
void CompleteSave(FileDialogAnswer& answer, const std::vector<SaveFileType>& types,
                  const QString& defaultExtension) {
    // The chosen entry and the typed name together decide both the final name and the type, so
    // callers must use the answer as changed here, not the name the dialog gave.
    const SaveChoice choice =
        ChooseSavedFile(types, answer.filterIndex, Local(answer.fileName), Local(defaultExtension));
    answer.fileName = QFile::decodeName(choice.fileName.c_str());
    answer.type = choice.type;
}

// The first of the files the save writes that is the picture's file; empty when none is.
QString PictureAmong(const FileDialogOptions& options, const FileDialogAnswer& answer,
                     const QString& picture) {
    // One save may write several files, which the targets callback lists; without it only the
    // named file is checked.
    const QStringList targets = options.targets ? options.targets(answer.fileName, answer.type)
                                                : QStringList{answer.fileName};
    for (const QString& target : targets)
        if (SavesOverPicture({Local(target)}, Local(picture)))
            return target;
    return {};
}

void TellPictureRefused(QWidget* parent, const QString& file) {
    ShowErrorMessage(parent, QStringLiteral("Can't save over the picture being converted!"),
                     QStringLiteral("Save error:"),
                     QStringLiteral("%1 is the picture being converted. Choose another name.")
                         .arg(QFileInfo(file).fileName()));
}

} // namespace

// Runs until the user cancels or gives an acceptable name. The caller's options stay unchanged;
// the folder, the proposed name and the callback are filled in on a copy.
FileDialogAnswer RunFileDialog(QWidget* parent, const FileDialogOptions& options) {
    FileDialogOptions asked = options;
    // Opening without a kind leaves this empty, and then only the general folder for loading is
    // looked up and stored.
    const QString kind = !options.kind.isEmpty() ? options.kind
                         : options.save          ? options.defaultExtension
                                                 : QString();
    const QString place = QString::fromLatin1(options.save ? kSavedKind : kLoadedKind);
    // The first folder known wins: the caller's, the last one used for saving or loading, the last
    // one for this kind, then the picture's own.
    if (asked.directory.isEmpty())
        asked.directory = LastFolder(place);
    if (asked.directory.isEmpty() && !kind.isEmpty())
        asked.directory = LastFolder(kind);
    const QString picture = options.pictureFile.isEmpty() ? PictureFile() : options.pictureFile;
    if (asked.directory.isEmpty() && !picture.isEmpty())
        asked.directory = QFileInfo(picture).absolutePath();
    // Kept as a lambda because a refused name calls for a new proposal. It reads asked.directory
    // at the time of the call, so the folder has to be set first.
    const auto propose = [&] {
        if (!options.save || !options.namedAfterPicture || picture.isEmpty())
            return;
        asked.proposedName = QFile::decodeName(
            ProposedSaveName(Local(asked.directory), Local(picture), Local(options.nameSuffix),
                             Local(options.defaultExtension))
                .c_str());
    };
    // A name given by the caller is kept for the first round; after a refusal, propose may replace
    // it.
    if (asked.proposedName.isEmpty())
        propose();
    const auto types = ParseSaveFileTypes(options.filter.toStdString());
    // The callback refers to this function's locals, so a dialog must not keep it beyond this
    // call.
    if (options.save)
        asked.refuses = [&](QWidget* dialog, const QString& fileName, int filterIndex) {
            FileDialogAnswer answer{true, fileName, filterIndex};
            // The name is completed before the test, because "logo" may become the picture's file
            // "logo.bmp" only with its extension added. This works on a separate answer, so the
            // dialog's own name is untouched.
            CompleteSave(answer, types, options.defaultExtension);
            const QString over = PictureAmong(options, answer, picture);
            if (!over.isEmpty())
                TellPictureRefused(dialog, over);
            return !over.isEmpty();
        };
    for (;;) {
        FileDialogAnswer answer = GetFileDialogs().Execute(parent, asked);
        if (!answer.accepted)
            return answer;
        // An open dialog returns the file that exists; only a name for saving is completed.
        if (options.save) {
            CompleteSave(answer, types, options.defaultExtension);
            // Reached with a refused name when the installed dialog did not act on the callback.
            // The dialog then opens again in the folder just chosen, with a name proposed for that
            // folder.
            if (const QString over = PictureAmong(options, answer, picture); !over.isEmpty()) {
                TellPictureRefused(parent, over);
                asked.directory = QFileInfo(answer.fileName).absolutePath();
                propose();
                continue;
            }
        }
        const QString folder = QFileInfo(answer.fileName).absolutePath();
        // Folders are stored only for an accepted name, so cancelling or a refusal leaves the
        // remembered ones as they were.
        if (!kind.isEmpty())
            SetLastFolder(kind, folder);
        SetLastFolder(place, folder);
        return answer;
    }
}

FileDialogAnswer
RunSaveDialog(QWidget* parent, const QString& title, const QString& filter,
              const QString& defaultExtension, const QString& nameSuffix,
              const QString& pictureFile,
              const std::function<QStringList(const QString& fileName, int type)>& targets) {
    FileDialogOptions options;
    // When this is empty, RunFileDialog takes PictureFile() instead.
    options.pictureFile = pictureFile;
    options.targets = targets;
    options.title = title;
    options.filter = filter;
    options.defaultExtension = defaultExtension;
    options.nameSuffix = nameSuffix;
    options.save = true;
    options.overwritePrompt = true;
    return RunFileDialog(parent, options);
}

void ShowErrorMessage(QWidget* parent, const QString& text, const QString& caption,
                      const QString& reason) {
    // Going through the installed object lets a replacement receive these errors too, including
    // the refusals told above.
    GetMessageBoxes().ShowError(parent, text, caption, reason);
}

} // namespace mosaikon
