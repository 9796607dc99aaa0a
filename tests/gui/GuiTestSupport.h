// Shared pieces of the window tests: answered file dialogs, recorded message boxes, the four
// windows of a fresh run, and a way to act inside a modal dialog.
#pragma once

#include "app/AppWindows.h"
#include "app/Main.h"
#include "load/LoadForm.h"
#include "widgets/Dialogs.h"
#include "widgets/Settings.h"

#include <QPushButton>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace mosaikon::testing {

struct ShownMessage {
    QString text;
    QString caption;
    QString reason; // the box's informative text
};

// Answers file dialogs from a queue (an empty queue cancels) and keeps what was asked.
class FakeFileDialogs : public FileDialogs {
public:
    FileDialogAnswer Execute(QWidget*, const FileDialogOptions& options) override {
        asked.push_back(options);
        if (answers.empty())
            return {};
        FileDialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Choose(const QString& fileName, int filterIndex = 1) {
        answers.push_back({true, fileName, filterIndex});
    }
    void Cancel() { answers.push_back({}); }

    std::deque<FileDialogAnswer> answers;
    std::vector<FileDialogOptions> asked;
};

// Records every message instead of showing it.
class FakeMessageBoxes : public MessageBoxes {
public:
    void ShowError(QWidget*, const QString& text, const QString& caption,
                   const QString& reason) override {
        shown.push_back({text, caption, reason});
    }
    std::vector<ShownMessage> shown;
};

// Writes a file of these bytes into the folder and returns its path.
inline QString WriteFileIn(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Runs `action` as soon as `dialog` is visible (that is, inside its modal loop) and on the
// screen; the action must close the dialog (a dialog left open, say by a failed assertion, is
// a failure and is closed so that the test goes on). Returns a flag that tells whether the
// action ran. On a real X server the window manager frames and places a window after it is
// shown, and until the window is exposed Qt may report places it only passes through (the
// frame's first place, the screen's corner): a user, too, acts on a window once it is there.
inline std::shared_ptr<bool> WhenShown(QDialog* dialog, std::function<void()> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    // Other windows may come first (a message box that waits for its answer), so the watch
    // counts time, not its own turns.
    const QDeadlineTimer deadline(30000);
    const QPointer<QDialog> watched(dialog);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (watched && watched->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000)) << "the dialog never came up";
            action();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->reject();
            }
        } else if (!watched || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog was never shown";
        }
    });
    timer->start(0);
    return ran;
}

// Keeps the program's settings in a folder of the test run's own, never the user's: call
// before anything reads them (before the application object is made).
inline void UseScratchSettings() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/mosaikon-settings-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
}

// Settings and the loaded picture's name as on a first run.
inline void ForgetSettings() {
    SetPictureFile(QString());
    AppSettings().clear();
    AppSettings().sync();
}

// A fresh run: the fakes installed, the four windows created and the main window shown.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        auto dialogs = std::make_unique<FakeFileDialogs>();
        auto boxes = std::make_unique<FakeMessageBoxes>();
        files = dialogs.get();
        messages = boxes.get();
        InstallFileDialogs(std::move(dialogs));
        InstallMessageBoxes(std::move(boxes));
        windows = std::make_unique<AppWindows>();
        form1 = windows->Form1;
        form1->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        windows.reset();
        InstallFileDialogs(nullptr);
        InstallMessageBoxes(nullptr);
    }

    std::unique_ptr<AppWindows> windows;
    TForm1* form1 = nullptr;
    FakeFileDialogs* files = nullptr;
    FakeMessageBoxes* messages = nullptr;
};

#ifdef MOSAIKON_PHOTOS_DIR
// The windows with a photograph of tests/data/photos loaded and processed.
class PhotoWindowsTest : public WindowsTest {
protected:
    // The photograph through the open dialog and the load dialog's Done, then Process.
    void LoadAndProcess(const char* photo) {
        files->Choose(QStringLiteral(MOSAIKON_PHOTOS_DIR "/") + QLatin1String(photo), 4);
        TForm2* load = windows->Form2;
        const auto done = WhenShown(load, [load] { load->Button2->click(); });
        form1->Button1->click();
        ASSERT_TRUE(*done);
        form1->Button2->click();
    }

    // Opens a picture's context menu as a right click does.
    static void RightClick(QWidget* picture) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                                picture->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(picture, &click);
    }
};
#endif

} // namespace mosaikon::testing
