// The mouse moved over a widget as a user moves it there.
#pragma once

#include <QCursor>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace mosaikon::testing {

// Moves the mouse onto `pos` of `widget`, from where it is. The window system reports no
// move to where the pointer already stands (a test run again, or after another one, may find
// it left there), so then the pointer comes from the pixel beside: the widget always sees the
// mouse arrive at `pos`.
inline void MoveMouse(QWidget* widget, const QPoint& pos) {
    if (QCursor::pos() == widget->mapToGlobal(pos))
        QTest::mouseMove(widget, pos - QPoint(1, 0));
    QTest::mouseMove(widget, pos);
}

} // namespace mosaikon::testing
