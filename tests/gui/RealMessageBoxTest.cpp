// Qt's real message boxes wherever a handler shows one in the middle of typing or over another
// dialog, closed by key or click as a user closes them: the program goes on, nothing else
// changes, typing goes on where it was, and every box sits centred on its window.
#include "GuiTestSupport.h"
#include "RealBoxes.h"

#include "Typing.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "tests/support/NoPermissionOverride.h"
#include "widgets/PictureBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"
#include "widgets/TrackBar.h"
#include "widgets/UpDown.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <stdexcept>

namespace mosaikon::testing {
namespace {

// Works the windows with clicks and key presses while the fixture's BoxAnswerer, polling from a
// timer, closes whatever message box comes up and records it in boxes.seen. A dialog or box holds
// up the call that opened it, so what is to happen inside a dialog is registered before the click
// that opens it, and the flag checked afterwards tells whether it ran. The record grows until it
// is cleared, and ExpectOneBox compares all of it, so tests with several steps clear it before
// each one.
const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

// Column 1 is red, 2 is green and any other is taken as blue; the tests pass 1 to 3.
int Channel(TColor color, int column) {
    return column == 1 ? RedOf(color) : column == 2 ? GreenOf(color) : BlueOf(color);
}

class RealMessageBoxTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // This comes after the base class's SetUp so that it has the last word. Only the message
        // boxes become real: files stays in use, and files->Choose still answers the file dialogs.
        InstallMessageBoxes(nullptr); // Qt's own boxes from here on
        messages = nullptr;
        ASSERT_TRUE(dir.isValid());
        form2 = windows->Form2;
        form3 = windows->Form3;
        // Away from the screen's centre, so that a box centred on the screen is told apart.
        MoveAndSettle(form1, QPoint(24, 16));
    }
    // The box was shown once with the error icon and one OK button, centred on `owner`.
    void ExpectOneBox(const std::vector<QString>& lines, const QWidget* owner) {
        // The whole list is compared, so a second box fails as surely as a missing one. Stopping
        // here also keeps back() below from being called on an empty list.
        ASSERT_EQ(boxes.Lines(), lines);
        const SeenBox& box = boxes.seen.back();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, 1);
        EXPECT_EQ(box.okText, "OK");
        EXPECT_EQ(box.owner, owner);
        const QPoint offset = box.centre - ScreenCentre(owner);
        // Allows for halves lost in rounding: an offset of (1, -1) has length 2 and passes, (2, 1)
        // has length 3 and fails.
        EXPECT_LE(offset.manhattanLength(), 2)
            << "box centred on " << owner->windowTitle().toStdString() << ", off by " << offset.x()
            << ", " << offset.y();
    }
    // The click on Button7 returns only when the dialog has closed, so the actions are registered
    // first and have to close it themselves, with Ok or Cancel. Without the check of the flag, a
    // dialog that never opened would skip every expectation in the actions and the test would
    // still pass.
    void InPaletteDialog(const std::function<void()>& actions) {
        const auto ran = WhenShown(form3, actions);
        QTest::mouseClick(form1->Button7, Qt::LeftButton);
        ASSERT_TRUE(*ran);
    }
    // Selects the cell's text in its editor and types `keys`, as a user does.
    void Type(int column, int row, const char* keys) {
        form3->StringGrid1->EditCell(column, row);
        QLineEdit* editor = form3->StringGrid1->Editor();
        ASSERT_NE(editor, nullptr);
        // Selecting everything first makes the first key replace the old value instead of adding
        // to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(editor, keys);
    }
    QString Cell(int column, int row) const { return form3->StringGrid1->Cell(column, row); }
    QString WriteFile(const char* name, const QByteArray& bytes) {
        return WriteFileIn(dir, name, bytes);
    }

    // Being a member, it is polling before SetUp runs, so a box that opens at any point of a test
    // finds someone to close it.
    BoxAnswerer boxes;
    QTemporaryDir dir;
    TForm2* form2 = nullptr;
    TForm3* form3 = nullptr;
};

