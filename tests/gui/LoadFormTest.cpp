// The load dialog on real and made-up picture files: the two modes, the aspect ratio, the
// offsets by edits, arrows and dragging, and a file that will not load.
#include "GuiTestSupport.h"

#include "load/InputPicture.h"
#include "load/LoadForm.h"
#include "palette/PicturePane.h"
#include "widgets/RadioGroup.h"
#include "widgets/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace mosaikon::testing {
namespace {

// Loads photographs and pictures made on the spot into the load dialog, works its controls and
// compares the rendered pane with expected pixels. A test writes a PNG with MakePng or takes a
// photograph, hands the path to Load, which goes past the file dialog, then changes mode and
// offsets and reads the result back through Pane. Plain red pictures show which area is covered,
// position-coded ones which source pixel landed where. The dialog and the recorded messages last
// for a whole test, so a second load starts from what the first one left.
const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);
constexpr std::uint32_t kRed = 0xFF0000u;   // scan-line pixel of pure red
constexpr std::uint32_t kBlack = 0x000000u; // the kit's background and the frame pen

// A colour that tells where in the source picture a pixel came from.
QRgb Position(int x, int y) {
    // Red and green hold the low bytes of x and y, blue the rest: x / 256 in its upper four bits,
    // y / 256 in its lower four. Pixel (681, 601) gives red 169, green 89 and blue 0x22. The
    // colours are unique while both coordinates stay below 4096.
    return qRgb(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8));
}
// Drops the alpha byte that qRgb sets to 0xFF, so that the value compares equal to what Pane
// returns.
std::uint32_t PositionPixel(int x, int y) {
    return Position(x, y) & 0xFFFFFFu;
}

