// Answers Qt's real file dialog as a user does: the file type picked with the arrow keys, the
// name typed, Save or Open clicked.
#pragma once

#include "GuiTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mosaikon {

// Runs `action` on the next modal window of type T that `wanted` accepts, as soon as it is
// up; the watch ends with `owner`. Returns a flag that tells whether it ran.
template <typename T>
std::shared_ptr<bool> OnNextModal(
    QObject& owner, std::function<void(T*)> action,
    std::function<bool(T*)> wanted = [](T*) { return true; }) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(&owner);
    // Counted in time, not in turns: a message box before it may wait for its answer.
    const QDeadlineTimer deadline(30000);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window != nullptr && wanted(window)) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            action(window);
            if (window->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                window->close();
            }
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(1);
    return ran;
}

struct Asked {
    QString title;
    QStringList filters;
};

// Notes the dialog's title and file types, picks the file type with the arrow keys and
// enters the folder.
inline void ChooseTypeAndFolder(QFileDialog* dialog, const QString& folder, int filterIndex,
                                Asked& asked) {
    asked = {dialog->windowTitle(), dialog->nameFilters()};
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    for (int i = 1; i < filterIndex; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(types->currentIndex(), filterIndex - 1);
    const auto inFolder = [dialog, &folder] {
        return dialog->directory().canonicalPath() == QDir(folder).canonicalPath();
    };
    // The user's way to the folder (the "Look in" list) is not what is tested here.
    dialog->setDirectory(folder);
    EXPECT_TRUE(QTest::qWaitFor(inFolder, 5000)) << "the folder was not entered";
}

// Types the file's name and clicks Save (or Open). Qt's dialog reads its folder in the
// background and may not take what is typed before it is done (or, once it is, marks the
// proposed name without its extension again, so that the typing keeps that extension): type
// again until the field holds the name and Save can be pressed. The names in the folder that
// start alike are offered in a list, which Escape puts away.
inline void TypeNameAndSave(QFileDialog* dialog, const QString& fileName) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(name != nullptr && buttons != nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    if (save == nullptr)
        save = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(save, nullptr);
    for (int attempt = 0; attempt < 40; ++attempt) {
        name->selectAll();
        QTest::keyClicks(name, fileName);
        if (QTest::qWaitFor([save] { return save->isEnabled(); }, 250) && name->text() == fileName)
            break;
    }
    EXPECT_TRUE(save->isEnabled()) << fileName.toStdString();
    EXPECT_EQ(name->text(), fileName);
    if (QCompleter* completer = name->completer();
        completer != nullptr && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTest::mouseClick(save, Qt::LeftButton);
}

// Fills in Qt's file dialog as a user does: the file type picked with the arrow keys, the
// file's name typed into the folder, Save (or Open) clicked.
inline std::shared_ptr<bool> AnswerFileDialog(QObject& owner, const QString& folder,
                                              const QString& fileName, int filterIndex,
                                              Asked& asked) {
    return OnNextModal<QFileDialog>(
        owner, [folder, fileName, filterIndex, &asked](QFileDialog* dialog) {
            ChooseTypeAndFolder(dialog, folder, filterIndex, asked);
            for (int attempt = 0; attempt < 10 && dialog->isVisible(); ++attempt)
                TypeNameAndSave(dialog, fileName);
        });
}

// The windows with Qt's own file dialog and message box, and a scratch folder for files.
class RealDialogsTest : public testing::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallFileDialogs(nullptr);
        InstallMessageBoxes(nullptr);
        files = nullptr;
        messages = nullptr;
        ASSERT_TRUE(dir.isValid());
    }

    QTemporaryDir dir;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray AsBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace mosaikon
