// The palette dialog: shows the red, green and blue numbers of the 16 palette entries in a
// grid, checks every keystroke, resets them to a preset, and loads and saves palette files.
// Nothing reaches the main window before "Ok".
#pragma once

#include "palette/Color.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace mosaikon {

class Bevel;
class StringGrid;

// A palette file chosen in the open dialog and read: the palette, or nothing when the dialog
// was cancelled or the file could not be read (then after the failure box).
struct PaletteFileAnswer {
    bool chosen = false;
    QString fileName;
    std::optional<Palette> palette;
};
PaletteFileAnswer AskForPaletteFile(QWidget* parent);

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent);

    StringGrid* StringGrid1;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    Bevel* Bevel3;
    Bevel* Bevel4;
    Bevel* Bevel5;
    Bevel* Bevel2;
    Bevel* Bevel1;
    QPushButton* Button1; // Ok
    QPushButton* Button3; // Cancel
    QPushButton* Button6; // Load
    QPushButton* Button7; // Save
    QPushButton* Button2; // VICE
    QPushButton* Button4; // CCS
    QPushButton* Button5; // PEPTO

    Palette VicePalette{};
    Palette CcsPalette{};
    Palette PeptoPalette{};
    Palette EditPalette{};

    // The palette the dialog starts with.
    static const Palette& StartPalette();

    // Runs FormShow, then shows the dialog modally; QDialog::Accepted for "Ok".
    int ShowModal();

    void FormCreate();
    void FormShow();
    void ShowPalette();
    void Button1Click(); // Ok
    void Button2Click(); // VICE
    void Button4Click(); // CCS
    void Button5Click(); // PEPTO
    void Button6Click(); // Load
    void Button7Click(); // Save
    void StringGrid1SetEditText(int ACol, int ARow, const QString& Value);

    // Columns 1 to 3 of every row read as numbers, each channel cut to its low 8 bits;
    // nothing when a cell does not convert.
    std::optional<Palette> ReadGrid() const;

private:
    void ShowPreset(const Palette& preset);
};

} // namespace mosaikon
