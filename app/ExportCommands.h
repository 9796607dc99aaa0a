// The output picture's export commands: a C64 program that shows the logo by itself, the
// logo for assemblers (source or raw binaries), and the output picture as a PNG file.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;

namespace mosaikon {

class C64CharImage;
struct Picture;
class TForm1;

// How long the status bar names the files a save has written.
constexpr int kSavedMessageMilliseconds = 5000;

// What a save command writes - the character image and the output picture that renders it -
// and for whom: the window its dialogs and boxes belong to, the picture the proposed file
// names come from and that is never written over (empty: the main window's loaded picture),
// and where the finished save is told.
struct SaveSubject {
    QWidget* parent = nullptr;
    const C64CharImage* image = nullptr;
    const Picture* output = nullptr;
    QString pictureFile;
    std::function<void(const QString& text)> tellSaved;
};

// The main window's character image and output picture, told in its status bar.
SaveSubject MainWindowSaveSubject(TForm1& form);

// The save commands: each asks for a file name in a save dialog, writes the file safely and
// shows the failure box with its reason when it cannot. The charset files need image; the
// pictures need output.
void SavePrgCommand(const SaveSubject& subject);
void SaveBmpCommand(const SaveSubject& subject);
void SaveRunnablePrgCommand(const SaveSubject& subject);
void ExportForAssemblerCommand(const SaveSubject& subject);
void SavePngCommand(const SaveSubject& subject);

class ExportCommands : public QObject {
    Q_OBJECT

public:
    // Adds the three entries to the output picture's context menu of the window.
    explicit ExportCommands(TForm1& form);

    QAction* SaveRunnablePrg;    // "Save runnable PRG..."
    QAction* ExportForAssembler; // "Export for assembler..."
    QAction* SavePngPicture;     // "Save PNG..."

    void SaveRunnablePrgClick();
    void ExportForAssemblerClick();
    void SavePngPictureClick();

private:
    // The charset exports need a character set that fits, as Save PRG does.
    void UpdateEnabled();
    SaveSubject Subject() const;

    TForm1& form_;
};

} // namespace mosaikon
