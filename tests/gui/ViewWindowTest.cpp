// The view window driven as a user drives it: opened from the output picture's menu and by a
// double click on each pane, zoomed, fitted, with the PAL shape and the grid, hovered and
// clicked with real mouse events, and following the main window's commands.
#include "GuiTestSupport.h"
#include "Hover.h"

#include "app/ViewWindow.h"
#include "load/LoadForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace mosaikon::testing {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

// The picture's scan-line pixel as the opaque colour the screen shows.
QRgb Shown(std::uint32_t pixel) {
    // Filling the top byte leaves the colour bytes alone, 0x00123456 becoming 0xFF123456, so a
    // picture value with another top byte can still equal what QImage::pixel returns for an opaque
    // grab.
    return pixel | 0xFF000000u;
}

// Each test starts with the view window existing but hidden. Tests that need a character image
// call Convert, which runs Load first, and then OpenOnOutput. Canvas positions in the tests come
// from one layout: an 8-pixel margin all round, 20 pixels above the picture, so its top left is at
// (8, 28), and 16 pixels between pictures side by side.
class ViewWindowTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The order matters: the null check is about the time before the window is asked for, so
        // it must come ahead of OpenedViewWindow. The window returned must still be hidden, so
        // that a later visibility check proves the test's own double click or menu choice showed
        // it.
        EXPECT_EQ(FindViewWindow(*form1), nullptr) << "made at start, before it was opened";
        view = OpenedViewWindow(*form1);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->isVisible());
    }
    void Load(const char* name) {
        TForm2* dialog = windows->Form2;
        // The click on the dialog's button is arranged before LoadPictureFile, because it has to
        // happen while that call is running. The flag behind `ran` then shows that the dialog
        // really came up, so a load that skipped it fails here.
        const auto ran = WhenShown(dialog, [dialog] { dialog->Button2->click(); });
        form1->LoadPictureFile(kPhotos + "/" + name, 4);
        ASSERT_TRUE(*ran);
    }
    // Load, Process and Convert with the buttons; the photograph needs Reduce afterwards.
    void Convert(const char* name = "coffee.png") {
        Load(name);
        form1->Button2->click();
        form1->Button3->click();
        // An enabled Button6 is taken as the sign that the conversion went through. It is not
        // clicked here, because the tests that need the reduced picture compare the states before
        // and after that click.
        ASSERT_TRUE(form1->Button6->isEnabled());
    }
    void OpenOnOutput() {
        QTest::mouseDClick(form1->Image3, Qt::LeftButton, {}, QPoint(40, 40));
        ASSERT_TRUE(view->isVisible());
        // Being visible is not yet being on screen; waiting for the exposure lets the window
        // system finish showing the window before a test grabs it or sends it mouse moves.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    // The whole canvas is rendered, including what is scrolled out of sight, so pixel positions in
    // the grab are canvas positions whatever the scroll bars say.
    QImage Grab() const { return view->Canvas->grab().toImage(); }
    // The centre of picture pixel (x, y) of the first picture at a whole zoom.
    static QPoint At(int zoom, int x, int y) {
        // At 2x, picture pixel (3, 6) gives (8 + 6 + 1, 28 + 12 + 1) = (15, 41). At 1x the half
        // zoom is 0 and the result is the pixel itself.
        return {8 + x * zoom + zoom / 2, 28 + y * zoom + zoom / 2};
    }
    // What the status line says about a cell, worked out here from the character image.
    QString Expected(int cell) const {
        const C64CharImage& image = *form1->CharImage;
        const int code = image.ScreenCodes[static_cast<std::size_t>(cell)];
        const int ram = image.ColorRam[static_cast<std::size_t>(cell)];
        // The cell itself is counted, so the result is at least 1, and exactly 1 selects the "used
        // by this cell only" wording. Counting here instead of calling CountUses keeps the
        // expected text independent of the image's own method.
        int sharing = 0;
        for (int c : image.ScreenCodes)
            sharing += c == code ? 1 : 0;
        // Cell 517 reads "Cell 37, 12", column before row. Colour RAM 8 and above means
        // multicolour, and only the low three bits name the colour: 13 is multicolour with the
        // name at index 5.
        return QStringLiteral("Cell %1, %2 - char %3 - %4 - colour RAM %5 (%6) - %7")
            .arg(cell % 40)
            .arg(cell / 40)
            .arg(code)
            .arg(ram >= 8 ? "multicolour" : "hires")
            .arg(ram)
            .arg(ColorNames[static_cast<std::size_t>(ram & 7)])
            .arg(sharing == 1 ? QStringLiteral("used by this cell only")
                              : QStringLiteral("shared by %1 cells").arg(sharing));
    }

    ViewWindow* view = nullptr;
};

