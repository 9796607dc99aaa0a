/*
 * Drops the user's input to widgets from the moment a dialog hides until its exec() has returned.
 * RunModal holds a filter on the application for the length of the call; the same object keeps the
 * count that ModalRunning reads.
 */
#include "widgets/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace mosaikon {

namespace {

// A count and not a flag, since a dialog may show another: 1, then 2, and back to 1 when the inner
// one returns.
int g_running = 0;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Drops input for every window while the dialog is hidden but its showing goes on.
class ClosedDialogBlocker : public QObject {
public:
    explicit ClosedDialogBlocker(QDialog& dialog) : dialog_(dialog) {
        qApp->installEventFilter(this);
        ++g_running;
    }
    ~ClosedDialogBlocker() override {
        --g_running;
        qApp->removeEventFilter(this);
    }
    ClosedDialogBlocker(const ClosedDialogBlocker&) = delete;
    ClosedDialogBlocker& operator=(const ClosedDialogBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!dialog_.isVisible() && watched->isWidgetType() && IsUserInput(event->type())) {
            // Accepted as well as filtered, or Qt would offer a mouse event to the parent widget
            // next.
            event->accept();
            return true;
        }
        return false;
    }

private:
    QDialog& dialog_;
};

} // namespace

int RunModal(QDialog& dialog) {
    // Destroyed only after exec() has given its result, so the filter covers the gap between
    // hiding and returning.
    const ClosedDialogBlocker blocker(dialog);
    return dialog.exec();
}

bool ModalRunning() {
    // The second test also finds modal widgets that were not shown through RunModal.
    return g_running > 0 || QApplication::activeModalWidget() != nullptr;
}

} // namespace mosaikon
