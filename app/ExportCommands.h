// The output picture's export commands: a C64 program that shows the logo by itself, the
// logo for assemblers (source or raw binaries), and the output picture as a PNG file.
#pragma once

#include <QObject>

class QAction;

namespace mosaikon {

class TForm1;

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

    TForm1& form_;
};

} // namespace mosaikon