TEST_F(RealMessageBoxTest, RefusedKeystrokeInAGridCell) {
    struct Case {
        int column;
        int row;
        const char* keys;
        CloseBy closeBy;
        const char* message;
    };
    // The refusal comes at different keys: "256" passes as 2 and 25 and fails at the third, "12a"
    // fails after a valid 12, and "x" and "-" fail at once. The first two cases share a cell on
    // purpose of the check below.
    const Case cases[] = {
        {1, 2, "256", CloseBy::Enter, "Type number in range 0-255!"},
        {1, 2, "256", CloseBy::Click, "Type number in range 0-255!"},
        {3, 5, "x", CloseBy::Enter, "Not Integer value!"},
        {2, 0, "-", CloseBy::Click, "Not Integer value!"},
        {3, 15, "12a", CloseBy::Escape, "Not Integer value!"},
        {2, 7, "300", CloseBy::Enter, "Type number in range 0-255!"},
    };
    InPaletteDialog([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + " in column " + std::to_string(c.column) + ", row " +
                         std::to_string(c.row));
            boxes.seen.clear();
            boxes.SetCloseBy(c.closeBy);
            Type(c.column, c.row, c.keys);
            ExpectOneBox({QString::fromLatin1(c.message) + " / Input Error"}, form3);
            // The value in force is the palette's, not the last text that passed: after "256" the
            // cell shows neither 25 nor, in the second case, the 7 typed there by the first. Typed
            // numbers reach the palette only with Ok.
            const QString kept =
                QString::number(Channel(VicePreset()[static_cast<std::size_t>(c.row)], c.column));
            EXPECT_EQ(Cell(c.column, c.row), kept) << "back to the value in force";

            // Typing goes on in the same cell: the keyboard is back there once the dialog
            // is active again.
            QLineEdit* editor = form3->StringGrid1->Editor();
            ASSERT_NE(editor, nullptr) << "the cell's editor is open";
            EXPECT_EQ(editor->text(), kept);
            // A window's focusWidget() is remembered even while the window is inactive, so this
            // does not depend on how soon the window system activates the dialog again.
            ASSERT_EQ(form3->focusWidget(), editor);
            QTest::keyClick(form3->focusWidget(), Qt::Key_A, Qt::ControlModifier);
            TypeKeys(form3->focusWidget(), "7");
            EXPECT_EQ(Cell(c.column, c.row), "7");
        }
        // Cleared so that a box raised by Ok itself would be noticed.
        boxes.seen.clear();
        QTest::mouseClick(form3->Button1, Qt::LeftButton); // Ok
        EXPECT_TRUE(boxes.seen.empty());
    });
    EXPECT_FALSE(form3->isVisible());
    for (const Case& c : cases) {
        // Every case ended by typing 7 into its cell, and Ok has carried those numbers over to the
        // main window's palette.
        EXPECT_EQ(Channel(form1->WorkPalette[static_cast<std::size_t>(c.row)], c.column), 7)
            << c.column << ", " << c.row;
    }
}

