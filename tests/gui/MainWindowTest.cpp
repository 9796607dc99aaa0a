// The main window as it starts, its controls, the option coupling, the track bar, the
// context menus, the About box and the exception box.
#include "GuiTestSupport.h"

#include "about/About.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "widgets/Application.h"
#include "widgets/ColorLists.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/StringGrid.h"
#include "widgets/TrackBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

namespace mosaikon::testing {
namespace {

using MainWindowTest = WindowsTest;

// Made() asks whether a dialog exists without making it, while taking the pointer makes it. The
// three checks therefore have to stand before the dialogs are first used.
TEST_F(MainWindowTest, OnlyTheMainWindowIsMadeAtStartTheDialogsOnFirstUse) {
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->windowTitle(), "MOSAIKON converter");
    EXPECT_EQ(form1->size(), QSize(740, 545));
    EXPECT_EQ(form1->minimumSize(), form1->maximumSize()) << "fixed size";
    EXPECT_FALSE(windows->AboutBox.Made());
    EXPECT_FALSE(windows->Form2.Made());
    EXPECT_FALSE(windows->Form3.Made());
    EXPECT_EQ(form1->WorkPalette, VicePreset());

    // Made late, each is hidden, a child of the main window, and as the main window's
    // start would have left it.
    TForm3* palette = windows->Form3;
    TForm2* load = windows->Form2;
    TAboutBox* about = windows->AboutBox;
    // The casts give the braced list one element type, which the loop needs to go over three
    // different classes.
    for (QWidget* dialog : {static_cast<QWidget*>(palette), static_cast<QWidget*>(load),
                            static_cast<QWidget*>(about)}) {
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->parentWidget(), form1);
    }
    EXPECT_EQ(palette->EditPalette, form1->WorkPalette);
    EXPECT_EQ(palette->StringGrid1->Cell(0, 0), "0 : Black");
    EXPECT_EQ(palette->StringGrid1->Cell(0, 15), "F : L.grey");
    EXPECT_EQ(load->Image1->Bitmap(), Picture(320, 200, 0xFFFFFFu));
    // Taking the dialog a second time gives the same object, so pointers kept by the program stay
    // valid.
    EXPECT_EQ(windows->Form3.get(), palette) << "made once";
}

// The rectangles are relative to each control's parent. A failure names the control's class, which
// narrows down the row of the table.
TEST_F(MainWindowTest, ControlsSitWhereTheTablesPutThem) {
    struct Place {
        QWidget* control;
        QRect rect;
    };
    const Place places[] = {
        {form1->Image1, {12, 12, 320, 200}},       {form1->Image2, {12, 261, 320, 200}},
        {form1->Image3, {357, 12, 320, 200}},      {form1->Button1, {268, 222, 68, 25}},
        {form1->Button2, {268, 471, 68, 25}},      {form1->Button7, {198, 471, 68, 25}},
        {form1->Button3, {525, 222, 68, 25}},      {form1->Button6, {595, 222, 68, 25}},
        {form1->Button4, {665, 222, 68, 25}},      {form1->Button5, {665, 250, 68, 25}},
        {form1->SpeedButton1, {701, 286, 31, 25}}, {form1->RadioGroup4, {641, 323, 92, 62}},
        {form1->RadioGroup6, {641, 391, 92, 62}},  {form1->RadioGroup5, {641, 459, 92, 62}},
        {form1->Panel1, {353, 257, 253, 265}},     {form1->TrackBar1, {690, 12, 26, 153}},
        {form1->StatusBar1, {0, 526, 740, 19}},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.control->geometry(), p.rect) << p.control->metaObject()->className();
    EXPECT_EQ(form1->StatusBar1->Panel(0)->width(), 500);
    // QRect::right() is the last column inside, so 739 means that the second panel reaches the end
    // of the bar, 740 wide.
    EXPECT_EQ(form1->StatusBar1->Panel(1)->geometry().right(), 739);
}

TEST_F(MainWindowTest, StartsInTheDocumentedState) {
    for (PicturePane* pane : {form1->Image1, form1->Image2, form1->Image3}) {
        EXPECT_EQ(pane->Bitmap(), Picture(320, 200, 0xFFFFFFu)) << "blank 320 x 200";
    }
    EXPECT_EQ(form1->Label5->text(), "256");
    EXPECT_EQ(form1->TrackBar1->Position(), 256);
    EXPECT_EQ(form1->RadioGroup4->ItemIndex(), 1);
    EXPECT_EQ(form1->RadioGroup6->ItemIndex(), 1);
    EXPECT_EQ(form1->RadioGroup5->ItemIndex(), 0);
    // No colour is chosen at the start: -1 stands for no selection among the 16 entries.
    for (RadioGroup* g : {form1->RadioGroup1, form1->RadioGroup2, form1->RadioGroup3}) {
        EXPECT_EQ(g->ItemIndex(), -1);
        EXPECT_EQ(g->Count(), 16);
    }
    EXPECT_EQ(form1->RadioGroup6->toolTip(), "R = G = B = 1");
    EXPECT_EQ(form1->SavedBrightness, 1);
    // The menus belong to the work and output pictures and stay switched off until there is
    // something to copy.
    EXPECT_FALSE(form1->PopupMenu1->AutoPopup());
    EXPECT_FALSE(form1->PopupMenu2->AutoPopup());
    EXPECT_TRUE(form1->StatusBar1->PanelText(0).isEmpty());
    EXPECT_TRUE(form1->StatusBar1->PanelText(1).isEmpty());
    EXPECT_EQ(form1->ListBox1->Count(), 0);
    EXPECT_EQ(form1->CharImage->GetMaxChars(), 256);
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    // Reading the palette makes the dialog here, after the main window's own state has been
    // checked.
    EXPECT_EQ(windows->Form3->EditPalette, VicePreset());
}

