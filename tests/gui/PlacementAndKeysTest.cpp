// Where the dialogs open, and the main window's keyboard shortcuts.
#include "GuiTestSupport.h"
#include "RealBoxes.h"

#include "about/About.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "widgets/TrackBar.h"

#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

namespace mosaikon::testing {
namespace {

// Checks on the real windows that dialogs open centred over the main window and that its shortcuts
// act like a press of their buttons. The first test opens and closes three dialogs with the mouse
// and measures the distance between the centres, at two places on the screen. The second presses
// the keys and watches what opens, either a file dialog recorded in files or a window. It has to
// load and convert a picture on the way, because the save keys do nothing until their buttons are
// enabled.
const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

class PlacementAndKeysTest : public WindowsTest {
protected:
    // Runs `close` inside `dialog` once `open` has shown it; returns the offset of the
    // dialog's centre from the main window's.
    QPoint OffsetWhenShown(QDialog* dialog, const std::function<void()>& open,
                           const std::function<void()>& close) {
        // Far beyond the limit the test allows, so a dialog that never shows can't pass as
        // centred.
        QPoint offset(9999, 9999);
        const auto ran = WhenShown(dialog, [&] {
            offset = ScreenCentre(dialog) - ScreenCentre(form1);
            close();
        });
        open();
        EXPECT_TRUE(*ran);
        return offset;
    }
    // A key press as the user makes it, with the main window active.
    void Press(const QKeySequence& keys) {
        // Qt matches a window's shortcuts only while it is active, and activation may come later
        // than the call, so the key waits for it.
        form1->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form1));
        QTest::keySequence(form1, keys);
    }
};

TEST_F(PlacementAndKeysTest, DialogsOpenCentredOnTheMainWindowFromTheFirstShowing) {
    TForm2* load = windows->Form2;
    TForm3* palette = windows->Form3;
    TAboutBox* about = windows->AboutBox;
    struct Case {
        const char* name;
        QDialog* dialog;
        std::function<void()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"load dialog", load,
         [&] {
             // Set inside open, since the table is run through twice and each load asks for a file
             // again.
             files->Choose(kPhotos + "/coffee.png", 4);
             QTest::mouseClick(form1->Button1, Qt::LeftButton);
         },
         [&] { QTest::mouseClick(load->Button1, Qt::LeftButton); }},
        {"palette dialog", palette, [&] { QTest::mouseClick(form1->Button7, Qt::LeftButton); },
         [&] { QTest::mouseClick(palette->Button3, Qt::LeftButton); }},
        {"About box", about, [&] { QTest::mouseClick(form1->SpeedButton1, Qt::LeftButton); },
         [&] { QTest::mouseClick(about->OKButton, Qt::LeftButton); }},
    };
    // First showings, then again after the main window has moved.
    for (const QPoint& at : {QPoint(24, 16), QPoint(31, 47)}) {
        MoveAndSettle(form1, at);
        for (const Case& c : cases) {
            const QPoint offset = OffsetWhenShown(c.dialog, c.open, c.close);
            // Both axes are added up: (1, 1) passes, (2, 1) doesn't. A dialog left at its first
            // place would be off by 7 + 31 = 38 after the move.
            EXPECT_LE(offset.manhattanLength(), 2)
                << c.name << " off by " << offset.x() << ", " << offset.y();
        }
    }
}

TEST_F(PlacementAndKeysTest, ShortcutsRunTheirCommandsWhileTheButtonIsEnabled) {
    struct Case {
        QAbstractButton* button;
        QKeySequence keys;
        const char* hint;
    };
    const Case cases[] = {
        {form1->Button1, QKeySequence(Qt::CTRL | Qt::Key_O), "Load input picture"},
        {form1->Button4, QKeySequence(Qt::CTRL | Qt::Key_S), "Save output picture in C64 format"},
        {form1->Button5, QKeySequence(Qt::CTRL | Qt::Key_B), "Save output picture as Win bmp"},
        {form1->SpeedButton1, QKeySequence(Qt::Key_F1), "About..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->toolTip(), QString::fromLatin1(c.hint) + " (" +
                                           c.keys.toString(QKeySequence::NativeText) + ")");
    }
    // The loop takes its expected text from toString too, so this fixes what that text really is.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText), "Ctrl+O");

    // Save PRG and Save BMP are disabled at start: their keys do nothing.
    Press(QKeySequence(Qt::CTRL | Qt::Key_S));
    Press(QKeySequence(Qt::CTRL | Qt::Key_B));
    // A key that did work could open its file dialog a little later, so the empty list counts only
    // after a pause.
    QTest::qWait(300);
    EXPECT_TRUE(files->asked.empty());

    // Ctrl+O loads a picture through the load dialog.
    files->Choose(kPhotos + "/coffee.png", 4);
    const auto done = WhenShown(
        windows->Form2, [&] { QTest::mouseClick(windows->Form2->Button2, Qt::LeftButton); });
    Press(QKeySequence(Qt::CTRL | Qt::Key_O));
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }));
    ASSERT_EQ(files->asked.size(), 1u);
    EXPECT_EQ(files->asked[0].title, "Load input picture:");
    ASSERT_TRUE(form1->Button2->isEnabled());
    QTest::mouseClick(form1->Button2, Qt::LeftButton); // Process
    QTest::mouseClick(form1->Button3, Qt::LeftButton); // Convert
    // Reduce is left out when Convert leaves its button disabled. After this both save buttons
    // must be enabled, or the waits below fail.
    if (form1->Button6->isEnabled())
        QTest::mouseClick(form1->Button6, Qt::LeftButton); // Reduce

    const std::pair<QKeySequence, const char*> saves[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), "Save C64 picture:"},
        {QKeySequence(Qt::CTRL | Qt::Key_B), "Save output pictures as bitmap:"},
    };
    for (const auto& [keys, title] : saves) {
        const std::size_t before = files->asked.size();
        // The save dialog is answered with no file, but the request is still recorded, and its
        // title tells which command ran.
        files->Cancel();
        Press(keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->asked.size() > before; }))
            << keys.toString().toStdString();
        EXPECT_EQ(files->asked.back().title, title);
    }

    // F1 opens the About box.
    const auto about = WhenShown(
        windows->AboutBox, [&] { QTest::mouseClick(windows->AboutBox->OKButton, Qt::LeftButton); });
    Press(QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return *about; }));
}

} // namespace
} // namespace mosaikon::testing
