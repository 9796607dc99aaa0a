// What a desktop user expects of the windows: settings that survive a restart (and a broken
// settings file that is ignored), file dialogs that open in the folder last used and propose
// the picture's name, the view window beside the main window, Escape in the palette dialog,
// and a huge picture's memory given back when the load dialog closes.
#include "GuiTestSupport.h"

#include "app/ExportCommands.h"
#include "app/ViewWindow.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "tests/support/NoPermissionOverride.h"
#include "widgets/Settings.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

namespace mosaikon::testing {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

class ComfortsTest : public WindowsTest {
protected:
    // Done in the load dialog for the picture.
    void Load(const QString& file) {
        files->Choose(file, 4);
        TForm2* dialog = windows->Form2;
        const auto ran = WhenShown(dialog, [dialog] { dialog->Button2->click(); });
        QTest::mouseClick(form1->Button1, Qt::LeftButton);
        ASSERT_TRUE(*ran);
    }
    // The program closed and started again with the same settings.
    void Restart() {
        windows.reset();
        windows = std::make_unique<AppWindows>();
        form1 = windows->Form1;
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form1));
    }
    QTemporaryDir dir;
};

TEST_F(ComfortsTest, SettingsSurviveARestart) {
    ASSERT_TRUE(dir.isValid());
    Load(kPhotos + "/coffee.png");
    files->Choose(dir.filePath("logo.prg"));
    form1->Button2->click();
    form1->Button3->click();
    form1->Button6->click();
    form1->Button4->click();
    ASSERT_TRUE(QFile::exists(dir.filePath("logo.prg")));
    ViewWindow* view = OpenedViewWindow(*form1);
    QTest::mouseDClick(form1->Image3, Qt::LeftButton, {}, QPoint(10, 10));
    view->ZoomBox->setCurrentIndex(ViewWindow::kFitIndex);
    view->PalBox->setChecked(true);
    view->GridBox->setChecked(true);
    view->ShowBox->setCurrentIndex(ViewWindow::kSideBySide);

    Restart();
    EXPECT_EQ(LastFolder("prg"), QDir(dir.path()).absolutePath());
    EXPECT_EQ(LastFolder("picture"), QDir(kPhotos).absolutePath());
    view = OpenedViewWindow(*form1);
    EXPECT_EQ(view->ZoomBox->currentIndex(), ViewWindow::kFitIndex);
    EXPECT_TRUE(view->PalBox->isChecked());
    EXPECT_TRUE(view->GridBox->isChecked());
    EXPECT_EQ(view->ShowBox->currentIndex(), ViewWindow::kSideBySide);
    // The next save dialog opens where the last program file went.
    files->asked.clear();
    files->Cancel();
    form1->Button1->click();
    ASSERT_EQ(files->asked.size(), 1u);
    EXPECT_EQ(QDir(files->asked[0].directory).absolutePath(), QDir(kPhotos).absolutePath());
}

TEST_F(ComfortsTest, BrokenUnreadableOrMissingSettingsAreIgnored) {
    const QString file = AppSettings().fileName();
    // The file the README names.
    EXPECT_TRUE(file.endsWith(QStringLiteral("/mosaikon/mosaikon.ini"))) << file.toStdString();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QByteArray broken[] = {
        QByteArray("\xff\x01[[[folders\n=\n\x89PNG garbage\n[view]\nzoom=-7\nzoom=99\n"
                   "pal=maybe\n[windows]\nmain=1,2,three\nview=-5000,-5000,10,10\n"),
        QByteArray("[view]\nshow=banana\ngrid=1e9\n[folders]\nprg=/no/such/folder\n"),
    };
    for (const QByteArray& bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        AppSettings().sync(); // reads the file again
        Restart();
        ViewWindow* view = OpenedViewWindow(*form1);
        EXPECT_EQ(view->ZoomBox->currentIndex(), 1);
        EXPECT_FALSE(view->PalBox->isChecked());
        EXPECT_FALSE(view->GridBox->isChecked());
        EXPECT_EQ(LastFolder("prg"), QString());
        const QRect screen = form1->screen()->availableGeometry();
        EXPECT_TRUE(screen.intersects(form1->frameGeometry()));
    }
    // A settings file the program may not read, and none at all.
    ASSERT_TRUE(QFile::setPermissions(file, {}));
    {
        const NoPermissionOverride asAUser;
        AppSettings().sync();
        Restart();
        EXPECT_EQ(LastFolder("prg"), QString());
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::remove(file));
    AppSettings().sync();
    Restart();
    EXPECT_EQ(OpenedViewWindow(*form1)->ZoomBox->currentIndex(), 1);
}

