/*
 * Gives four main window buttons their key sequences and shows the keys in the tool tips.
 */
#include "app/Shortcuts.h"

#include "app/Main.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

namespace mosaikon {

void InstallShortcuts(TForm1& form) {
    struct Command {
        QAbstractButton* button;
        QKeySequence keys;
    };
    const Command commands[] = {
        {form.Button1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {form.Button4, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {form.Button5, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {form.SpeedButton1, QKeySequence(Qt::Key_F1)},
    };
    for (const Command& c : commands) {
        c.button->setShortcut(c.keys);
        // Appends to the existing hint, so a second call would list the keys twice; NativeText
        // spells them the platform's way.
        c.button->setToolTip(c.button->toolTip() + QStringLiteral(" (") +
                             c.keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

} // namespace mosaikon