class LoadFormTest : public WindowsTest {
protected:
    // The base class goes first, because it provides the windows that Form2 is taken from.
    void SetUp() override {
        WindowsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Taking Form2 makes the dialog, which does not exist before its first use.
        form2 = windows->Form2;
    }
    // A PNG file of one colour, or (positions) one whose pixels encode their position.
    QString MakePng(int w, int h, bool positions = false) {
        QImage image(w, h, QImage::Format_RGB32);
        if (positions) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(x, y, Position(x, y));
        } else {
            image.fill(qRgb(255, 0, 0));
        }
        // The last digit before the extension is the positions flag: 1000 x 800 with positions
        // becomes 1000x8001.png, the red one 1000x8000.png. The same arguments write the same file
        // again.
        const QString path =
            dir.filePath(QStringLiteral("%1x%2%3.png").arg(w).arg(h).arg(positions));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The file name and format have to be set before LoadPicture, which takes no arguments. The
    // index counts the open dialog's file types from zero, one less than the dialog itself does.
    void Load(const QString& path, int formatIndex = 3) {
        form2->PictureFileName = path;
        form2->FormatIndex = formatIndex;
        form2->LoadPicture();
    }
    std::uint32_t Pane(int x, int y) const { return form2->Image1->Bitmap().At(x, y) & 0xFFFFFFu; }
    // Compares all 64000 pixels of the pane, so red outside the rectangle fails as well as red
    // missing inside it.
    void ExpectRedExactlyIn(const QRect& covered) const {
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // The counter goes up only on a mismatch, and the first four are printed in full;
                // a picture in the wrong place would otherwise print thousands of lines. The total
                // is checked after the loops.
                if (Pane(x, y) != (covered.contains(x, y) ? kRed : kBlack) && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Pane(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
    // Sends a lone move with the given buttons held, without a press or a release. The event goes
    // straight to the pane and is handled before the call returns, so offsets can be checked on
    // the next line and the real pointer plays no part.
    void Drag(Qt::MouseButtons buttons, int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y),
                         form2->Image1->mapToGlobal(QPointF(x, y)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(form2->Image1, &move);
    }

    // Removed together with the fixture, so the pictures of one test are gone before the next.
    QTemporaryDir dir;
    TForm2* form2 = nullptr;
};

TEST_F(LoadFormTest, DialogStartsAsDocumented) {
    EXPECT_EQ(form2->windowTitle(), "Load input picture:");
    EXPECT_EQ(form2->size(), QSize(337, 332));
    EXPECT_EQ(form2->Image1->geometry(), QRect(8, 8, 320, 200));
    EXPECT_EQ(form2->Image1->Bitmap(), Picture(320, 200, 0xFFFFFFu));
    EXPECT_EQ(form2->RadioGroup5->ItemIndex(), kSizeFit);
    EXPECT_FALSE(form2->CheckBox1->isChecked());
    EXPECT_EQ(form2->Image1->cursor().shape(), Qt::PointingHandCursor);
    // The offsets belong to the original size; the dialog starts in the fitted mode, where they
    // are switched off.
    for (QWidget* w : std::initializer_list<QWidget*>{form2->Edit1, form2->Edit2, form2->UpDown1,
                                                      form2->UpDown2})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(form2->Edit1->text(), "0");
    EXPECT_EQ(form2->Label3->text(), "Width:");
    EXPECT_EQ(form2->Label4->text(), "Height:");
    EXPECT_EQ(form2->FormatIndex, 0);
}

// A picture wider than 1.6 to 1 fills the width, a narrower one the height. 1920 x 1080 becomes
// 320 * 1080 / 1920 = 180 rows, and 1024 x 768 becomes 200 * 1024 / 768 = 266 columns, rounded
// down. The spare rows or columns need not split evenly: 800 x 300 leaves 39 above and 41 below.
TEST_F(LoadFormTest, KeepAspectRatioGeometry) {
    struct Case {
        int w, h;
        bool keep;
        QRect covered;
    };
    const Case cases[] = {
        {640, 400, true, {0, 0, 320, 200}},   // ratio exactly 1.6
        {1920, 1080, true, {0, 9, 320, 180}}, // 9 rows above, 11 below
        {800, 300, true, {0, 39, 320, 120}},   {300, 400, true, {85, 0, 150, 200}},
        {1024, 768, true, {26, 0, 266, 200}}, // 26 columns left, 28 right
        {1920, 1080, false, {0, 0, 320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " keep " << c.keep);
        // Set before the load, which draws with the box as it finds it.
        form2->CheckBox1->setChecked(c.keep);
        Load(MakePng(c.w, c.h));
        ExpectRedExactlyIn(c.covered);
        EXPECT_EQ(form2->Label3->text(), QStringLiteral("Width: %1").arg(c.w));
        EXPECT_EQ(form2->Label4->text(), QStringLiteral("Height: %1").arg(c.h));
    }
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(LoadFormTest, PhotographsFitWithTheirAspectRatio) {
    struct Case {
        const char* name;
        int formatIndex; // of the open dialog's filter, minus one
        int width, height;
        int left, right; // picture columns left..right-1 when the aspect ratio is kept
    };
    const Case cases[] = {
        {"coffee.png", 3, 600, 400, 10, 310},
        {"chelsea.png", 3, 451, 300, 9, 309},
        {"astronaut.png", 3, 512, 512, 60, 260},
        {"rocket.jpg", 0, 640, 427, 10, 309}, // the BMP attempt fails, detection finds JPEG
    };
    form2->CheckBox1->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = kPhotos + "/" + c.name;
        Load(path, c.formatIndex);
        EXPECT_EQ(form2->Label3->text(), QStringLiteral("Width: %1").arg(c.width));
        EXPECT_EQ(form2->Label4->text(), QStringLiteral("Height: %1").arg(c.height));
        KitImage kit;
        // Loaded without a format hint, whatever file type the case passed to the dialog. For
        // rocket.jpg this shows that a wrong file type still ends in the same picture.
        ASSERT_TRUE(kit.Load(path.toStdString(), kFormatNone));
        Picture expected;
        DrawPicture(kit, expected, kSizeFit, true, 0, 0);
        // The expected pane comes from the same DrawPicture, so this checks what the dialog passes
        // to it. The columns in the table are the independent check of the geometry.
        EXPECT_EQ(form2->Image1->Bitmap(), expected);
        // The bands beside the picture show the background colour, with the frame's black
        // pen in column 0 and row 0.
        const std::uint32_t background = SwapRedBlue(kit.BackgroundColor()) & 0xFFFFFFu;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (x < c.left || x >= c.right) {
                    // An assertion, so that a wrong background stops at its first pixel instead of
                    // reporting whole bands.
                    ASSERT_EQ(Pane(x, y), x == 0 || y == 0 ? kBlack : background) << x << "," << y;
                }
            }
        }
    }
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(LoadFormTest, OriginalShowsAMovableWindow) {
    Load(MakePng(1000, 800, true));
    EXPECT_EQ(form2->RadioGroup5->ItemIndex(), kSizeFit);
    // The largest offset is the picture's size less the pane's: 1000 - 320 = 680 and 800 - 200 =
    // 600.
    EXPECT_EQ(form2->UpDown1->Maximum(), 680);
    EXPECT_EQ(form2->UpDown2->Maximum(), 600);
    form2->RadioGroup5->Button(0)->click();
    EXPECT_FALSE(form2->CheckBox1->isEnabled());
    EXPECT_TRUE(form2->Edit1->isEnabled() && form2->UpDown2->isEnabled());
    EXPECT_EQ(Pane(5, 5), PositionPixel(5, 5));

    // Offsets by the edits: Enter, and leaving the edit.
    form2->Edit1->setText("680");
    QTest::keyClick(form2->Edit1, Qt::Key_Return);
    form2->Edit2->setText("600");
    // Sent by hand, so the test does not depend on which widget really has the focus. The same
    // event serves again below for the text that is no number.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(form2->Edit2, &leave);
    EXPECT_EQ(form2->UpDown1->Position(), 680);
    EXPECT_EQ(form2->UpDown2->Position(), 600);
    EXPECT_EQ(Pane(1, 1), PositionPixel(681, 601));
    // 319 + 680 = 999 and 199 + 600 = 799, the last pixel of the source: at the largest offsets
    // the picture still fills the pane.
    EXPECT_EQ(Pane(319, 199), PositionPixel(999, 799)) << "the bottom-right corner";

    // A number beyond the bound is held at it, and the edit is rewritten to show the offset in
    // force.
    form2->Edit1->setText("5000");
    QTest::keyClick(form2->Edit1, Qt::Key_Enter);
    EXPECT_EQ(form2->UpDown1->Position(), 680);
    EXPECT_EQ(form2->Edit1->text(), "680");

    // Text that is no number leaves the offset alone and gives way to the last valid one, without
    // a message.
    form2->Edit2->setText("abc");
    QApplication::sendEvent(form2->Edit2, &leave);
    EXPECT_EQ(form2->Edit2->text(), "600");
    EXPECT_EQ(form2->UpDown2->Position(), 600);

    // Other keys do nothing yet.
    form2->Edit1->setText("7");
    QTest::keyClick(form2->Edit1, Qt::Key_Right);
    EXPECT_EQ(form2->UpDown1->Position(), 680);

    // The arrows.
    form2->UpDown1->DownButton()->click();
    EXPECT_EQ(form2->UpDown1->Position(), 679);
    EXPECT_EQ(form2->Edit1->text(), "679");
    EXPECT_EQ(Pane(1, 1), PositionPixel(680, 601));
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(LoadFormTest, DraggingFollowsTheMouseFromTheLastPositionSeen) {
    Load(MakePng(1000, 800, true));
    form2->RadioGroup5->SetItemIndex(kSizeOriginal);
    form2->UpDown1->SetPosition(100);
    form2->UpDown2->SetPosition(100);
    Drag(Qt::NoButton, 50, 60); // a move without a button only remembers the position
    EXPECT_EQ(form2->UpDown1->Position(), 100);
    // The offset grows by the last position less the new one, so the picture follows the mouse:
    // 100 + (50 - 40) = 110 across and 100 + (60 - 70) = 90 down.
    Drag(Qt::LeftButton, 40, 70);
    EXPECT_EQ(form2->UpDown1->Position(), 110);
    EXPECT_EQ(form2->UpDown2->Position(), 90);
    EXPECT_EQ(form2->Edit1->text(), "110");
    EXPECT_EQ(Pane(1, 1), PositionPixel(111, 91));
    // From (40, 70) this would give 110 - 260 = -150 and 90 - 120 = -30.
    Drag(Qt::LeftButton, 300, 190); // far beyond the top-left: held at 0
    EXPECT_EQ(form2->UpDown1->Position(), 0);
    EXPECT_EQ(form2->UpDown2->Position(), 0);
    // With the left button this move would raise the offset by 300, so staying at 0 shows that the
    // right one does not drag.
    Drag(Qt::RightButton, 0, 0);
    EXPECT_EQ(form2->UpDown1->Position(), 0);

    // In "200 * 320" dragging moves nothing.
    form2->RadioGroup5->SetItemIndex(kSizeFit);
    Drag(Qt::LeftButton, 100, 100);
    EXPECT_EQ(form2->UpDown1->Position(), 0);
}

TEST_F(LoadFormTest, PicturesNoBiggerThanThePane) {
    Load(MakePng(320, 200, true));
    form2->RadioGroup5->SetItemIndex(kSizeOriginal);
    EXPECT_EQ(form2->UpDown1->Maximum(), 0);
    EXPECT_EQ(form2->UpDown2->Maximum(), 0);
    Drag(Qt::NoButton, 100, 100);
    // A drag of 50 to the left and up would raise both offsets to 50, but the bounds of 0 hold
    // them.
    Drag(Qt::LeftButton, 50, 50);
    EXPECT_EQ(form2->UpDown1->Position(), 0);
    EXPECT_EQ(Pane(10, 10), PositionPixel(10, 10));

    // 200 x 100: the bounds are negative; at (0, 0) the picture covers the top-left corner.
    Load(MakePng(200, 100));
    // The bound is not cut off at zero: 200 - 320 = -120 and 100 - 200 = -100.
    EXPECT_EQ(form2->UpDown1->Maximum(), -120);
    EXPECT_EQ(form2->UpDown2->Maximum(), -100);
    form2->RadioGroup5->SetItemIndex(kSizeOriginal);
    ExpectRedExactlyIn({0, 0, 200, 100});
    // The typed -500 is held at -120. A negative offset moves the picture to the right, so its
    // first column lands in pane column 120 and its last in 319.
    form2->Edit1->setText("-500");
    QTest::keyClick(form2->Edit1, Qt::Key_Return);
    EXPECT_EQ(form2->UpDown1->Position(), -120);
    ExpectRedExactlyIn({120, 0, 200, 100});
}

TEST_F(LoadFormTest, EachLoadResetsModeAndOffsetsButNotTheCheckBox) {
    Load(MakePng(1000, 800, true));
    form2->RadioGroup5->SetItemIndex(kSizeOriginal);
    form2->UpDown1->SetPosition(300);
    // The box is disabled in the original size, but setting it from code still works, and the next
    // load has to keep it.
    form2->CheckBox1->setChecked(true);
    Load(kPhotos + "/coffee.png");
    EXPECT_EQ(form2->RadioGroup5->ItemIndex(), kSizeFit);
    EXPECT_EQ(form2->UpDown1->Position(), 0);
    EXPECT_EQ(form2->Edit1->text(), "0");
    // The bounds follow the new picture: 600 - 320 = 280, less than the offset of 300 set before.
    EXPECT_EQ(form2->UpDown1->Maximum(), 280);
    EXPECT_TRUE(form2->CheckBox1->isChecked());
    EXPECT_TRUE(form2->CheckBox1->isEnabled());
    EXPECT_FALSE(form2->Edit1->isEnabled());
}

TEST_F(LoadFormTest, FailedLoadReportsAndKeepsEverything) {
    Load(kPhotos + "/coffee.png");
    // A copy, so that later drawing in the dialog cannot change what the pane is compared with.
    const Picture pane = form2->Image1->Bitmap();
    const QString missing = dir.filePath("missing.png");
    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BM this is not a bitmap");
    // Closed before the load, so that the bytes are in the file when the dialog reads it.
    junk.close();
    for (const QString& path : {missing, junk.fileName(), QString()}) {
        // Emptied for every path, so that exactly one message has to come from each failure.
        messages->shown.clear();
        Load(path, 0);
        ASSERT_EQ(messages->shown.size(), 1u) << path.toStdString();
        EXPECT_EQ(messages->shown[0].text, "Can't load selected picture!");
        EXPECT_EQ(messages->shown[0].caption, "Load error:");
        EXPECT_EQ(form2->Image1->Bitmap(), pane);
        EXPECT_EQ(form2->Label3->text(), "Width: 600");
        EXPECT_EQ(form2->SourceImage->Width(), 600);
    }

    // The dialog still opens, and Done hands over the previous rendering.
    files->Choose(missing, 1);
    // Arranged before the click on the main window's button, because that click runs the dialog;
    // the assertion after it makes sure that Done was really clicked.
    const auto ran = WhenShown(form2, [this] { form2->Button2->click(); });
    form1->Button1->click();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(form1->Image1->Bitmap(), pane);
}

} // namespace
} // namespace mosaikon::testing