TEST_F(ViewWindowTest, OpensFromTheOutputMenuAndByDoubleClickWithoutMovingTheMainWindow) {
    std::map<QWidget*, QRect> before;
    // Geometry is relative to the parent, so this catches a control shifted inside the main
    // window. Children that are windows of their own, such as context menus, are left out because
    // opening them may move them.
    for (QWidget* child : form1->findChildren<QWidget*>())
        if (child->window() == form1)
            before[child] = child->geometry();
    const QSize size = form1->size();
    Convert();

    // The output picture's context menu, opened with a right click and chosen with the left.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 20),
                                 form1->Image3->mapToGlobal(QPoint(20, 20)));
    // The context menu event is sent directly because a simulated right click does not produce
    // one. sendEvent returns after the pane has handled it, so the menu can be checked at once.
    QApplication::sendEvent(form1->Image3, &rightClick);
    ASSERT_TRUE(form1->PopupMenu2->isVisible());
    EXPECT_EQ(form1->PopupMenu2->actions().value(0)->text(), "Copy bmp to clipboard");
    // value(1) gives a null pointer when the menu has no second entry, which the next check turns
    // into a plain failure instead of an out-of-range access.
    QAction* viewAction = form1->PopupMenu2->actions().value(1);
    ASSERT_NE(viewAction, nullptr);
    EXPECT_EQ(viewAction->text(), "View...");
    QTest::mouseClick(form1->PopupMenu2, Qt::LeftButton, {},
                      form1->PopupMenu2->actionGeometry(viewAction).center());
    EXPECT_FALSE(form1->PopupMenu2->isVisible());
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->ShowBox->currentIndex(), ViewWindow::kOutput);
    EXPECT_EQ(view->ShownPicture(ViewWindow::kOutput), form1->Image3->Bitmap());
    // Not modal: the main window goes on working while it is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(view->isModal());
    form1->Button6->click();
    EXPECT_TRUE(form1->Button4->isEnabled()) << "Reduce ran with the view open";
    // Closed here and after each pane below, so that every double click has to show the window
    // again.
    view->close();

    const struct {
        PicturePane* pane;
        ViewWindow::Shown shown;
    } panes[] = {{form1->Image1, ViewWindow::kInput},
                 {form1->Image2, ViewWindow::kWork},
                 {form1->Image3, ViewWindow::kOutput}};
    for (const auto& p : panes) {
        SCOPED_TRACE(p.shown);
        QTest::mouseDClick(p.pane, Qt::LeftButton, {}, QPoint(100, 60));
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->ShowBox->currentIndex(), p.shown);
        EXPECT_EQ(view->ShownPicture(p.shown), p.pane->Bitmap());
        view->close();
    }
    // Side by side stays side by side whatever pane is double-clicked.
    view->ShowBox->setCurrentIndex(ViewWindow::kSideBySide);
    QTest::mouseDClick(form1->Image2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->ShowBox->currentIndex(), ViewWindow::kSideBySide);
    EXPECT_EQ(view->Canvas->Layout().places.size(), 3u);

    // The panes' context menus still open, and nothing on the main window moved.
    QContextMenuEvent onWork(QContextMenuEvent::Mouse, QPoint(20, 20),
                             form1->Image2->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(form1->Image2, &onWork);
    EXPECT_TRUE(form1->PopupMenu1->isVisible());
    form1->PopupMenu1->hide();
    EXPECT_EQ(form1->size(), size);
    for (const auto& [child, geometry] : before)
        EXPECT_EQ(child->geometry(), geometry) << child->metaObject()->className();
}

