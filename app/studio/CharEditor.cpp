/*
 * Draws one character as an 8 by 8 grid of large squares and turns clicks back into pixel
 * positions. Show copies the bytes, the mode and the four colours, so painting does not need the
 * image any more. A click only emits Clicked; an edit becomes visible when the owner calls Show
 * again.
 */
#include "app/studio/CharEditor.h"

#include <QMouseEvent>
#include <QPainter>

namespace mosaikon {

namespace {

constexpr int kMargin = 8;

} // namespace

CharEditor::CharEditor(QWidget* parent) : QDialog(parent) {
    setFixedSize(2 * kMargin + 8 * kScale, 2 * kMargin + 8 * kScale);
}

void CharEditor::Show(const C64CharImage& image, int code, int cell, const Palette& palette) {
    code_ = code;
    character_ = image.Charset[static_cast<std::size_t>(code)];
    // Bit 3 of the colour RAM switches the cell to multicolour and the low three bits are its
    // colour: 13 means multicolour with colour 5.
    const std::uint8_t ram = image.ColorRam[static_cast<std::size_t>(cell)] & 15;
    multicolor_ = ram >= 8;
    const auto at = [&palette](int c) { return palette[static_cast<std::size_t>(c & 15)]; };
    colours_ = {at(image.BackgroundColor), at(image.Multicolor1), at(image.Multicolor2),
                at(ram & 7)};
    setWindowTitle(QStringLiteral("Character %1").arg(code));
    update();
}

QPoint CharEditor::PixelCentre(int x, int y) const {
    return {kMargin + x * kScale + kScale / 2, kMargin + y * kScale + kScale / 2};
}

void CharEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int y = 0; y < 8; ++y) {
        const unsigned bits = character_[static_cast<std::size_t>(y)];
        for (int x = 0; x < 8; ++x) {
            // Multicolour takes two bits for each double-wide pixel, so x = 4 and 5 both shift by
            // 2. Otherwise a set bit becomes index 3, the cell's colour, and a clear one index 0,
            // the background.
            const unsigned index =
                multicolor_ ? (bits >> (6 - 2 * (x / 2))) & 3u : ((bits >> (7 - x)) & 1u) * 3u;
            const TColor c = colours_[index];
            painter.fillRect(kMargin + x * kScale, kMargin + y * kScale, kScale, kScale,
                             QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        }
    }
    painter.setPen(QColor(128, 128, 128));
    const int step = multicolor_ ? 2 : 1;
    for (int i = 0; i <= 8; i += step)
        painter.drawLine(kMargin + i * kScale, kMargin, kMargin + i * kScale, kMargin + 8 * kScale);
    for (int i = 0; i <= 8; ++i)
        painter.drawLine(kMargin, kMargin + i * kScale, kMargin + 8 * kScale, kMargin + i * kScale);
}

void CharEditor::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint() - QPoint(kMargin, kMargin);
    // Tested before the division, which would round -5 / 24 to 0 and take the margin for a pixel.
    if (at.x() < 0 || at.y() < 0 || at.x() >= 8 * kScale || at.y() >= 8 * kScale ||
        (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return QDialog::mousePressEvent(event);
    emit Clicked(at.x() / kScale, at.y() / kScale, event->button() == Qt::RightButton);
}

} // namespace mosaikon
