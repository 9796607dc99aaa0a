// A picture pane: shows its 32-bit picture unscaled at its top-left corner, may own a
// context menu that opens only once its automatic popup is on, and reports mouse movement.
#pragma once

#include "palette/Color.h"

#include <QImage>
#include <QMenu>
#include <QWidget>

namespace mosaikon {

// A context menu whose items are chosen with the left mouse button only.
class PopupMenu : public QMenu {
    Q_OBJECT

public:
    explicit PopupMenu(QWidget* parent = nullptr) : QMenu(parent) {}

    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool on) { autoPopup_ = on; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool autoPopup_ = false;
};

// The scan-line pixels of a picture as an opaque Qt image (an independent copy).
QImage ToQImage(const Picture& picture);

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    Picture& Bitmap() { return bitmap_; }
    const Picture& Bitmap() const { return bitmap_; }
    void SetBitmap(const Picture& picture);
    // A blank (white) bitmap of the pane's own size.
    void PrepareBlank();
    QImage Image() const { return ToQImage(bitmap_); }

    void SetPopupMenu(PopupMenu* menu) { menu_ = menu; }
    PopupMenu* Menu() const { return menu_; }

signals:
    // Buttons held and the position in pane coordinates; also without a button held.
    void MouseMove(Qt::MouseButtons buttons, int x, int y);
    // A double click with the left button.
    void DoubleClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Picture bitmap_;
    PopupMenu* menu_ = nullptr;
};

} // namespace mosaikon
