// The charset as a grid of its characters, each drawn as its first cell shows it, zoomed as
// far as the room allows (at least 2x) on the $D021 colour with a thin line between them, and
// the number of cells that use it below. A click marks a character; the character of the
// cell under the mouse elsewhere can be lit.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CharsetGrid.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace mosaikon {

class CharsetView : public QWidget {
    Q_OBJECT

public:
    explicit CharsetView(QWidget* parent = nullptr);

    // The characters of the image as the output picture shows them, on the background
    // colour ($D021 in the palette of the output); null: none.
    void SetImage(const C64CharImage* image, const Picture* output, TColor background);
    // The height the panel shows (the grid grows while the whole charset fits it).
    void SetRoom(int height);
    TColor Background() const { return background_; }
    // Where the characters go at the widget's width.
    CharsetGrid Grid() const { return GridFor(width()); }
    // The character drawn marked (clicked) and lit (its cell is under the mouse); -1: none.
    void SetMarked(int charCode);
    void SetLit(int charCode);

    int CharCount() const { return static_cast<int>(chars_.size()); }
    int Uses(int charCode) const;
    int Marked() const { return marked_; }
    int Lit() const { return lit_; }
    // The character drawn at a point of the widget, or -1.
    int CharAt(QPoint point) const;
    // Where a character is drawn (for tests and tool tips).
    QRect TileRect(int charCode) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A character was clicked (-1: beside the characters, or the marked one again).
    void Clicked(int charCode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    CharsetGrid GridFor(int width) const;

    std::vector<QImage> chars_;
    TColor background_ = 0;
    int room_ = 0;
    std::vector<int> uses_;
    int marked_ = -1;
    int lit_ = -1;
};

// Sixteen colour swatches in a row, one of them chosen (framed). A click chooses one.
class SwatchRow : public QWidget {
    Q_OBJECT

public:
    explicit SwatchRow(QWidget* parent = nullptr);

    void SetPalette(const Palette& palette);
    void SetChosen(int code);
    int Chosen() const { return chosen_; }
    // The middle of a swatch, for clicking it.
    QPoint SwatchCentre(int code) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void Picked(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Palette palette_{};
    int chosen_ = 0;
};

} // namespace mosaikon