// The number before a colour's name is one hexadecimal digit, so entry 10 reads A and entry 15
// reads F. The list puts a space before it, the palette grid does not.
TEST_F(MainWindowTest, ColourLabelsAndSwatches) {
    ASSERT_EQ(form1->ListView1->count(), 16);
    EXPECT_EQ(form1->ListView1->Caption(0), " 0 : Black");
    EXPECT_EQ(form1->ListView1->Caption(10), " A : L.red");
    EXPECT_EQ(form1->ListView1->Caption(15), " F : L.grey");
    StringGrid* grid = windows->Form3->StringGrid1;
    EXPECT_EQ(grid->Cell(0, 0), "0 : Black");
    EXPECT_EQ(grid->Cell(0, 10), "A : L.red");
    EXPECT_EQ(grid->Cell(0, 15), "F : L.grey");
    // An assertion, because the loop below indexes the list and must not run past a shorter one.
    ASSERT_EQ(form1->ImageList1.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(form1->ListView1->ImageIndex(i), i);
        EXPECT_EQ(form1->ImageList1[static_cast<std::size_t>(i)],
                  MakeSwatch(VicePreset()[static_cast<std::size_t>(i)]))
            << i;
    }
}

// Positions are rounded down to a multiple of 8, not to the nearest one: 255 becomes 31 * 8 = 248.
// A position beyond the end is held at 256. The label and the character limit of the image have to
// follow every time, since saving and reducing go by that limit.
TEST_F(MainWindowTest, TrackBarSnapsToMultiplesOfEightAndSetsTheLimit) {
    struct Case {
        int moveTo;
        int position;
    };
    const Case cases[] = {{250, 248}, {129, 128}, {255, 248}, {136, 136}, {256, 256}, {300, 256}};
    for (const Case& c : cases) {
        form1->TrackBar1->SetPosition(c.moveTo);
        EXPECT_EQ(form1->TrackBar1->Position(), c.position) << c.moveTo;
        EXPECT_EQ(form1->Label5->text(), QString::number(c.position));
        EXPECT_EQ(form1->CharImage->GetMaxChars(), c.position);
    }
}

// Moving the bar tests again whether the charset fits. An image not yet converted has no
// characters, so it fits any limit: Save PRG comes on and Reduce stays off. Convert and Save BMP
// do not depend on the limit and stay off.
TEST_F(MainWindowTest, TrackBarBeforeConvertEnablesSavePrgOnly) {
    form1->TrackBar1->SetPosition(200);
    EXPECT_TRUE(form1->Button4->isEnabled()) << "the empty image fits";
    EXPECT_FALSE(form1->Button6->isEnabled());
    EXPECT_FALSE(form1->Button3->isEnabled());
    EXPECT_FALSE(form1->Button5->isEnabled());
}

// "Stev. Arce" puts the brightness at "Reduced" and disables its group; "None" enables it again
// and brings back the choice held in SavedBrightness. The tool tip has to follow whether the user
// or the coupling changed the selection.
TEST_F(MainWindowTest, DitheringHoldsBrightnessAtReducedAndRestoresIt) {
    RadioGroup* dithering = form1->RadioGroup4;
    RadioGroup* brightness = form1->RadioGroup6;
    const QString reducedHint = "R = 0.299\nG = 0.587\nB = 0.114";

    // The choice made before "Stev. Arce" comes back with "None".
    brightness->SetItemIndex(kBrightnessNormal);
    dithering->Button(0)->click();
    EXPECT_EQ(brightness->ItemIndex(), kBrightnessReduced);
    EXPECT_FALSE(brightness->isEnabled());
    EXPECT_EQ(brightness->toolTip(), reducedHint);
    EXPECT_EQ(form1->SavedBrightness, kBrightnessNormal);

    // A second click on "Stev. Arce" changes nothing, so the saved choice survives.
    dithering->Button(0)->click();
    EXPECT_EQ(form1->SavedBrightness, kBrightnessNormal);

    dithering->Button(1)->click();
    EXPECT_EQ(brightness->ItemIndex(), kBrightnessNormal);
    EXPECT_TRUE(brightness->isEnabled());
    EXPECT_EQ(brightness->toolTip(), "R = G = B = 1");

    // "Reduced" chosen by the user is kept too.
    brightness->Button(0)->click();
    EXPECT_EQ(brightness->toolTip(), reducedHint);
    // Selected from code this time instead of by a click: the coupling has to work both ways.
    dithering->SetItemIndex(kDitherStevensonArce);
    dithering->SetItemIndex(kDitherNone);
    EXPECT_EQ(brightness->ItemIndex(), kBrightnessReduced);
    EXPECT_TRUE(brightness->isEnabled());
}

