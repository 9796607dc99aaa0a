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
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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

// The dialog's name field and its Save (or Open) button.
struct NameField {
    QLineEdit* name = nullptr;
    QPushButton* save = nullptr;
};
inline NameField NameFieldOf(QFileDialog* dialog) {
    NameField field;
    field.name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        field.save = buttons->button(QDialogButtonBox::Save);
        if (field.save == nullptr)
            field.save = buttons->button(QDialogButtonBox::Open);
    }
    return field;
}

// The window system makes a new modal dialog the active window a little after it shows (the
// offscreen one not always): until then no key press or click has a focus to give.
inline bool Activated(QFileDialog* dialog) {
    dialog->activateWindow();
    const bool active = QTest::qWaitForWindowActive(dialog, 240000);
    EXPECT_TRUE(active) << "the dialog never became the active window";
    return active;
}

// The entries of the dialog's folder that its file type shows and its list does not show yet.
// Qt's dialog reads the folder in the background; the names that start alike, which it offers
// as the name is typed, come from what it has read, and a list of them that opens once the
// rest is read would take the click meant for Save.
inline QStringList NotYetListed(QFileDialog* dialog) {
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (list == nullptr || model == nullptr)
        return {QStringLiteral("(the dialog has no list)")};
    QStringList listed;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        listed
            << list->model()->index(row, 0, root).data(QFileSystemModel::FileNameRole).toString();
    QStringList missing;
    for (const QString& entry :
         QDir(model->rootPath()).entryList(model->nameFilters(), model->filter()))
        if (!listed.contains(entry))
            missing << entry;
    return missing;
}

inline void WaitUntilListed(QFileDialog* dialog) {
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return NotYetListed(dialog).isEmpty(); }, 240000))
        << "the dialog never listed " << NotYetListed(dialog).join(QLatin1Char(' ')).toStdString();
}

// Types the file's name into the name field over what it holds, and puts away the list of
// names that start alike with Escape.
inline void TypeName(QLineEdit* name, QPushButton* save, const QString& fileName) {
    name->selectAll();
    QTest::keyClicks(name, fileName);
    EXPECT_EQ(name->text(), fileName);
    EXPECT_TRUE(save->isEnabled()) << fileName.toStdString();
    if (QCompleter* completer = name->completer();
        completer != nullptr && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [name] { return name->completer() == nullptr || !name->completer()->popup()->isVisible(); },
        5000))
        << "the list of names that start alike stayed open";
}

// Whether the dialog gives the file typed: the files marked in its list come before the name
// in the field (a name without extension gets the file type's).
inline bool GivesTyped(QFileDialog* dialog, const QString& fileName) {
    const QStringList files = dialog->selectedFiles();
    if (files.size() != 1)
        return false;
    const QString given = QFileInfo(files.front()).fileName();
    const QString typed = QFileInfo(fileName).fileName();
    if (!typed.contains(QLatin1Char('.')) && !dialog->defaultSuffix().isEmpty())
        return given == typed + QLatin1Char('.') + dialog->defaultSuffix();
    return given == typed;
}

inline std::string Given(QFileDialog* dialog) {
    return dialog->selectedFiles().join(QLatin1Char(' ')).toStdString();
}

// Types the file's name and clicks Save (or Open), as a user does: in the dialog once it is
// the active window and has listed its folder, the name field clicked first. Typed into a
// field without the keyboard focus, Qt's dialog marks in its list each file whose name is the
// text typed so far (with the type's extension) and leaves it marked as the typing goes on,
// and the marked file is what Save takes: "s" marks s.ctm, and "smal.ctm" typed saves s.ctm.
// Save is clicked only when the dialog gives exactly the name typed.
inline void TypeNameAndSave(QFileDialog* dialog, const QString& fileName) {
    const NameField field = NameFieldOf(dialog);
    ASSERT_TRUE(field.name != nullptr && field.save != nullptr);
    QLineEdit* name = field.name;
    ASSERT_TRUE(Activated(dialog));
    WaitUntilListed(dialog);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() - 4, name->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, 240000))
        << "the name field never had the keyboard";
    TypeName(name, field.save, fileName);
    ASSERT_TRUE(GivesTyped(dialog, fileName))
        << fileName.toStdString() << " typed, the dialog gives " << Given(dialog);
    QTest::mouseClick(field.save, Qt::LeftButton);
    if (!dialog->isVisible()) {
        EXPECT_TRUE(GivesTyped(dialog, fileName))
            << fileName.toStdString() << " typed, the dialog took " << Given(dialog);
    }
}

// Fills in Qt's file dialog as a user does: the file type picked with the arrow keys, the
// file's name typed into the folder, Save (or Open) clicked.
inline std::shared_ptr<bool> AnswerFileDialog(QObject& owner, const QString& folder,
                                              const QString& fileName, int filterIndex,
                                              Asked& asked) {
    return OnNextModal<QFileDialog>(owner,
                                    [folder, fileName, filterIndex, &asked](QFileDialog* dialog) {
                                        ChooseTypeAndFolder(dialog, folder, filterIndex, asked);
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
