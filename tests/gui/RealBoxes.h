// Answers Qt's real message boxes as a user would: while a BoxAnswerer lives, a timer looks
// for a message box as the application's active modal widget, notes what it shows and where
// it sits, and closes it with a key press or a mouse click on its OK button.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace mosaikon::testing {

enum class CloseBy { Enter, Click, Escape };

struct SeenBox {
    QString text;
    QString caption;
    QString reason; // the informative text below the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString okText;
    QPoint centre;            // of its client area, on the screen
    QWidget* owner = nullptr; // the window it was shown over (its parent's window)

    // "text / caption", for comparing with a list.
    QString Line() const { return text + " / " + caption; }
};

// The centre of the widget's client area, on the screen.
inline QPoint ScreenCentre(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// Moves the window and waits until the window system has put it there (on a real X server
// the window manager does so a little later).
inline void MoveAndSettle(QWidget* window, const QPoint& at) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->move(at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == at; }));
    // The window manager's answer to the move comes as an event of its own.
    QTest::qWait(100);
    EXPECT_EQ(window->pos(), at);
}

class BoxAnswerer {
public:
    explicit BoxAnswerer(CloseBy closeBy = CloseBy::Enter) : closeBy_(closeBy) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(0);
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void SetCloseBy(CloseBy closeBy) { closeBy_ = closeBy; }
    std::vector<QString> Lines() const {
        std::vector<QString> lines;
        for (const SeenBox& box : seen)
            lines.push_back(box.Line());
        return lines;
    }

    std::vector<SeenBox> seen;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A user answers a box once it is on the screen, where the window manager has put it.
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        SeenBox s;
        s.text = box->text();
        s.caption = box->windowTitle();
        s.reason = box->informativeText();
        s.icon = box->icon();
        s.buttons = static_cast<int>(box->buttons().size());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        s.okText = ok ? ok->text() : QString();
        s.centre = ScreenCentre(box);
        s.owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        seen.push_back(s);
        // The key goes where a user's key goes: to the focus widget inside the box.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus && box->isAncestorOf(focus) ? focus : box;
        switch (closeBy_) {
        case CloseBy::Enter:
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case CloseBy::Escape:
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        case CloseBy::Click:
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
            break;
        }
        if (box->isVisible()) {
            ADD_FAILURE() << "the message box did not close";
            box->reject();
        }
    }

    CloseBy closeBy_;
    QTimer timer_;
};

} // namespace mosaikon::testing