// Keystrokes that arrive together, as a quick typist's or a paste's do: the refused text is
// reported once the keys have been handled, with one box, and the editor goes on working.
TEST_F(RealMessageBoxTest, RefusedKeystrokesArrivingTogether) {
    InPaletteDialog([&] {
        for (const CloseBy closeBy : {CloseBy::Enter, CloseBy::Click}) {
            boxes.seen.clear();
            boxes.SetCloseBy(closeBy);
            form3->StringGrid1->EditCell(3, 4);
            QLineEdit* editor = form3->StringGrid1->Editor();
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            // The text stops being a number at "1e", yet "4" and "," still arrive before any box
            // can open; they must not bring boxes of their own.
            QTest::keyClicks(editor, "1e4,");
            QTest::keyClick(editor, Qt::Key_Left);
            // The report waits in the event queue. The box opens, is answered and closes inside
            // this call, so it is on record by the next line.
            QCoreApplication::processEvents();
            ExpectOneBox({"Not Integer value! / Input Error"}, form3);
            const QString kept = QString::number(Channel(VicePreset()[4], 3));
            EXPECT_EQ(Cell(3, 4), kept);
            // The pointer taken before the box is used again below, so a replaced editor has to
            // stop the test here.
            ASSERT_EQ(form3->StringGrid1->Editor(), editor) << "the same editor stays open";
            EXPECT_EQ(editor->text(), kept);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            TypeKeys(editor, "9");
            EXPECT_EQ(Cell(3, 4), "9");
            EXPECT_EQ(editor->text(), "9");
            // Still the one box of this round: the valid 9 typed afterwards raised none.
            EXPECT_EQ(boxes.seen.size(), 1U);
        }
        QTest::mouseClick(form3->Button3, Qt::LeftButton); // Cancel
    });
    EXPECT_FALSE(form3->isVisible());
}

TEST_F(RealMessageBoxTest, OkWithAnEmptyCellKeepsTheDialogOpen) {
    InPaletteDialog([&] {
        // A valid change next to the empty cell: when Ok is refused, this 9 must not slip into
        // EditPalette either, as the comparison with the preset below shows.
        Type(1, 3, "9");
        form3->StringGrid1->EditCell(2, 9);
        QTest::keyClick(form3->StringGrid1->Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form3->StringGrid1->Editor(), Qt::Key_Backspace);
        // Clearing a cell is a normal step on the way to a new number, so only Ok objects to it.
        ASSERT_TRUE(boxes.seen.empty()) << "an empty cell passes the keystroke check";
        QTest::mouseClick(form3->Button1, Qt::LeftButton);
        ExpectOneBox({"Not Integer value! / Input Error"}, form3);
        EXPECT_TRUE(form3->isVisible());
        EXPECT_EQ(Cell(2, 9), "");
        EXPECT_EQ(form3->EditPalette, VicePreset());
        QTest::mouseClick(form3->Button3, Qt::LeftButton); // Cancel
    });
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(form1->WorkPalette, VicePreset());
}

TEST_F(RealMessageBoxTest, PaletteFileMessagesWhileACellIsBeingEdited) {
    const QString shortFile = WriteFile("short.bin", QByteArray(63, '\x10'));
    struct Case {
        // A pointer to member names the button without needing a dialog; form3->*c.button picks
        // the real one at the click.
        QPushButton* TForm3::*button;
        QString file;
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {&TForm3::Button6, shortFile, "Can't load selected palette! / Load error:",
         "A palette file holds exactly 64 bytes and this one has 63."},
        {&TForm3::Button6, dir.filePath("missing.bin"),
         "Can't load selected palette! / Load error:", "The file does not exist."},
        {&TForm3::Button7, dir.filePath("no/such/folder/p.bin"),
         "Can't save selected palette! / Save error:", "The folder does not exist."},
    };
    InPaletteDialog([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            boxes.seen.clear();
            Type(1, 4, "1"); // the editor is open when the button is clicked
            files->Choose(c.file);
            QTest::mouseClick(form3->*c.button, Qt::LeftButton);
            ExpectOneBox({QString::fromLatin1(c.line)}, form3);
            EXPECT_EQ(boxes.seen.back().reason, c.reason);
            EXPECT_TRUE(form3->isVisible());
        }
        // A failed load shows the palette in force again; a failed save leaves the grid.
        EXPECT_EQ(Cell(1, 4), "1");
        // The loop ended with a failed save, which left the typed 1 in place. One more failed load
        // shows the other half: the grid goes back to the preset's value.
        boxes.seen.clear();
        files->Choose(shortFile);
        QTest::mouseClick(form3->Button6, Qt::LeftButton);
        EXPECT_EQ(Cell(1, 4), QString::number(RedOf(VicePreset()[4])));
        QTest::mouseClick(form3->Button3, Qt::LeftButton);
    });
    // A failed save must not create the folder on its way either.
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/p.bin")));
    EXPECT_EQ(form1->WorkPalette, VicePreset());
}

