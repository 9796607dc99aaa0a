/*
 * Finds the shown window a dialog belongs to and centres the dialog on it in global coordinates.
 */
#include "widgets/Placement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace mosaikon {

QWidget* OwnerWindow(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    while (window && !window->isVisible()) {
        // The parent may be a control inside its window, so each step goes on to that control's
        // own window.
        QWidget* parent = window->parentWidget();
        window = parent ? parent->window() : nullptr;
    }
    return window;
}

void CentreOn(QWidget* window, const QWidget* owner) {
    if (!window || !owner)
        return;
    const QRect ownerArea(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QRect area(QPoint(0, 0), window->size());
    // An owner 800 wide at x 100 and a window 300 wide give x 350.
    area.moveCenter(ownerArea.center());
    // Keep the title bar reachable on the owner's screen.
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        // Only the top and left edges are pulled in.
        if (area.top() < available.top())
            area.moveTop(available.top());
        if (area.left() < available.left())
            area.moveLeft(available.left());
    }
    window->setGeometry(area);
}

void CentreOnParent(QWidget* dialog) {
    if (dialog)
        CentreOn(dialog, OwnerWindow(dialog->parentWidget()));
}

} // namespace mosaikon