TEST_F(ViewWindowTest, ZoomAndThePalShapeEnlargeByWholePixels) {
    Convert();
    OpenOnOutput();
    const Picture& output = form1->Image3->Bitmap();
    // Two opposite corners catch an error at the picture's edges. (7, 8) sits on a cell border, in
    // the last column of one cell and the first row of the next, where a shift by one pixel would
    // show.
    const QPoint samples[] = {{0, 0}, {319, 199}, {123, 45}, {7, 8}, {200, 150}};
    for (int zoom = 1; zoom <= 6; ++zoom) {
        SCOPED_TRACE(zoom);
        view->ZoomBox->setCurrentIndex(zoom - 1);
        // The canvas holds exactly the picture, its margins and the 20 pixels above it: at 2x that
        // is 656 by 436.
        EXPECT_EQ(view->Canvas->size(), QSize(8 + 320 * zoom + 8, 8 + 20 + 200 * zoom + 8));
        const QImage shot = Grab();
        for (const QPoint& s : samples) {
            // Every view pixel of a picture pixel shows its colour: check the corners.
            const QPoint first(8 + s.x() * zoom, 28 + s.y() * zoom);
            // For sample (7, 8) at 3x the block runs from (29, 52) to (31, 54). Checking both ends
            // catches a wrong offset as well as a wrong scale.
            const QPoint last = first + QPoint(zoom - 1, zoom - 1);
            EXPECT_EQ(shot.pixel(first), Shown(output.At(s.x(), s.y()))) << s.x() << "," << s.y();
            EXPECT_EQ(shot.pixel(last), Shown(output.At(s.x(), s.y()))) << s.x() << "," << s.y();
        }
    }

    // The PAL shape at 3x: 600 rows become 600 / 0.9357 = 641, the width stays 960.
    view->ZoomBox->setCurrentIndex(2);
    QTest::mouseClick(view->PalBox, Qt::LeftButton);
    ASSERT_TRUE(view->PalBox->isChecked());
    EXPECT_EQ(view->Canvas->size(), QSize(8 + 960 + 8, 8 + 20 + 641 + 8));
    const QImage stretched = Grab();
    // Row 640 is the last of the 641 stretched rows and must still show picture row 199, so the
    // stretch neither cuts off the bottom nor leaves an empty row.
    EXPECT_EQ(stretched.pixel(8, 28 + 640), Shown(output.At(0, 199)));
    EXPECT_EQ(stretched.pixel(8 + 959, 28), Shown(output.At(319, 0)));
    QTest::mouseClick(view->PalBox, Qt::LeftButton);
    EXPECT_EQ(view->Canvas->size(), QSize(8 + 960 + 8, 8 + 20 + 600 + 8));
}

TEST_F(ViewWindowTest, FitFillsTheWindowWithoutScrollBars) {
    Convert();
    OpenOnOutput();
    view->ZoomBox->setCurrentIndex(ViewWindow::kFitIndex);
    int previousWidth = 0;
    // The sizes differ in shape as well as area. 1200 by 480 is much wider than the picture's 1.6
    // to 1, so there the height sets the limit.
    for (const QSize windowSize : {QSize(760, 520), QSize(1100, 900), QSize(1200, 480)}) {
        SCOPED_TRACE(windowSize.width());
        view->resize(windowSize);
        QApplication::processEvents();
        const QSize viewport = view->Scroll->viewport()->size();
        const ViewSlot slot = view->Canvas->Layout().places.at(0);
        EXPECT_FALSE(view->Scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view->Scroll->verticalScrollBar()->isVisible());
        EXPECT_LE(slot.left + slot.width + 8, viewport.width());
        EXPECT_LE(slot.top + slot.height + 8, viewport.height());
        // Tight on one side: a pixel more per picture pixel would not fit.
        EXPECT_TRUE(slot.left + slot.width + 8 + 4 > viewport.width() ||
                    slot.top + slot.height + 8 + 3 > viewport.height());
        // The tolerance of one pixel allows for rounding to whole pixels: a width of 700 asks for
        // a height of 437.5, and both 437 and 438 pass.
        EXPECT_NEAR(slot.width * 200.0 / 320.0, slot.height, 1.0) << "the picture keeps its shape";
        // A different width at each step proves that resizing fits the picture again rather than
        // keeping the first result.
        EXPECT_NE(slot.width, previousWidth);
        previousWidth = slot.width;
    }
}

