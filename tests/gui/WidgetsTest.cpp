// The widget layer under the windows: number texts, file-dialog filters, radio groups,
// up-down controls, swatches, the string grid, the status bar and the program's own pictures.
#include "Typing.h"
#include "load/ResourceImages.h"
#include "widgets/ColorLists.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/StringGrid.h"
#include "widgets/TextConversion.h"
#include "widgets/UpDown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <optional>

// The icons are compiled into the windows' static library.
static void InitResources() {
    // The macro declares the resource's init function where it is expanded, so it has to stand
    // outside any namespace. The explicit call is needed because a linker may leave out a static
    // library's registration object when nothing refers to it.
    Q_INIT_RESOURCE(mosaikon);
}

namespace mosaikon {
namespace {

TEST(ParseIntegerTest, AcceptsOnlySignAndDecimalDigits) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // An empty optional means the whole text is refused, neither clamped nor read up to the first
    // bad character. The limits are tried from both sides: 2147483647 is accepted and 2147483648,
    // one more, is not. The twenty-digit row would overflow even a 64-bit accumulator.
    const Case cases[] = {
        {"0", 0},
        {"255", 255},
        {"007", 7},
        {"-1", -1},
        {"+7", 7},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"", {}},
        {"-", {}},
        {"+", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1 2", {}},
        {"$FF", {}},
        {"0x10", {}},
        {"12a", {}},
        {"a", {}},
        {"--1", {}},
        {"1.0", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(FileDialogFilterTest, KeepsEntryNamesAndRewritesPatternsForQt) {
    // The input alternates names and patterns, separated by bars. A name that already shows its
    // patterns keeps them once, with semicolons turned into the blanks Qt expects; a bare name
    // such as "All files" gets its pattern appended, and *.* becomes *.
    EXPECT_EQ(QtNameFilters(QStringLiteral("BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
                                           "GIF (*.gif)|*.gif|All files|*.*")),
              (QStringList{"BMP (*.bmp)", "JPEG (*.jpg *.jpeg)", "GIF (*.gif)", "All files (*)"}));
    EXPECT_EQ(QtNameFilters(QStringLiteral("C64 PRG|*.prg;*.bin|All files|*.*")),
              (QStringList{"C64 PRG (*.prg *.bin)", "All files (*)"}));
    EXPECT_EQ(QtNameFilters(QStringLiteral("BIN file|*.bin|All files|*.*")),
              (QStringList{"BIN file (*.bin)", "All files (*)"}));
}

TEST(FileDialogFilterTest, DefaultExtensionOnlyForNamesWithoutOne) {
    EXPECT_EQ(WithDefaultExtension("/tmp/out", "bmp"), "/tmp/out.bmp");
    EXPECT_EQ(WithDefaultExtension("/tmp/out.png", "bmp"), "/tmp/out.png");
    // The dot in the folder name a.d must not count as an extension; only the last path component
    // decides.
    EXPECT_EQ(WithDefaultExtension("/tmp/a.d/out", "prg"), "/tmp/a.d/out.prg");
    // With no default extension the name stays as it is, without a trailing dot.
    EXPECT_EQ(WithDefaultExtension("/tmp/out", ""), "/tmp/out");
}

TEST(RadioGroupTest, ClickRunsOnlyWhenTheSelectionChanges) {
    RadioGroup group("Dithering", {"Stev. Arce", "None"});
    QSignalSpy clicks(&group, &RadioGroup::Click);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (QRadioButton* b : {group.Button(0), group.Button(1)})
        EXPECT_FALSE(b->isChecked());

    // A change made from code raises Click just as a user's click does: going from -1 to 1 counts
    // once.
    group.SetItemIndex(1);
    EXPECT_EQ(clicks.count(), 1);
    group.SetItemIndex(1);
    EXPECT_EQ(clicks.count(), 1) << "same selection from code";

    group.Button(1)->click(); // the user clicks the selected item
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());

    group.Button(0)->click();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());

    // Clearing with -1 is a change too, so Click runs a third time, and the button that was
    // checked must be released.
    group.SetItemIndex(-1);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_FALSE(group.Button(0)->isChecked());
}

TEST(UpDownTest, KeepsSixteenBitPositionWithinBoundsAndBuddyInStep) {
    QLineEdit edit;
    UpDown upDown(Qt::Horizontal);
    upDown.SetBuddy(&edit);
    upDown.SetRange(0, 680);
    struct Case {
        int set;
        int expected;
    };
    // The value is cut to signed 16 bits before it is clamped. 70000 wraps to 4464 and is then
    // limited to 680, while 65548 wraps to 12 and stays 12; clamping first would give 680 for
    // both.
    const Case positive[] = {{5000, 680}, {-5, 0}, {300, 300}, {70000, 680}, {65536 + 12, 12}};
    for (const Case& c : positive) {
        upDown.SetPosition(c.set);
        EXPECT_EQ(upDown.Position(), c.expected) << c.set;
        EXPECT_EQ(edit.text(), QString::number(c.expected));
    }
    // A picture smaller than the pane: the upper bound is negative.
    upDown.SetRange(0, -120);
    // With a maximum of -120 the valid positions run from -120 to 0, so the clamp has to order the
    // bounds first: -500 stops at -120 and 10 stops at 0.
    const Case negative[] = {{0, 0}, {-50, -50}, {-500, -120}, {10, 0}};
    for (const Case& c : negative) {
        upDown.SetPosition(c.set);
        EXPECT_EQ(upDown.Position(), c.expected) << c.set;
    }
}

TEST(UpDownTest, ArrowsStepTowardsTheBoundAndRaiseClick) {
    UpDown upDown(Qt::Vertical);
    QSignalSpy clicks(&upDown, &UpDown::Click);
    upDown.SetRange(0, 2);
    upDown.UpButton()->click();
    upDown.UpButton()->click();
    upDown.UpButton()->click();
    EXPECT_EQ(upDown.Position(), 2);
    // The third click finds the position already at 2 and cannot move it, yet still raises Click.
    EXPECT_EQ(clicks.count(), 3);
    upDown.SetRange(0, -3);
    upDown.SetPosition(0);
    upDown.UpButton()->click(); // towards the negative maximum
    EXPECT_EQ(upDown.Position(), -1);
    upDown.DownButton()->click();
    // The first Down returns from -1 to 0; this one is held at the bound.
    upDown.DownButton()->click();
    EXPECT_EQ(upDown.Position(), 0);
}

TEST(SwatchTest, NineByNineColourInsideTwoPixelWhiteFrame) {
    // The colour argument holds red in its lowest byte, the reverse of qRgb's order. All three
    // channels differ, so swapping red and blue would fail the test.
    const QImage swatch = MakeSwatch(0x00404A92u); // red 146, green 74, blue 64
    ASSERT_EQ(swatch.size(), QSize(13, 13));
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Indexes 2 to 10 are the nine coloured pixels; 0, 1, 11 and 12 form the frame.
            const bool inside = x >= 2 && x < 11 && y >= 2 && y < 11;
            EXPECT_EQ(swatch.pixel(x, y), inside ? qRgb(146, 74, 64) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }
}

TEST(StatusBarTest, LastPanelRunsToTheRightEdge) {
    // One given width makes two panels: the first takes 500 and the last the remainder, 740 - 500
    // = 240.
    StatusBar bar({500});
    bar.resize(740, 19);
    bar.show();
    EXPECT_EQ(bar.Panel(0)->geometry(), QRect(0, 0, 500, 19));
    EXPECT_EQ(bar.Panel(1)->geometry(), QRect(500, 0, 240, 19));
    bar.resize(800, 19);
    // QRect::right() is left + width - 1, here 500 + 300 - 1 = 799.
    EXPECT_EQ(bar.Panel(1)->geometry().right(), 799);
}

// Keys that come quicker than the event loop: Return and then Up before anything queued has
// run. The editor is closed by Return itself, so nothing is left to close it twice.
TEST(StringGridTest, ReturnThenAnArrowBeforeTheEventLoopRuns) {
    // A Qt message handler is a plain function pointer, so the lambda cannot capture; a static
    // list is reachable without that. It outlives the test, hence the clear before each run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings << message;
        });
    StringGrid grid(4, 16, 1);
    grid.resize(260, 320);
    grid.show();
    grid.SetCell(1, 2, "146");
    grid.EditCell(1, 2);
    QLineEdit* editor = grid.Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.Editor(), nullptr) << "Return closes the editor at once";
    // No widget may hold the focus, for instance when the window was not activated; the key then
    // goes to the grid itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, Qt::Key_Up);
    // Queued work runs while the handler is still installed, so a late warning about closing the
    // editor is caught as well.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(grid.Cell(1, 2), "146");
}