TEST_F(MainWindowTest, ContextMenusOpenOnlyOnceSwitchedOn) {
    PictureBox* pane = form1->Image2;
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                            pane->mapToGlobal(QPoint(10, 10)));
    // Sent straight to the picture and handled before the call returns, so the menu's visibility
    // can be checked at once.
    QApplication::sendEvent(pane, &click);
    EXPECT_FALSE(form1->PopupMenu1->isVisible());
    form1->PopupMenu1->SetAutoPopup(true);
    QApplication::sendEvent(pane, &click);
    EXPECT_TRUE(form1->PopupMenu1->isVisible());
    // Closed by hand, so that the open popup is out of the way of the next click.
    form1->PopupMenu1->hide();
    // Each picture has its own switch: the first menu being on does not open the second.
    QApplication::sendEvent(form1->Image3, &click);
    EXPECT_FALSE(form1->PopupMenu2->isVisible());
    EXPECT_EQ(form1->PopupMenu2->actions().value(0)->text(), "Copy bmp to clipboard");
}

TEST_F(MainWindowTest, CopyPutsThePaneOnTheClipboard) {
    // Red, green and blue differ in both colours, so swapped channels would show. The single odd
    // pixel at (5, 7) shows a flipped picture or mixed-up coordinates.
    Picture work(320, 200, 0x00123456u);
    work.At(5, 7) = 0x00ABCDEFu;
    form1->Image2->SetBitmap(work);
    form1->Copybmptoclipboard1->trigger();
    QImage copied = QGuiApplication::clipboard()->image();
    // The size is asserted first, because the pixels read below have to lie inside the image.
    ASSERT_EQ(copied.size(), QSize(320, 200));
    EXPECT_EQ(copied.pixel(0, 0) & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(copied.pixel(5, 7) & 0xFFFFFFu, 0xABCDEFu);

    // Another colour than before, so that a picture left on the clipboard by the first copy cannot
    // pass for this one.
    form1->Image3->SetBitmap(Picture(320, 200, 0x00FF0000u));
    form1->MenuItem1->trigger();
    copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.pixel(100, 100) & 0xFFFFFFu, 0xFF0000u);
}

// The ranges follow one another: 1000 bytes of colour RAM from $3C00 end at $3FE7, right before
// the three colour registers. The charset's 256 * 8 = 2048 bytes run from $4000 to $47FF, and the
// screen's 1000 bytes from $4800 to $4BE7.
TEST_F(MainWindowTest, AboutBoxShowsTheFormatSummary) {
    const QString expected = "Load address : $3C00\n\n"
                             "$D021 : $3FE8\n"
                             "$D022 : $3FE9\n"
                             "$D023 : $3FEA\n\n"
                             "Color RAM : $3C00 - $3FE7\n\n"
                             "Charset : $4000 - $47FF\n\n"
                             "Video RAM : $4800 - $4BE7";
    TAboutBox* about = windows->AboutBox;
    EXPECT_EQ(about->Label1->text(), expected);
    // Seven lines of text and four blank ones between the groups.
    EXPECT_EQ(about->Label1->text().split('\n').size(), 11);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->size(), QSize(240, 303));
    EXPECT_EQ(about->ProductName->text(), "MOSAIKON");
    EXPECT_EQ(about->Version->text(), "Version: 1.0");
    EXPECT_TRUE(about->OKButton->isDefault());
    // Two rounds, because the box is made once and has to open again after it was closed.
    for (int round = 0; round < 2; ++round) {
        // Arranged before the button is clicked, because the click runs the box and the test can
        // go on only after OK has closed it.
        const auto ran = WhenShown(about, [&] {
            EXPECT_EQ(about->Label1->text(), expected);
            about->OKButton->click();
        });
        form1->SpeedButton1->click();
        EXPECT_TRUE(*ran);
        EXPECT_FALSE(about->isVisible());
    }
}

// The exception is thrown from a timer, so it leaves a handler called by the event loop and not
// the test's own code. Its text becomes the message and the program's name the caption.
TEST_F(MainWindowTest, EscapingExceptionIsShownAndTheLoopGoesOn) {
    QTimer::singleShot(0, form1, [] { throw std::runtime_error("broken handler"); });
    QCoreApplication::processEvents();
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].text, "broken handler");
    EXPECT_EQ(messages->shown[0].caption, "MOSAIKON");
    // A second timer shows that events are still delivered after the exception. It fires inside
    // processEvents, while the variable it refers to still exists.
    bool later = false;
    QTimer::singleShot(0, form1, [&] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
}

} // namespace
} // namespace mosaikon::testing