TEST_F(ViewWindowTest, GridLinesLieOnTheCellEdgesOnly) {
    Convert();
    OpenOnOutput();
    view->ZoomBox->setCurrentIndex(3); // 4x: a cell is 32 view pixels
    const QImage plain = Grab();
    QTest::mouseClick(view->GridBox, Qt::LeftButton);
    ASSERT_TRUE(view->GridBox->isChecked());
    const QImage grid = Grab();
    ASSERT_EQ(plain.size(), grid.size());
    int lines = 0;
    for (int y = 28; y < 28 + 800; ++y) {
        for (int x = 8; x < 8 + 1280; ++x) {
            // The offset is taken from the picture's corner, not the canvas's. The picture's own
            // left and top edges carry no line, so columns 32, 64 and so on up to 1248 remain,
            // which makes 39.
            const bool vertical = (x - 8) % 32 == 0 && x > 8;
            const bool horizontal = (y - 28) % 32 == 0 && y > 28;
            const QRgb a = plain.pixel(x, y);
            const QRgb b = grid.pixel(x, y);
            if (!vertical && !horizontal) {
                // ASSERT stops at the first wrong pixel; with 1280 x 800 pixels in the loop,
                // EXPECT could print up to a million failures.
                ASSERT_EQ(a, b) << x << "," << y;
                continue;
            }
            // Grey (128, 128, 128) laid over the picture at 170 / 255, twice where lines cross.
            const auto blend = [vertical, horizontal](int under) {
                // A channel of 200 becomes (21760 + 17000) / 255 = 152 under one line, and 136
                // where the second line is laid over that result. The checks below allow 3 steps
                // either way for rounding in the painting.
                const int once = (128 * 170 + under * 85) / 255;
                return vertical && horizontal ? (128 * 170 + once * 85) / 255 : once;
            };
            ASSERT_LE(std::abs(qRed(b) - blend(qRed(a))), 3) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(b) - blend(qGreen(a))), 3) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(b) - blend(qBlue(a))), 3) << x << "," << y;
            ++lines;
        }
    }
    // 39 vertical lines of 800 and 24 horizontal of 1280, crossing at 39 x 24 points.
    EXPECT_EQ(lines, 39 * 800 + 24 * 1280 - 39 * 24);
}

TEST_F(ViewWindowTest, HoverDescribesTheCellUnderTheMouse) {
    Convert();
    OpenOnOutput(); // 2x
    const C64CharImage& image = *form1->CharImage;
    int firstHires = -1;
    int firstMulti = -1;
    int lonely = -1;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int ram = image.ColorRam[static_cast<std::size_t>(cell)];
        if (ram < 8 && firstHires < 0)
            firstHires = cell;
        if (ram >= 8 && firstMulti < 0)
            firstMulti = cell;
        // A character with a single user is needed to reach the other wording of the sharing text.
        // The three searches start at -1, so the checks after the loop fail if the photograph does
        // not supply one of the cases.
        if (lonely < 0 && image.CountUses(image.ScreenCodes[static_cast<std::size_t>(cell)]) == 1)
            lonely = cell;
    }
    ASSERT_GE(firstHires, 0);
    ASSERT_GE(firstMulti, 0);
    ASSERT_GE(lonely, 0);
    // Shrink the window as far as it goes: every text must still fit its line.
    view->resize(view->minimumSizeHint());
    QApplication::processEvents();
    view->ZoomBox->setCurrentIndex(1);
    for (int cell : {0, 999, firstHires, firstMulti, lonely, 517}) {
        SCOPED_TRACE(cell);
        const int x = (cell % 40) * 8 + 3;
        const int y = (cell / 40) * 8 + 6;
        // In the shrunken window most of the canvas is out of sight, so the cell is scrolled into
        // view before the mouse is moved there. Cell 999, for example, is probed at picture pixel
        // (315, 198).
        view->Scroll->ensureVisible(8 + 2 * x, 28 + 2 * y);
        MoveMouse(view->Canvas, At(2, x, y));
        EXPECT_EQ(view->InfoLabel->text(), Expected(cell));
        EXPECT_GE(view->InfoLabel->contentsRect().width(),
                  view->InfoLabel->fontMetrics().horizontalAdvance(view->InfoLabel->text()));
    }
    // Off the picture, the hint; over the input picture, its pixel and cell.
    MoveMouse(view->Canvas, QPoint(3, 3));
    EXPECT_EQ(view->InfoLabel->text(), ViewWindow::IdleText());
    view->resize(1200, 500);
    QApplication::processEvents();
    view->ShowBox->setCurrentIndex(ViewWindow::kSideBySide);
    view->ZoomBox->setCurrentIndex(0);
    // Pixel (17, 9) lies in column 17 / 8 = 2 and row 9 / 8 = 1, which is cell 42. The same cell
    // is used for the outlines and for the output picture below.
    MoveMouse(view->Canvas, At(1, 17, 9));
    EXPECT_EQ(view->InfoLabel->text(), "Input Picture: pixel 17, 9 - cell 2, 1");
    // The cell under the mouse is outlined in all three pictures, for comparing them.
    const int lefts[] = {8, 8 + 336, 8 + 2 * 336};
    const QRgb outline = qRgb(255, 255, 0);
    QImage shot = Grab();
    for (int left : lefts) {
        // At 1x cell 42 covers columns 16 to 23 and rows 8 to 15 of each picture. Its first and
        // last corner must be yellow, and column 24, already the next cell, must not.
        EXPECT_EQ(shot.pixel(left + 16, 28 + 8), outline) << left;
        EXPECT_EQ(shot.pixel(left + 23, 28 + 15), outline) << left;
        EXPECT_NE(shot.pixel(left + 24, 28 + 8), outline) << left;
    }
    MoveMouse(view->Canvas, QPoint(8 + 2 * (320 + 16) + 17, 28 + 9));
    EXPECT_EQ(view->InfoLabel->text(), Expected(42));
    MoveMouse(view->Canvas, QPoint(4, 300));
    EXPECT_EQ(view->InfoLabel->text(), ViewWindow::IdleText());
    shot = Grab();
    for (int left : lefts)
        EXPECT_NE(shot.pixel(left + 16, 28 + 8), outline) << "no outline off the pictures";
}

