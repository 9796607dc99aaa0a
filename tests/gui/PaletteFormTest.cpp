// The palette dialog: the check of every keystroke, the presets, "Ok" and "Cancel" with the
// hand-over to the main window, and loading and saving palette files.
#include "GuiTestSupport.h"

#include "Typing.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "widgets/ColorLists.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace mosaikon::testing {
namespace {

// Drives the real palette dialog from the main window and checks which of three places a change
// reaches: the grid's text, the form's EditPalette or the main window's WorkPalette. A test hands
// its steps to InDialog, which runs them while the dialog is open and returns once it has closed.
// Accepted typing and a loaded file stay in the grid, a preset also fills EditPalette, Ok carries
// the grid on into WorkPalette, and Cancel sets EditPalette back. Answers for file dialogs are set
// in files before the click that needs them, and messages collects the boxes shown.
class PaletteFormTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        form3 = windows->Form3;
    }
    // Opens the dialog with the main window's Palette button and runs the actions in it;
    // they end with "Ok" or "Cancel".
    void InDialog(const std::function<void()>& actions) {
        // Armed before the click, because the click returns only after the dialog has closed; that
        // is also why *ran can be read right below without waiting.
        const auto ran = WhenShown(form3, actions);
        form1->Button7->click();
        ASSERT_TRUE(*ran);
        ASSERT_FALSE(form3->isVisible());
    }
    // Replaces the cell's text by typing the keys one by one.
    void Type(int column, int row, const char* keys) {
        form3->StringGrid1->EditCell(column, row);
        QLineEdit* editor = form3->StringGrid1->Editor();
        ASSERT_NE(editor, nullptr);
        // With all of the old text selected the first key replaces it: over 146 the keys 2 and 5
        // are checked as 2 and 25, not joined to the old digits.
        editor->selectAll();
        TypeKeys(editor, keys);
    }
    void Clear(int column, int row) {
        form3->StringGrid1->EditCell(column, row);
        QLineEdit* editor = form3->StringGrid1->Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // One Backspace on the selection empties the cell in a single change, so the check sees
        // the empty text and no half-deleted number.
        QTest::keyClick(editor, Qt::Key_Backspace);
    }
    QString Cell(int column, int row) const { return form3->StringGrid1->Cell(column, row); }
    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        // Comparing the whole list with one expected string also proves that exactly one box came
        // up.
        for (const ShownMessage& m : messages->shown)
            texts.push_back(m.text + " / " + m.caption);
        return texts;
    }
    // The grid shows the palette's numbers in columns 1 to 3.
    void ExpectGridShows(const Palette& palette) const {
        for (int r = 0; r < 16; ++r) {
            const TColor c = palette[static_cast<std::size_t>(r)];
            EXPECT_EQ(Cell(1, r), QString::number(RedOf(c))) << r;
            EXPECT_EQ(Cell(2, r), QString::number(GreenOf(c))) << r;
            EXPECT_EQ(Cell(3, r), QString::number(BlueOf(c))) << r;
        }
    }
    QString WriteFile(const char* name, const QByteArray& bytes) {
        return WriteFileIn(dir, name, bytes);
    }

    QTemporaryDir dir;
    TForm3* form3 = nullptr;
};

TEST_F(PaletteFormTest, DialogShowsTheWorkingPalette) {
    EXPECT_EQ(form3->windowTitle(), "C64 palette");
    EXPECT_EQ(form3->size(), QSize(258, 410));
    EXPECT_EQ(form3->Button2->toolTip(), "WinVice 2.3");
    EXPECT_EQ(form3->Button4->toolTip(), "CCS64 3.8");
    EXPECT_EQ(form3->Button5->toolTip(), QString::fromUtf8(kPeptoSource));
    EXPECT_FALSE(form3->Button1->isDefault() || form3->Button3->isDefault());
    InDialog([&] {
        ExpectGridShows(VicePreset());
        EXPECT_EQ(Cell(1, 2), "146");
        form3->Button1->click();
    });
    EXPECT_EQ(form1->WorkPalette, VicePreset()) << "Ok without a change";
}

TEST_F(PaletteFormTest, EveryKeystrokeIsChecked) {
    InDialog([&] {
        Type(1, 2, "25");
        EXPECT_TRUE(messages->shown.empty()) << "\"2\" and \"25\" pass";
        EXPECT_EQ(Cell(1, 2), "25");
        TypeKeys(form3->StringGrid1->Editor(), "6");
        EXPECT_EQ(Texts(), std::vector<QString>{"Type number in range 0-255! / Input Error"});
        // The accepted 25 never left the grid, so the 256 falls back to 146, not to the last good
        // text.
        EXPECT_EQ(Cell(1, 2), "146") << "back to EditPalette's red";

        messages->shown.clear();
        Type(3, 5, "x");
        EXPECT_EQ(Texts(), std::vector<QString>{"Not Integer value! / Input Error"});
        EXPECT_EQ(Cell(3, 5), QString::number(BlueOf(VicePreset()[5])));

        messages->shown.clear();
        Type(2, 0, "-");
        EXPECT_EQ(Texts(), std::vector<QString>{"Not Integer value! / Input Error"});
        EXPECT_EQ(Cell(2, 0), "0");

        messages->shown.clear();
        Clear(1, 1);
        EXPECT_TRUE(messages->shown.empty()) << "an empty cell passes the check";
        EXPECT_EQ(Cell(1, 1), "");
        form3->Button3->click();
    });
    EXPECT_EQ(form1->WorkPalette, VicePreset());
}