TEST(StringGridTest, EveryKeystrokeIsStoredAndReported) {
    StringGrid grid(4, 16, 1);
    grid.resize(260, 320);
    grid.show();
    grid.SetCell(1, 2, "146");
    QStringList reported;
    QObject::connect(&grid, &StringGrid::SetEditText, [&](int column, int row, const QString& v) {
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(grid.Cell(column, row), v) << "the cell holds the text before the report";
        reported << v;
        // This rewrite must not be reported as another edit: the list below ends at "25x" although
        // the cell then holds "99".
        if (v == "25x")
            grid.SetCell(column, row, "99"); // a handler that rewrites the cell
    });
    grid.EditCell(1, 2);
    QLineEdit* editor = grid.Editor();
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the first key replaces "146" instead of adding to it, so the
    // first report is "2".
    editor->selectAll();
    testing::TypeKeys(editor, "25x");
    EXPECT_EQ(reported, (QStringList{"2", "25", "25x"}));
    EXPECT_EQ(grid.Cell(1, 2), "99");
    EXPECT_EQ(editor->text(), "99") << "the open editor follows the cell";

    grid.EditCell(0, 2); // the fixed column cannot be edited
    // QTableWidget-style item() takes the row first, whereas EditCell and Cell take the column
    // first; both lines mean column 0, row 2.
    EXPECT_FALSE(grid.item(2, 0)->flags() & Qt::ItemIsEditable);
}

TEST(ResourceImageTest, TheProgramsPicturesAsQtReadsThem) {
    InitResources();
    for (const char* path : {":/mosaikon/about.png", ":/mosaikon/mosaikon.png"}) {
        SCOPED_TRACE(path);
        const QImage ours = ResourceImage(QString::fromLatin1(path));
        // QImage equality compares the pixel format too, so Qt's picture is brought to ARGB32
        // before the comparison.
        const QImage qts = QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
        // Two null images compare equal, so without this check a missing resource could pass the
        // next line.
        ASSERT_FALSE(qts.isNull());
        EXPECT_EQ(ours, qts);
        EXPECT_FALSE(ResourceIcon(QString::fromLatin1(path)).isNull());
    }
    EXPECT_TRUE(ResourceImage(QStringLiteral(":/mosaikon/none.png")).isNull());
    EXPECT_TRUE(ResourceIcon(QStringLiteral(":/mosaikon/none.png")).isNull());
}

} // namespace
} // namespace mosaikon