TEST_F(ViewWindowTest, ClickMarksEveryCellWithTheSameCharacter) {
    Convert();
    OpenOnOutput();
    view->ZoomBox->setCurrentIndex(3); // 4x, marks drawn with a 2-pixel edge
    view->resize(1400, 1000);
    QApplication::processEvents();
    const C64CharImage& image = *form1->CharImage;
    // The most used character and one cell of it, and a cell of another character.
    std::map<int, std::vector<int>> users;
    // Cells are added in rising order, so each list is sorted and can be compared directly with
    // MarkedCells further down, which checks its order too.
    for (int cell = 0; cell < kCellCount; ++cell)
        users[image.ScreenCodes[static_cast<std::size_t>(cell)]].push_back(cell);
    const auto most =
        std::max_element(users.begin(), users.end(), [](const auto& a, const auto& b) {
            return a.second.size() < b.second.size();
        });
    // More than two users make the second list entry valid and ensure that the click has other
    // cells to mark.
    ASSERT_GT(most->second.size(), 2u);
    const int cell = most->second[1];
    int other = 0;
    while (image.ScreenCodes[static_cast<std::size_t>(other)] == most->first)
        ++other;

    const auto click = [this](int c) {
        const QPoint p = At(4, (c % 40) * 8 + 4, (c / 40) * 8 + 4);
        view->Scroll->ensureVisible(p.x(), p.y());
        QTest::mouseClick(view->Canvas, Qt::LeftButton, {}, p);
    };
    // The top left view pixel of a cell, where the mark's edge is drawn: cell 42 gives (72, 60).
    const auto corner = [](int c) { return QPoint(8 + (c % 40) * 32, 28 + (c / 40) * 32); };
    click(cell);
    EXPECT_EQ(view->MarkedChar(), most->first);
    EXPECT_EQ(view->MarkedCells(), most->second);
    const QImage shot = Grab();
    for (int c = 0; c < kCellCount; ++c) {
        const bool marked =
            std::find(most->second.begin(), most->second.end(), c) != most->second.end();
        // The comparison works both ways: a marked cell without magenta in its corner fails, and
        // so does an unmarked cell with it.
        EXPECT_EQ(shot.pixel(corner(c)) == qRgb(255, 0, 255), marked) << c;
    }

    click(other);
    EXPECT_EQ(view->MarkedChar(), image.ScreenCodes[static_cast<std::size_t>(other)]);
    EXPECT_EQ(view->MarkedCells(), users[view->MarkedChar()]);
    click(other); // the same character again: the marks go
    EXPECT_EQ(view->MarkedChar(), -1);
    EXPECT_TRUE(view->MarkedCells().empty());
    EXPECT_NE(Grab().pixel(corner(cell)), qRgb(255, 0, 255));
}

