// One character of the logo enlarged for pixel editing: a click sets a pixel (a double-wide
// one for a character its first cell shows in multicolour) to a colour; every cell using the
// character changes with it. What the clicks do is up to the owner (StudioEdits).
#pragma once

#include "charimage/C64CharImage.h"

#include <QDialog>

#include <array>

namespace mosaikon {

class CharEditor : public QDialog {
    Q_OBJECT

public:
    // The size of one pixel of the character on screen.
    static constexpr int kScale = 24;

    explicit CharEditor(QWidget* parent = nullptr);

    // Shows character `code` of the image as cell `cell` shows it, in the palette's colours.
    void Show(const C64CharImage& image, int code, int cell, const Palette& palette);
    int Code() const { return code_; }
    bool Multicolor() const { return multicolor_; }
    // The middle of pixel (x, y) of the character, for clicking it.
    QPoint PixelCentre(int x, int y) const;

signals:
    // Pixel (x, y) was clicked with the left (or the right) button.
    void Clicked(int x, int y, bool right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::array<std::uint8_t, 8> character_{};
    std::array<TColor, 4> colours_{};
    bool multicolor_ = false;
    int code_ = -1;
};

} // namespace mosaikon
