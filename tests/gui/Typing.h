// Typing as the window system delivers it.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace mosaikon::testing {

// Types the keys one at a time into `widget`: each keystroke is handled, and what it left
// for the event loop has run, before the next one comes.
inline void TypeKeys(QWidget* widget, const char* keys) {
    for (const char* key = keys; *key != '\0'; ++key) {
        QTest::keyClick(widget, *key);
        QCoreApplication::processEvents();
    }
}

} // namespace mosaikon::testing
