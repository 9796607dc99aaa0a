/*
 * Paints a derived class's Image() over the window colour and turns mouse events into signals or a
 * menu.
 */
#include "widgets/PictureBox.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mosaikon {

void PopupMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must fill the whole pane itself, also
    // where the image does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, Image());
}

void PictureBox::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_ && menu_->AutoPopup())
        menu_->popup(event->globalPos());
    // Accepted even when no menu opens, so that the request does not pass on to the parent widget.
    event->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(event->buttons(), pos.x(), pos.y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit DoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace mosaikon