TEST_F(RealMessageBoxTest, FailedLoadsBeforeAndAfterTheLoadDialogWasShown) {
    const QString broken = WriteFile("broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
    const QString photo = kPhotos + "/coffee.png";
    // The first failure comes before the load dialog was ever shown; the dialog then opens
    // as it was.
    for (const QString& file : {broken, photo, broken}) {
        SCOPED_TRACE(file.toStdString());
        boxes.seen.clear();
        files->Choose(file, 4);
        const auto ran =
            WhenShown(form2, [&] { QTest::mouseClick(form2->Button1, Qt::LeftButton); });
        QTest::mouseClick(form1->Button1, Qt::LeftButton);
        // Holds for the broken files too: a failed load is reported over the main window, and the
        // load dialog opens all the same.
        EXPECT_TRUE(*ran);
        if (file == broken)
            ExpectOneBox({"Can't load selected picture! / Load error:"}, form1);
        else
            EXPECT_TRUE(boxes.seen.empty());
    }
    EXPECT_FALSE(form1->Button2->isEnabled()) << "every load was cancelled";
}

// Below the message, the box tells why the file does not load.
TEST_F(RealMessageBoxTest, FailedLoadsTellWhy) {
    QFile png(kPhotos + "/coffee.png");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray photo = png.readAll();
    // A bitmap's headers declaring 40000 x 10 pixels of 24 bits, the pixels left out.
    QByteArray wide(54, '\0');
    // Writes the lowest byte first, as bitmap headers have it: 40000 is 0x9C40 and becomes 40 9C
    // 00 00.
    const auto put = [&wide](int at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            wide[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0, 0x4D42, 2); // "BM"
    // Pixels would start at byte 54, after a file header of 14 bytes and an info header of 40,
    // which is exactly where this file ends. Width is at 18, height at 22, planes at 26 and bits
    // per pixel at 28. The expected reason is the width, not the absent pixels, so the size has to
    // be judged first.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 40000, 4);
    put(22, 10, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // The files are written while the table is built; gone.png is only a name. Half of the photo
    // keeps the PNG signature at its start, so it is recognised as a picture and then found to be
    // cut short.
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {WriteFile("notes.bmp", "a shopping list, no picture"),
         "The file is not a picture the program reads."},
        {WriteFile("cut.png", photo.left(photo.size() / 2)),
         "The file ends before its picture data does."},
        {WriteFile("wide.bmp", wide), "The picture is 40000 pixels wide; at most 32767 are read."},
        {dir.filePath("gone.png"), "The file does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        boxes.seen.clear();
        files->Choose(c.file, 1);
        const auto ran =
            WhenShown(form2, [&] { QTest::mouseClick(form2->Button1, Qt::LeftButton); });
        QTest::mouseClick(form1->Button1, Qt::LeftButton);
        EXPECT_TRUE(*ran);
        ExpectOneBox({"Can't load selected picture! / Load error:"}, form1);
        EXPECT_EQ(boxes.seen.back().reason, c.reason);
    }
}

TEST_F(RealMessageBoxTest, FailedSavesOfTheMainWindow) {
    files->Choose(kPhotos + "/coffee.png", 4);
    const auto done = WhenShown(form2, [&] { QTest::mouseClick(form2->Button2, Qt::LeftButton); });
    QTest::mouseClick(form1->Button1, Qt::LeftButton);
    ASSERT_TRUE(*done);
    QTest::mouseClick(form1->Button2, Qt::LeftButton); // Process
    QTest::mouseClick(form1->Button3, Qt::LeftButton); // Convert
    // Reduce is enabled only for some conversions, so the step depends on the picture.
    if (form1->Button6->isEnabled())
        QTest::mouseClick(form1->Button6, Qt::LeftButton); // Reduce
    // A disabled button would swallow the click and no box would come, so both are checked before
    // the failures are tried.
    ASSERT_TRUE(form1->Button4->isEnabled() && form1->Button5->isEnabled());

    const QString readOnly = WriteFile("kept.prg", "kept");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    // Reading and entering stay allowed and only writing is taken away, so the folder can still be
    // listed at the end of the test.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("locked"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {dir.filePath("no/such/folder/out"), "The folder does not exist."},
        {readOnly, "The file is read-only."},
        {dir.filePath("locked/out"), "The folder cannot be written: permission denied."},
    };
    for (QPushButton* button : {form1->Button4, form1->Button5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(button->text().toStdString() + " to " + c.file.toStdString());
            boxes.seen.clear();
            files->Choose(c.file);
            {
                // The block limits this to the click, so the checks after it run with the usual
                // rights.
                const NoPermissionOverride asAUser; // root would write into the folder
                QTest::mouseClick(button, Qt::LeftButton);
            }
            ExpectOneBox({"Can't save picture! / Save error:"}, form1);
            EXPECT_EQ(boxes.seen.back().reason, c.reason);
            EXPECT_TRUE(form1->Button4->isEnabled() && form1->Button5->isEnabled());
        }
    }
    // Neither button left a partly written file behind.
    EXPECT_EQ(QDir(dir.filePath("locked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

TEST_F(RealMessageBoxTest, BoxOverTheLoadDialogIsNotLeavingAnOffsetEdit) {
    struct Case {
        const char* typed;
        int position;
        std::function<void()> showBox;
        const char* line;
    };
    const Case cases[] = {
        {"40", 40, [&] { ShowErrorMessage(form2, "Something went wrong!", "Error:"); },
         "Something went wrong! / Error:"},
        {"12", 12,
         [&] {
             // A handler whose failure escapes: the application's exception box.
             QTimer::singleShot(0, form2, [] { throw std::runtime_error("broken handler"); });
             // The throw happens only when the event loop runs the timer, after this function was
             // entered, so it has to wait; the other case shows its box directly.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.empty(); }));
         },
         "broken handler / MOSAIKON"},
    };
    files->Choose(kPhotos + "/coffee.png", 4);
    const auto ran = WhenShown(form2, [&] {
        QTest::mouseClick(form2->RadioGroup5->Button(0), Qt::LeftButton); // "Original"
        ASSERT_TRUE(form2->Edit1->isEnabled());
        QTest::mouseClick(form2->Edit1, Qt::LeftButton);
        // The offset last confirmed with Enter: 0, then 40, then 12. While "12" stands in the edit
        // and the box is up, the position must still be 40. Had the loss of the keyboard counted
        // as leaving the edit, it would already be 12.
        int applied = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            boxes.seen.clear();
            QTest::keyClick(form2->Edit1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(form2->Edit1, c.typed);
            // A box over the dialog takes the keyboard away; that is not leaving the edit.
            c.showBox();
            ExpectOneBox({QString::fromLatin1(c.line)}, form2);
            ASSERT_EQ(form2->focusWidget(), form2->Edit1);
            EXPECT_EQ(form2->Edit1->text(), c.typed);
            EXPECT_EQ(form2->UpDown1->Position(), applied) << "not applied before Enter";
            QTest::keyClick(form2->focusWidget(), Qt::Key_Return);
            EXPECT_EQ(form2->UpDown1->Position(), c.position);
            applied = c.position;
        }
        QTest::keyClick(form2->Edit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form2->Edit1, "4x");
        QTest::keyClick(form2->Edit1, Qt::Key_Return);
        // The edit returns to the last confirmed 12; the leading 4 of "4x" is not taken as a
        // number.
        EXPECT_EQ(form2->Edit1->text(), "12") << "a text that is no number is put back";
        EXPECT_EQ(form2->UpDown1->Position(), 12);
        QTest::mouseClick(form2->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(form1->Button1, Qt::LeftButton);
    EXPECT_TRUE(*ran);
}

} // namespace
} // namespace mosaikon::testing