// Qt's own save dialog, answered as a user answers it: it opens in the folder and shows the
// name, and Enter saves under that name.
TEST_F(ComfortsTest, SaveDialogsOpenInTheLastFolderAndProposeThePicturesName) {
    ASSERT_TRUE(dir.isValid());
    Load(kPhotos + "/coffee.png");
    form1->Button2->click();
    form1->Button3->click();
    form1->Button6->click();
    InstallFileDialogs(nullptr); // Qt's own dialogs from here on
    SetLastFolder("prg", dir.path());

    struct Seen {
        QString folder;
        QString name;
    };
    // Looks at the dialog when it is up, then presses Enter or Escape in its name field.
    const auto answer = [](Seen& seen, bool save) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &seen, save] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->deleteLater();
            timer->stop();
            seen.folder = dialog->directory().absolutePath();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            seen.name = name->text();
            QTest::keyClick(name, save ? Qt::Key_Return : Qt::Key_Escape);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        timer->start(10);
    };
    Seen prg;
    answer(prg, true);
    form1->Button4->click(); // Save PRG
    EXPECT_EQ(prg.folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(prg.name, "coffee.prg");
    EXPECT_EQ(QFileInfo(dir.filePath("coffee.prg")).size(), 4074);

    // No folder kept for bitmaps yet: the folder last saved to, not the picture's. Escape
    // cancels.
    Seen bmp;
    answer(bmp, false);
    form1->Button5->click();
    EXPECT_EQ(bmp.folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(bmp.name, "coffee.bmp");
    EXPECT_FALSE(QFile::exists(dir.filePath("coffee.bmp")));

    // The runnable program is named for what it does, in the program files' folder.
    Seen show;
    answer(show, true);
    form1->Exports->SaveRunnablePrgClick();
    EXPECT_EQ(show.folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(show.name, "coffee-show.prg");
    EXPECT_TRUE(QFile::exists(dir.filePath("coffee-show.prg")));
}

TEST_F(ComfortsTest, EscapeClosesThePaletteDialogAsCancelDoes) {
    TForm3* dialog = windows->Form3;
    const auto ran = WhenShown(dialog, [dialog] {
        dialog->Button5->click(); // PEPTO
        dialog->StringGrid1->EditCell(1, 2);
        ASSERT_NE(dialog->StringGrid1->Editor(), nullptr);
        QTest::keyClick(dialog->StringGrid1->Editor(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    form1->Button7->click();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(form1->WorkPalette, VicePreset());
    EXPECT_EQ(dialog->EditPalette, VicePreset()) << "the preset choice is dropped";
}

// The memory of a picture of 5000 x 4000 pixels (80 MB decoded) goes back when the dialog
// closes, by Cancel or by Done; the pane keeps its drawing, which Done hands over.
TEST_F(ComfortsTest, AClosedLoadDialogGivesAHugePicturesMemoryBack) {
    ASSERT_TRUE(dir.isValid());
    // An 8-bit run-length bitmap of 5000 x 4000: a few hundred kilobytes on disk.
    constexpr int kWidth = 5000, kHeight = 4000;
    QByteArray rows;
    for (int y = 0; y < kHeight; ++y) {
        for (int left = kWidth; left > 0; left -= 250) {
            rows += char(std::min(left, 250));
            rows += char(y * 256 / kHeight);
        }
        rows += QByteArray("\0\0", 2); // end of line
    }
    rows += QByteArray("\0\1", 2); // end of picture
    QByteArray bmp(54 + 1024, '\0');
    const auto put = [&bmp](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, 54 + 1024);
    put(14, 40);
    put(18, kWidth);
    put(22, kHeight);
    put(26, 1 | (8 << 16)); // one plane, 8 bits
    put(30, 1);             // RLE8
    for (int i = 0; i < 256; ++i)
        put(54 + 4 * i, static_cast<std::uint32_t>(i * 0x010101));
    bmp += rows;
    const QString file = WriteFileIn(dir, "huge.bmp", bmp);

    TForm2* dialog = windows->Form2;
    for (QPushButton* button : {dialog->Button1, dialog->Button2}) {
        SCOPED_TRACE(button->text().toStdString());
        files->Choose(file, 4);
        Picture shown;
        const auto ran = WhenShown(dialog, [&] {
            ASSERT_TRUE(dialog->SourceImage->IsValid());
            EXPECT_EQ(dialog->SourceImage->Width(), kWidth);
            shown = dialog->Image1->Bitmap();
            button->click();
        });
        form1->Button1->click();
        ASSERT_TRUE(*ran);
        EXPECT_FALSE(dialog->SourceImage->IsValid());
        EXPECT_EQ(dialog->SourceImage->Image().pixels.capacity(), 0u);
        EXPECT_EQ(dialog->Image1->Bitmap(), shown);
    }
    EXPECT_EQ(form1->Image1->Bitmap(), dialog->Image1->Bitmap()) << "Done handed the pane over";
}

// On a screen with room for both (the X server of gui_tests_x11), the view window opens
// beside the main window: right of it, else left, else the main window moves aside.
TEST_F(ComfortsTest, ViewWindowOpensBesideTheMainWindow) {
    const QRect screen = form1->screen()->availableGeometry();
    if (screen.width() < 1200)
        GTEST_SKIP() << "a screen of " << screen.width() << " x " << screen.height()
                     << " has no room for both windows side by side";
    ViewWindow* view = OpenedViewWindow(*form1);
    const struct {
        const char* name;
        QPoint main;
        bool mainMoves;
    } cases[] = {
        {"left edge", QPoint(screen.left(), screen.top() + 20), false},
        {"right edge", QPoint(screen.right() - form1->frameGeometry().width() - 8, screen.top()),
         false},
        {"centre", screen.center() - QPoint(form1->frameGeometry().width() / 2, 200),
         screen.width() < 2 * 400 + form1->frameGeometry().width() + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        view = OpenedViewWindow(*form1);
        form1->move(c.main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form1->pos() == c.main; }));
        QTest::mouseDClick(form1->Image1, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        QTest::qWait(100); // the window manager's frame
        const QRect main = form1->frameGeometry();
        const QRect shown = view->frameGeometry();
        EXPECT_FALSE(main.intersects(shown)) << "over the main window";
        EXPECT_TRUE(screen.contains(shown)) << "off the screen";
        EXPECT_TRUE(screen.contains(main)) << "off the screen";
        EXPECT_EQ(form1->pos() != c.main, c.mainMoves);
        EXPECT_GE(view->width(), 400 - 16);
        view->close();
        ForgetSettings(); // each case without the place the last one kept
    }
}

} // namespace
} // namespace mosaikon::testing