TEST_F(ViewWindowTest, FollowsLoadProcessConvertAndReduce) {
    QTest::mouseDClick(form1->Image1, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Three pictures at 1x need 8 + 3 * 320 + 2 * 16 + 8 = 1008 pixels, so this width shows them
    // all and the test can point at the output picture without scrolling.
    view->resize(1200, 500);
    view->ShowBox->setCurrentIndex(ViewWindow::kSideBySide);
    view->ZoomBox->setCurrentIndex(0);
    QApplication::processEvents();

    Load("coffee.png");
    EXPECT_EQ(view->ShownPicture(ViewWindow::kInput), form1->Image1->Bitmap());
    form1->Button2->click();
    EXPECT_EQ(view->ShownPicture(ViewWindow::kWork), form1->Image2->Bitmap());
    // Without this difference the checks on the work picture could pass while the view still
    // showed the input picture in its place.
    EXPECT_NE(view->ShownPicture(ViewWindow::kWork), view->ShownPicture(ViewWindow::kInput));
    // No character image yet: the output picture tells only its pixel.
    const QPoint overOutput(8 + 2 * (320 + 16) + 100, 28 + 50);
    MoveMouse(view->Canvas, overOutput);
    EXPECT_EQ(view->InfoLabel->text(), "Output Picture: pixel 100, 50 - cell 12, 6");

    form1->Button3->click();
    EXPECT_EQ(view->ShownPicture(ViewWindow::kOutput), form1->Image3->Bitmap());
    // The mouse has not moved since the conversion, so the view must renew the text by itself.
    // Pixel (100, 50) is column 12, row 6, hence cell 252.
    EXPECT_EQ(view->InfoLabel->text(), Expected(6 * 40 + 12)) << "the text follows at once";
    // Grabbed before the click that sets marks. Since Reduce drops those marks, a difference found
    // afterwards comes from the picture itself and not from magenta edges.
    const QImage converted = Grab();
    QTest::mouseClick(view->Canvas, Qt::LeftButton, {}, overOutput);
    ASSERT_GE(view->MarkedChar(), 0);
    const int before = form1->CharImage->GetCharCount();

    form1->Button6->click();
    // The count must really fall; if Reduce merged nothing, the checks after it would say little
    // about following a changed charset.
    ASSERT_LT(form1->CharImage->GetCharCount(), before);
    EXPECT_EQ(view->ShownPicture(ViewWindow::kOutput), form1->Image3->Bitmap());
    EXPECT_NE(Grab(), converted);
    EXPECT_EQ(view->InfoLabel->text(), Expected(6 * 40 + 12));
    EXPECT_EQ(view->MarkedChar(), -1) << "marks of the old charset are dropped";
    MoveMouse(view->Canvas, overOutput + QPoint(8, 0));
    EXPECT_EQ(view->InfoLabel->text(), Expected(6 * 40 + 13));
}

TEST_F(ViewWindowTest, FiguresShowOnTheStatusLineUntilCleared) {
    OpenOnOutput();
    EXPECT_TRUE(view->FiguresLabel->text().isEmpty());
    EXPECT_TRUE(view->StructureLabel->text().isEmpty());
    // The values are the difference, the work picture's difference, the structure and the work
    // picture's structure. Differences are rounded to two decimals, 14.734 to 14.73, and
    // structures to four, with zeros kept, so -0.03 reads -0.0300.
    view->SetFigures({14.734, 11.2, 0.42514, -0.03});
    EXPECT_EQ(view->FiguresLabel->text(), "Difference: 14.73 - work picture: 11.20");
    EXPECT_EQ(view->StructureLabel->text(), "Structure: 0.4251 - work picture: -0.0300");
    for (const QLabel* label : {view->FiguresLabel, view->StructureLabel}) {
        EXPECT_TRUE(label->isVisible());
        EXPECT_GE(label->contentsRect().width(),
                  label->fontMetrics().horizontalAdvance(label->text()));
    }
    // The cell line, the difference figures and the structure figures stand on lines of
    // their own, in that order.
    EXPECT_GT(view->FiguresLabel->geometry().top(), view->InfoLabel->geometry().bottom());
    EXPECT_GT(view->StructureLabel->geometry().top(), view->FiguresLabel->geometry().bottom());
    view->ClearFigures();
    EXPECT_TRUE(view->FiguresLabel->text().isEmpty());
    EXPECT_TRUE(view->StructureLabel->text().isEmpty());
}

} // namespace
} // namespace mosaikon::testing
