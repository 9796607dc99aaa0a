// File dialogs and message boxes behind a small interface, so that the windows ask for a
// file name or report a failure the same way whether a person or a test answers.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace mosaikon {

struct FileDialogOptions {
    QString title;
    // Filter in the "Name|patterns|Name|patterns" form, patterns separated by ';'.
    QString filter;
    QString defaultExtension; // without the dot; empty for none
    bool save = false;        // a save dialog (else an open dialog)
    bool overwritePrompt = false;
    bool fileMustExist = false;
    // The kind of file, for the folder the dialog opens in ("picture", "palette", ...); a save
    // dialog without one counts its default extension as its kind.
    QString kind;
    // A save dialog proposes the loaded picture's name, this, and the default extension:
    // "coffee" + "-show" + ".prg".
    QString nameSuffix;
    bool namedAfterPicture = true; // false: no name is proposed
    // The picture the saved file is named after (and whose folder is the fallback), when it
    // is not the main window's loaded picture. A save never writes over it.
    QString pictureFile;
    // The files a save to the name writes as the filter's entry `type` (counting from 1);
    // without it, the name alone.
    std::function<QStringList(const QString& fileName, int type)> targets;
    // Filled in by RunFileDialog: the folder last saved to or loaded from (else the one last
    // used for the kind, else the loaded picture's), and the proposed name.
    QString directory;
    QString proposedName;
    // Filled in by RunFileDialog for a save: whether a save to the name with the entry
    // (counting from 1) chosen is refused, the user told why in a box over the dialog. A
    // dialog that asks stays open for another name; one that does not is shown again.
    std::function<bool(QWidget* dialog, const QString& fileName, int filterIndex)> refuses;
};

struct FileDialogAnswer {
    bool accepted = false;
    QString fileName;
    int filterIndex = 1; // counts from 1, like the filter's entries
    // For a save: the entry whose kind of file is written, which the name's extension picks
    // when one of the entries has it (files/SaveNames.h).
    int type = 1;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual FileDialogAnswer Execute(QWidget* parent, const FileDialogOptions& options) = 0;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal box with the text, the caption, the error icon and one OK button; below the
    // text, in smaller type, the reason when there is one.
    virtual void ShowError(QWidget* parent, const QString& text, const QString& caption,
                           const QString& reason) = 0;
};

// Qt's own (non-native) file dialog and QMessageBox.
class QtFileDialogs : public FileDialogs {
public:
    FileDialogAnswer Execute(QWidget* parent, const FileDialogOptions& options) override;
};
class QtMessageBoxes : public MessageBoxes {
public:
    void ShowError(QWidget* parent, const QString& text, const QString& caption,
                   const QString& reason) override;
};

// The dialogs in use; Qt's until others are installed. Installing nullptr restores Qt's.
FileDialogs& GetFileDialogs();
MessageBoxes& GetMessageBoxes();
void InstallFileDialogs(std::unique_ptr<FileDialogs> dialogs);
void InstallMessageBoxes(std::unique_ptr<MessageBoxes> boxes);

// Runs the installed file dialog: a save dialog in the folder last saved to, an open dialog
// in the folder last loaded from. A save dialog proposes a name made from the picture's that
// is not the picture's own file, adds the chosen entry's extension to a chosen name that has
// none and tells which kind of file the name is written as; when the save would write over
// the picture, a box says so and the dialog stays open (or, when it does not ask, opens again).
// The chosen file's folder is kept.
FileDialogAnswer RunFileDialog(QWidget* parent, const FileDialogOptions& options);
// A save dialog that asks before replacing an existing file.
// pictureFile and targets as in FileDialogOptions.
FileDialogAnswer RunSaveDialog(
    QWidget* parent, const QString& title, const QString& filter, const QString& defaultExtension,
    const QString& nameSuffix = QString(), const QString& pictureFile = QString(),
    const std::function<QStringList(const QString& fileName, int type)>& targets = nullptr);
// Shows the installed error message box.
void ShowErrorMessage(QWidget* parent, const QString& text, const QString& caption,
                      const QString& reason = QString());

// "BMP (*.bmp)|*.bmp|All files|*.*" becomes {"BMP (*.bmp)", "All files (*)"}: each entry's
// name, without a pattern list it may already end with, followed by its patterns in the
// form Qt reads them (blank-separated, "*.*" as "*").
QStringList QtNameFilters(const QString& filter);

// The name with ".ext" added when its last path component has no extension.
QString WithDefaultExtension(const QString& fileName, const QString& extension);

} // namespace mosaikon
