#include "app/studio/ViewKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace mosaikon {

bool IsBeforeKey(const QKeyEvent& key) {
    // The keypad bit aside, no modifier: Shift+B, Ctrl+B and Alt+B are other keys.
    return key.key() == Qt::Key_B && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool TakesTypedText(const QWidget* focus, const QKeyEvent& key) {
    if (!focus || key.text().isEmpty())
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(focus)) {
        // The line edit inside a number box takes what the box takes.
        if (const auto* box = qobject_cast<const QAbstractSpinBox*>(edit->parentWidget()))
            return TakesTypedText(box, key);
        return !edit->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    if (const auto* box = qobject_cast<const QSpinBox*>(focus)) {
        // Digits above 9 are letters: a hexadecimal box takes a B.
        bool digit = false;
        key.text().toInt(&digit, box->displayIntegerBase());
        return digit && !box->isReadOnly();
    }
    return false;
}

QWidget* InputWindow(const QObject* receiver) {
    if (!receiver || !receiver->isWidgetType())
        return nullptr;
    QWidget* window = static_cast<const QWidget*>(receiver)->window();
    while (window && window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

} // namespace mosaikon
