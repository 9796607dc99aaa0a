// A picture pane: shows the image that Image() gives unscaled at its top-left corner, may own
// a context menu that opens only once its automatic popup is on, and reports mouse movement.
#pragma once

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

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // What the pane shows, drawn afresh at each paint.
    virtual QImage Image() const = 0;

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
    PopupMenu* menu_ = nullptr;
};

} // namespace mosaikon
