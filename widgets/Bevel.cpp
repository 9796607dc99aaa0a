/*
 * Draws a two-tone bevel in the palette's light and dark colours, which change places between
 * raised and lowered, as a widget that lets mouse events through.
 */
#include "widgets/Bevel.h"

#include <QPainter>

namespace mosaikon {

Bevel::Bevel(Shape shape, Style style, QWidget* parent)
    : QWidget(parent), shape_(shape), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor first = style_ == Style::Raised ? light : dark;
    const QColor second = style_ == Style::Raised ? dark : light;
    const int r = width() - 1;
    // Last column and row: at 100 x 40, r is 99 and b is 39, still inside the widget.
    const int b = height() - 1;
    switch (shape_) {
    case Shape::BottomLine:
        p.setPen(second);
        p.drawLine(0, b - 1, r, b - 1);
        p.setPen(first);
        p.drawLine(0, b, r, b);
        break;
    case Shape::Box:
        p.setPen(first);
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        p.setPen(second);
        p.drawLine(r, 0, r, b);
        p.drawLine(0, b, r, b);
        break;
    case Shape::Frame:
        // Two nested outlines give the etched look of a framed group.
        p.setPen(second);
        // drawRect covers one pixel more than the size given: at width 100 this outline spans
        // columns 0 to 98, the next 1 to 99.
        p.drawRect(0, 0, r - 1, b - 1);
        p.setPen(first);
        p.drawRect(1, 1, r - 1, b - 1);
        break;
    }
}

} // namespace mosaikon