TEST_F(PaletteFormTest, RealMessageBoxThenTypingGoesOn) {
    // With the recording boxes taken out, nobody answers the message, so the timer below must do
    // it.
    InstallMessageBoxes(nullptr); // Qt's own message box this time
    InDialog([&] {
        QString shown;
        // The key press in Type doesn't return while the box is open. The box's own event loop
        // keeps timers running, so this one can find the box and press its Ok.
        auto* timer = new QTimer(form3);
        QObject::connect(timer, &QTimer::timeout, [&shown, timer] {
            // Until the box is up the active modal widget is the palette dialog, which the cast
            // turns into null, and the timer just tries again.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Stopped on the first hit, so the slot doesn't run again with its reference to
                // shown, which ends with these actions.
                timer->stop();
                shown = box->windowTitle() + " / " + box->text();
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer->start(0);
        Type(2, 2, "300");
        EXPECT_EQ(shown, "Input Error / Type number in range 0-255!");
        EXPECT_EQ(Cell(2, 2), "74");
        QLineEdit* editor = form3->StringGrid1->Editor();
        ASSERT_NE(editor, nullptr) << "the cell can be typed into again";
        EXPECT_EQ(editor->text(), "74");
        editor->selectAll();
        TypeKeys(editor, "75");
        EXPECT_EQ(Cell(2, 2), "75");
        form3->Button1->click();
    });
    EXPECT_EQ(form1->WorkPalette[2], MakeColor(146, 75, 64));
}

TEST_F(PaletteFormTest, OkWithAnEmptyCellKeepsTheDialogOpen) {
    InDialog([&] {
        Type(1, 3, "7"); // stored in the grid only
        Clear(2, 9);
        form3->Button1->click();
        EXPECT_EQ(Texts(), std::vector<QString>{"Not Integer value! / Input Error"});
        EXPECT_TRUE(form3->isVisible());
        // Row 3 holds a valid 7 and comes before the empty cell in row 9, yet it isn't stored: Ok
        // takes over either all sixteen rows or none.
        EXPECT_EQ(form3->EditPalette, VicePreset()) << "no row stored";
        form3->Button3->click();
    });
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    EXPECT_EQ(form3->EditPalette, VicePreset());
}

TEST_F(PaletteFormTest, PresetThenCancelIsDropped) {
    InDialog([&] {
        form3->Button5->click(); // PEPTO
        ExpectGridShows(PeptoPreset());
        Type(1, 2, "999"); // refused: falls back to the preset, already in EditPalette
        EXPECT_EQ(Cell(1, 2), QString::number(RedOf(PeptoPreset()[2])));
        form3->Button3->click();
    });
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    // The preset had gone into EditPalette, so Cancel has to take it out again, and the reopened
    // dialog below must show VICE.
    EXPECT_EQ(form3->EditPalette, VicePreset());
    InDialog([&] {
        ExpectGridShows(VicePreset());
        form3->Button3->click();
    });
}

TEST_F(PaletteFormTest, PresetThenOkBecomesTheWorkingPalette) {
    const Picture work = form1->Image2->Bitmap();
    InDialog([&] {
        form3->Button4->click(); // CCS
        form3->Button1->click();
    });
    EXPECT_EQ(form1->WorkPalette, CcsPreset());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(form1->ImageList1[static_cast<std::size_t>(i)],
                  MakeSwatch(CcsPreset()[static_cast<std::size_t>(i)]));
    EXPECT_EQ(form1->Image2->Bitmap(), work) << "the pictures keep their colours";

    // Typed values reach the main window through "Ok" too.
    InDialog([&] {
        Type(1, 0, "12");
        Type(3, 15, "200");
        form3->Button1->click();
    });
    EXPECT_EQ(form1->WorkPalette[0], MakeColor(12, 0, 0));
    EXPECT_EQ(form1->WorkPalette[15], MakeColor(153, 153, 200));
    EXPECT_EQ(form3->EditPalette, form1->WorkPalette);
}

TEST_F(PaletteFormTest, LoadFillsOnlyTheGrid) {
    // 100 bytes: only the first 64 count, and the fourth byte of a record is ignored.
    auto bytes = EncodePalette(PeptoPreset());
    // Sixteen records of 4 bytes make 64; the 36 added below bring the file to 100. Index 3 is the
    // last byte of the first record, which a saved file holds as 0.
    QByteArray file(reinterpret_cast<const char*>(bytes.data()), 64);
    file[3] = 'Z';
    file.append(36, '\x7F');
    const QString path = WriteFile("pepto.bin", file);
    InDialog([&] {
        files->Choose(path);
        form3->Button6->click();
        EXPECT_TRUE(messages->shown.empty());
        ExpectGridShows(PeptoPreset());
        // Unlike a preset, a load leaves EditPalette alone, which is why the refused x brings back
        // VICE's 146 into a grid full of PEPTO values.
        EXPECT_EQ(form3->EditPalette, VicePreset());
        Type(1, 2, "x"); // falls back to the value from before the load
        EXPECT_EQ(Cell(1, 2), "146");
        form3->Button3->click();
    });
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    const FileDialogOptions& asked = files->asked.back();
    EXPECT_EQ(asked.title, "Load palette:");
    EXPECT_EQ(asked.filter, "BIN file|*.bin|All files|*.*");
    EXPECT_EQ(asked.defaultExtension, "bin");

    InDialog([&] {
        ExpectGridShows(VicePreset());
        files->Choose(path);
        form3->Button6->click();
        // Ok converts what the grid shows, and so the loaded values reach WorkPalette without
        // having been in EditPalette before.
        form3->Button1->click();
    });
    EXPECT_EQ(form1->WorkPalette, PeptoPreset());
}

TEST_F(PaletteFormTest, FailedLoadReportsAndShowsEditPaletteAgain) {
    const QString shortFile = WriteFile("short.bin", QByteArray(63, '\x10'));
    InDialog([&] {
        for (const QString& path : {shortFile, dir.filePath("missing.bin"), dir.path()}) {
            messages->shown.clear();
            // The typed 1 has to vanish: after a failed load the grid is filled from EditPalette
            // again, which drops changes not yet confirmed.
            Type(1, 4, "1");
            files->Choose(path);
            form3->Button6->click();
            EXPECT_EQ(Texts(), std::vector<QString>{"Can't load selected palette! / Load error:"})
                << path.toStdString();
            ExpectGridShows(VicePreset());
            EXPECT_TRUE(form3->isVisible());
        }
        files->Cancel();
        messages->shown.clear();
        form3->Button6->click();
        EXPECT_TRUE(messages->shown.empty());
        form3->Button3->click();
    });
}

TEST_F(PaletteFormTest, SaveWritesTheGrid) {
    InDialog([&] {
        files->Choose(dir.filePath("vice")); // no extension: ".bin" is added
        form3->Button7->click();
        Type(3, 15, "0"); // typed, not confirmed: saved as the grid shows it
        files->Choose(dir.filePath("typed.bin"));
        form3->Button7->click();
        form3->Button3->click();
    });
    EXPECT_TRUE(messages->shown.empty());
    QFile vice(dir.filePath("vice.bin"));
    ASSERT_TRUE(vice.open(QIODevice::ReadOnly));
    const QByteArray saved = vice.readAll();
    ASSERT_EQ(saved.size(), 64);
    // Each entry is saved as red, green, blue and a 0: the third, 92 4A 40 in hex, is 146, 74, 64.
    EXPECT_EQ(saved.left(16), QByteArray::fromHex("00000000FFFFFF00924A400084C5CC00"));
    EXPECT_EQ(saved.right(4), QByteArray::fromHex("B3B3B300"));
    const std::optional<Palette> typed = LoadPaletteFile(dir.filePath("typed.bin").toStdString());
    ASSERT_TRUE(typed);
    // The last entry is 179 (hex B3) three times; the typed 0 has replaced its blue.
    EXPECT_EQ((*typed)[15], MakeColor(179, 179, 0));
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    EXPECT_EQ(files->asked.back().title, "Save palette:");
    EXPECT_TRUE(files->asked.back().overwritePrompt);
}

TEST_F(PaletteFormTest, FailedSaveReportsAndWritesNothing) {
    const QString existing = WriteFile("kept.bin", QByteArray("old content"));
    InDialog([&] {
        // An empty cell can't be converted, and that must show before the chosen file is opened
        // for writing, since its old content is checked at the end.
        Clear(2, 6);
        files->Choose(existing);
        form3->Button7->click();
        EXPECT_EQ(Texts(), std::vector<QString>{"Can't save selected palette! / Save error:"});
        EXPECT_EQ(Cell(2, 6), "") << "the grid stays as it is";

        messages->shown.clear();
        // The preset refills the cleared cell, so the second failure comes from the missing folder
        // alone.
        form3->Button2->click(); // VICE: every cell converts again
        files->Choose(dir.filePath("no/such/folder/x.bin"));
        form3->Button7->click();
        EXPECT_EQ(Texts(), std::vector<QString>{"Can't save selected palette! / Save error:"});
        form3->Button3->click();
    });
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old content");
}

} // namespace
} // namespace mosaikon::testing
