// The studio's "Screen" group: where the logo stands (the area, typed as X, Y, W, H), the codes
// its own characters take (the first code, the reserved codes), a font kept at its codes, and
// the character and colour outside the area and the pad colour around the picture.
#pragma once

#include "charimage/ScreenLayout.h"

#include <QGroupBox>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace mosaikon {

class LayoutPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit LayoutPanel(QWidget* parent = nullptr);

    // The layout the controls hold, the font as last read.
    ScreenLayout Layout() const;
    // Sets every control (no changed signal); the font's file name is shown when given.
    void SetLayout(const ScreenLayout& layout, const QString& fontFile = {});
    // Puts the area into the boxes (as dragged on the view); changed once when it differs.
    void SetArea(const CellArea& area);
    // The font's file, empty without a font.
    const QString& FontFile() const { return fontFile_; }
    // Reads the font file (a box tells why it cannot); true when the font is in place.
    bool OpenFont(const QString& fileName);

    QSpinBox* AreaX;
    QSpinBox* AreaY;
    QSpinBox* AreaW;
    QSpinBox* AreaH;
    QSpinBox* FirstCodeBox;
    QLineEdit* ReserveEdit;
    QLabel* FontLabel;
    QPushButton* FontButton;
    QPushButton* NoFontButton;
    QSpinBox* FillCodeBox; // -1: an empty character
    QSpinBox* FillColourBox;
    QComboBox* PadBox; // 0: as the pane shows them, 1 + C: colour code C

signals:
    void changed();

private:
    void Changed();
    void KeepAreaOnScreen();
    void ShowFont();

    std::vector<CharBytes> font_;
    QString fontFile_;
    std::bitset<kCodeCount> reserved_;
    bool setting_ = false;
};

} // namespace mosaikon
