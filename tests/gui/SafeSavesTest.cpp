// The windows' saves as a user meets them in Qt's own file dialog and message boxes: the name
// proposed is never the picture being converted, a save over the picture is refused with a
// box and the dialog comes again, the typed extension picks the kind of file, the dialogs
// open where the user last saved or loaded, and a finished save is told in the status bar.
#include "GuiTestSupport.h"
#include "RealBoxes.h"
#include "RealDialogs.h"

#include "app/ExportCommands.h"
#include "app/LogoCommands.h"
#include "app/StartRequest.h"
#include "app/studio/StudioWindow.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"
#include "load/LoadForm.h"
#include "load/PngFile.h"
#include "palette/PaletteForm.h"
#include "palette/PicturePane.h"
#include "widgets/StatusBar.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include <sys/stat.h>

namespace mosaikon {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

// What a file dialog showed when it came up.
struct Seen {
    QString title;
    QString folder;
    QString name;
};

// Notes the next file dialog's folder and proposed name, then presses Return (save under the
// proposed name) or Escape in its name field.
std::shared_ptr<bool> PressInNextDialog(QObject& watchers, Seen& seen, Qt::Key key) {
    return OnNextModal<QFileDialog>(watchers, [&seen, key](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        seen = {dialog->windowTitle(), dialog->directory().absolutePath(), name->text()};
        QTest::keyClick(name, key);
    });
}

// Says Yes on Qt's "already exists" box.
std::shared_ptr<bool> ReplaceWhenAsked(QObject& watchers) {
    return OnNextModal<QMessageBox>(
        watchers,
        [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); },
        [](QMessageBox* box) { return box->text().contains("already exists"); });
}

// The save error box: notes "caption / text", the reason and the icon, and closes it with
// Return.
struct Refusal {
    QString line;
    QString reason;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
std::shared_ptr<bool> ExpectRefusal(QObject& watchers, Refusal& refusal) {
    return OnNextModal<QMessageBox>(
        watchers,
        [&refusal](QMessageBox* box) {
            refusal.line = box->windowTitle() + " / " + box->text();
            refusal.reason = box->informativeText();
            refusal.icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        },
        [](QMessageBox* box) { return box->windowTitle() == "Save error:"; });
}

// Types the name into the next file dialog and clicks Save once, after a click on the file
// `marked` in the list when there is one; notes whether the dialog stayed open and the name it
// shows then, and closes it with Escape.
struct Stayed {
    bool open = false;
    QString name;
};
std::shared_ptr<bool> TypeOnce(QObject& watchers, const QString& folder, const QString& typed,
                               Stayed& stayed, const QString& marked = QString()) {
    return OnNextModal<QFileDialog>(watchers, [=, &stayed](QFileDialog* dialog) {
        Asked asked;
        ChooseTypeAndFolder(dialog, folder, 1, asked);
        if (!marked.isEmpty()) {
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_TRUE(list != nullptr && model != nullptr);
            const auto place = [&] {
                return list->visualRect(model->index(QDir(folder).filePath(marked)));
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return place().isValid(); }, 5000));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place().center());
        }
        TypeNameAndSave(dialog, typed);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        stayed = {dialog->isVisible(), name->text()};
        if (dialog->isVisible())
            QTest::keyClick(name, Qt::Key_Escape);
    });
}

QStringList FilesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
}

class SafeSavesTest : public RealDialogsTest {
protected:
    void TearDown() override {
        delete studio.data();
        RealDialogsTest::TearDown();
    }

    // A copy of the photograph in the scratch folder, in the format the name asks for.
    QString Picture(const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QImage(kPhotos + "/coffee.png").save(path));
        return path;
    }

    // Load (the dialog confirmed with Done), Process, Convert and, if needed, Reduce.
    void Convert(const QString& picture) {
        TForm2* load = windows->Form2;
        const auto done = testing::WhenShown(load, [load] { load->Button2->click(); });
        form1->LoadPictureFile(picture, 4);
        ASSERT_TRUE(*done);
        form1->Button2->click();
        form1->Button3->click();
        if (form1->Button6->isEnabled())
            form1->Button6->click();
        ASSERT_TRUE(form1->Button4->isEnabled());
    }

    // A studio on the picture.
    void OpenStudio(const QString& picture) {
        const StartRequest request = ParseStartRequest({"--studio", picture.toStdString()});
        ASSERT_EQ(request.kind, StartRequest::Kind::Studio) << request.message;
        bool paletteFailure = true;
        const StudioStart start = StudioStartFor(request, paletteFailure);
        studio = new StudioWindow(form1);
        studio->show();
        ASSERT_TRUE(studio->Begin(start));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !studio->Stale() && !studio->Busy() && studio->Shown(); }, 60000));
    }

    QString SizeLine(const char* name) const {
        return QStringLiteral("Saved %1 (%2 bytes)")
            .arg(QString::fromLatin1(name))
            .arg(QFileInfo(dir.filePath(QString::fromLatin1(name))).size());
    }

    QPointer<StudioWindow> studio;
};

// The studio on logo.png. The picture's own name typed in Save PNG anyway: before Qt's
// dialog asks whether to replace the file, the box says that it is the picture being
// converted, the dialog stays open, and Escape there leaves the folder as it was. Return on
// the name the dialog proposes saves beside the drawing.
TEST_F(SafeSavesTest, TheStudioNeverSavesOverThePicture) {
    const QString picture = Picture("logo.png");
    const QByteArray drawing = ReadAll(picture);
    OpenStudio(picture);
    {
        QObject watchers;
        Stayed stayed;
        Refusal refusal;
        const auto typed = TypeOnce(watchers, dir.path(), "logo.png", stayed);
        const auto replaced = ReplaceWhenAsked(watchers);
        const auto refused = ExpectRefusal(watchers, refusal);
        studio->SavePngAction->trigger();
        ASSERT_TRUE(*typed);
        EXPECT_FALSE(*replaced);
        ASSERT_TRUE(*refused);
        EXPECT_EQ(refusal.line, "Save error: / Can't save over the picture being converted!");
        EXPECT_EQ(refusal.reason, "logo.png is the picture being converted. Choose another name.");
        EXPECT_EQ(refusal.icon, QMessageBox::Critical);
        EXPECT_TRUE(stayed.open);
        EXPECT_EQ(stayed.name, "logo.png");
        EXPECT_EQ(ReadAll(picture), drawing);
        EXPECT_EQ(FilesIn(dir), QStringList({"logo.png"}));
        EXPECT_EQ(studio->statusBar()->currentMessage(), QString());
    }
    QObject watchers;
    Seen seen;
    testing::BoxAnswerer boxes; // none is expected; one would be closed, not wait for ever
    const auto ran = PressInNextDialog(watchers, seen, Qt::Key_Return);
    studio->SavePngAction->trigger();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(boxes.Lines().empty());
    EXPECT_EQ(seen.title, "Save output picture as PNG:");
    EXPECT_EQ(seen.folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(seen.name, "logo-c64.png");
    EXPECT_EQ(ReadAll(picture), drawing);
    EXPECT_EQ(ReadAll(dir.filePath("logo-c64.png")),
              AsBytes(EncodePng(studio->Shown()->output, 1)));
    EXPECT_EQ(studio->statusBar()->currentMessage(), SizeLine("logo-c64.png"));
}

// The main window: the picture reached by its name, a link to it, another kind of file under
// its name or a click on it in the list is refused in every save, the dialog staying open;
// Save BMP for logo.bmp proposes logo-c64.bmp. (The names typed begin differently from the
// files in the folder: the dialog offers no completion.)
TEST_F(SafeSavesTest, TheMainWindowNeverSavesOverThePicture) {
    const QString picture = Picture("logo.bmp");
    ASSERT_TRUE(QFile::link("logo.bmp", dir.filePath("link.bmp")));
    const QByteArray drawing = ReadAll(picture);
    Convert(picture);
    struct Case {
        QPushButton* button;
        const char* typed;
        const char* marked; // clicked in the list first
    };
    for (const Case& c :
         {Case{form1->Button5, "logo.bmp", ""}, Case{form1->Button5, "link.bmp", ""},
          Case{form1->Button4, "logo.bmp", ""}, Case{form1->Button5, "other.bmp", "logo.bmp"}}) {
        SCOPED_TRACE(c.typed);
        QObject watchers;
        Stayed stayed;
        Refusal refusal;
        const auto typed =
            TypeOnce(watchers, dir.path(), c.typed, stayed, QString::fromLatin1(c.marked));
        const auto replaced = ReplaceWhenAsked(watchers);
        const auto refused = ExpectRefusal(watchers, refusal);
        c.button->click();
        ASSERT_TRUE(*typed);
        EXPECT_FALSE(*replaced);
        ASSERT_TRUE(*refused);
        EXPECT_EQ(refusal.line, "Save error: / Can't save over the picture being converted!");
        EXPECT_TRUE(stayed.open);
        EXPECT_EQ(stayed.name, c.typed);
        EXPECT_EQ(ReadAll(picture), drawing);
    }
    EXPECT_EQ(FilesIn(dir), QStringList({"link.bmp", "logo.bmp"}));

    QObject watchers;
    Seen seen;
    testing::BoxAnswerer boxes;
    const auto ran = PressInNextDialog(watchers, seen, Qt::Key_Return);
    form1->Button5->click(); // Save BMP
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(boxes.Lines().empty());
    EXPECT_EQ(seen.name, "logo-c64.bmp");
    EXPECT_EQ(QFileInfo(dir.filePath("logo-c64.bmp")).size(), 54 + 320 * 200 * 4);
    EXPECT_EQ(ReadAll(picture), drawing);
}

// A typed extension of one of the dialog's file types picks that type whatever the filter;
// the filter's extension goes only onto a name without one, and the dialog asks before
// replacing the file that gets it.
TEST_F(SafeSavesTest, TheTypedExtensionNotTheFilterPicksTheKindOfFile) {
    Convert(Picture("logo.png"));
    const C64CharImage& image = *form1->CharImage;
    ASSERT_TRUE(QFile(dir.filePath("old.d64")).open(QIODevice::WriteOnly));
    ExportCommands* exports = form1->Exports;
    const auto assembler = [exports] { exports->ExportForAssemblerClick(); };
    const auto runnable = [exports] { exports->SaveRunnablePrgClick(); };
    const auto png = [exports] { exports->SavePngPictureClick(); };
    struct Case {
        std::function<void()> command;
        const char* typed;
        int filter;
        const char* written;
        bool replaces;
        QByteArray bytes;
    };
    // The names begin differently from each other and from the files in the folder: Qt's
    // dialog marks a file whose name begins as typed, which a Save in the middle of typing
    // would take.
    const Case cases[] = {
        {assembler, "charpad.ctm", 1, "charpad.ctm", false, AsBytes(CharPadProjectBytes(image))},
        {runnable, "disk.d64", 1, "disk.d64", false, AsBytes(DiskImageBytes(image, "disk"))},
        {runnable, "program.prg", 2, "program.prg", false, AsBytes(RunnableProgramBytes(image))},
        {runnable, "old", 2, "old.d64", true, AsBytes(DiskImageBytes(image, "old"))},
        {png, "big", 3, "big.png", false, AsBytes(EncodePng(form1->Image3->Bitmap(), 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QObject watchers;
        Asked asked;
        const auto answered = AnswerFileDialog(watchers, dir.path(), c.typed, c.filter, asked);
        const auto replaced = ReplaceWhenAsked(watchers);
        c.command();
        ASSERT_TRUE(*answered);
        EXPECT_EQ(*replaced, c.replaces);
        EXPECT_EQ(ReadAll(dir.filePath(c.written)), c.bytes);
    }
    EXPECT_EQ(FilesIn(dir), QStringList({"big.png", "charpad.ctm", "disk.d64", "logo.png",
                                         "old.d64", "program.prg"}));
}

// The status bar names the saved file and its size for a while (or until the panels get new
// texts), then shows its panels again with the texts they had.
TEST_F(SafeSavesTest, AFinishedSaveIsToldInTheStatusBar) {
    Convert(Picture("logo.png"));
    StatusBar* bar = form1->StatusBar1;
    const QString panel0 = bar->PanelText(0);
    const QString panel1 = bar->PanelText(1);
    ASSERT_FALSE(panel0.isEmpty());
    EXPECT_EQ(bar->Message(), QString());

    QObject watchers;
    Asked asked;
    auto ran = AnswerFileDialog(watchers, dir.path(), "parts", 2, asked);
    form1->Exports->ExportForAssemblerClick();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(bar->Message(), SizeLine("parts-charset.bin") + ", " +
                                  SizeLine("parts-screen.bin").mid(6) + ", " +
                                  SizeLine("parts-colour.bin").mid(6));
    // New figures in the panels end the message at once: Convert (and Reduce) again.
    form1->Button3->click();
    EXPECT_EQ(bar->Message(), QString());
    EXPECT_FALSE(bar->MessageLabel()->isVisible());
    EXPECT_EQ(bar->PanelText(0), panel0);
    if (form1->Button6->isEnabled())
        form1->Button6->click();
    EXPECT_EQ(bar->PanelText(1), panel1);

    ran = AnswerFileDialog(watchers, dir.path(), "logo.prg", 1, asked);
    form1->Button4->click();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(bar->Message(), SizeLine("logo.prg"));
    EXPECT_TRUE(bar->MessageLabel()->isVisible());
    EXPECT_EQ(bar->MessageLabel()->geometry(), bar->rect());
    EXPECT_EQ(bar->PanelText(0), panel0);
    EXPECT_EQ(bar->PanelText(1), panel1);

    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->Message().isEmpty(); },
                                kSavedMessageMilliseconds + 10000));
    EXPECT_FALSE(bar->MessageLabel()->isVisible());
    EXPECT_EQ(bar->PanelText(0), panel0);
    EXPECT_EQ(bar->PanelText(1), panel1);
}

// A failed save tells nothing in the status bar; its box says why. The target is a named
// pipe, which a save never replaces.
TEST_F(SafeSavesTest, AFailedSaveIsNotToldAsSaved) {
    Convert(Picture("logo.png"));
    ASSERT_EQ(::mkfifo(dir.filePath("busy.prg").toLocal8Bit().constData(), 0600), 0);
    QObject watchers;
    Asked asked;
    const auto answered = AnswerFileDialog(watchers, dir.path(), "busy.prg", 1, asked);
    const auto replaced = ReplaceWhenAsked(watchers);
    QString shown;
    const auto boxed = OnNextModal<QMessageBox>(
        watchers,
        [&shown](QMessageBox* box) {
            shown = box->windowTitle() + " / " + box->text();
            QTest::keyClick(box, Qt::Key_Return);
        },
        [](QMessageBox* box) { return box->windowTitle() == "Save error:"; });
    form1->Button4->click();
    ASSERT_TRUE(*answered);
    EXPECT_TRUE(*replaced);
    ASSERT_TRUE(*boxed);
    EXPECT_EQ(shown, "Save error: / Can't save picture!");
    EXPECT_EQ(form1->StatusBar1->Message(), QString());
}

} // namespace

// Where the dialogs open: a save dialog in the folder last saved to, whatever kind of file
// went there; a load dialog in the folder last loaded from.
namespace testing {
namespace {

class SafeSavesFolders : public PhotoWindowsTest {};

TEST_F(SafeSavesFolders, SaveDialogsOpenWhereTheLastSaveWentLoadDialogsWhereTheLastLoadCameFrom) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    LoadAndProcess("coffee.png");
    form1->Button3->click();
    if (form1->Button6->isEnabled())
        form1->Button6->click();
    struct Step {
        std::function<void()> open;
        QString chosen; // empty: cancelled
        QString expectedFolder;
    };
    TForm1* form = form1;
    TForm3* palette = windows->Form3;
    const std::vector<Step> steps = {
        {[form] { form->Button4->click(); }, first + "/logo.prg", kPhotos},
        {[form] { form->Button5->click(); }, second + "/logo.bmp", first},
        {[form] { form->Exports->SavePngPictureClick(); }, QString(), second},
        {[form] { form->Button4->click(); }, QString(), second},
        {[form] { form->Button1->click(); }, QString(), kPhotos},
        {[form] { form->Logos->OpenLogoClick(); }, first + "/logo.prg", kPhotos},
        {[form] { form->Button1->click(); }, QString(), first},
        {[palette] { AskForPaletteFile(palette); }, QString(), first},
        {[form] { form->Exports->SaveRunnablePrgClick(); }, QString(), second},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].chosen.isEmpty())
            files->Cancel();
        else
            files->Choose(steps[i].chosen);
        const std::size_t before = files->asked.size();
        steps[i].open();
        ASSERT_EQ(files->asked.size(), before + 1);
        EXPECT_EQ(QDir(files->asked.back().directory).absolutePath(),
                  QDir(steps[i].expectedFolder).absolutePath());
    }
}

// A file dialog that does not ask about the name before it closes (here the test's): the
// refusal box comes after it, and the dialog is shown again in the chosen folder with a safe
// name. Every file a save writes counts: the raw binaries' NAME-charset.bin too.
TEST_F(SafeSavesFolders, ADialogThatDoesNotAskIsShownAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("pic-charset.bin"); // a PNG under another name
    ASSERT_TRUE(QFile::copy(kPhotos + "/coffee.png", picture));
    const QByteArray drawing = ReadAll(picture);
    files->Choose(picture, 4);
    TForm2* load = windows->Form2;
    const auto done = WhenShown(load, [load] { load->Button2->click(); });
    form1->Button1->click();
    ASSERT_TRUE(*done);
    form1->Button2->click();
    form1->Button3->click();
    if (form1->Button6->isEnabled())
        form1->Button6->click();
    struct Case {
        std::function<void()> save;
        QString chosen;
        int filterIndex;
        const char* proposedAgain;
    };
    TForm1* form = form1;
    TForm3* palette = windows->Form3;
    const Case cases[] = {
        {[form] { form->Button5->click(); }, picture, 1, "pic-charset.bmp"},
        {[form] { form->Exports->ExportForAssemblerClick(); }, dir.filePath("pic.bin"), 2,
         "pic-charset.s"},
        {[form] { form->Exports->ExportForAssemblerClick(); }, dir.filePath("pic"), 2,
         "pic-charset.s"},
        {[palette] { palette->Button7Click(); }, picture, 1, ""}, // Save palette: no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        files->asked.clear();
        messages->shown.clear();
        files->Choose(c.chosen, c.filterIndex);
        files->Cancel();
        c.save();
        ASSERT_EQ(files->asked.size(), 2u);
        ASSERT_EQ(messages->shown.size(), 1u);
        EXPECT_EQ(messages->shown[0].text, "Can't save over the picture being converted!");
        EXPECT_EQ(messages->shown[0].caption, "Save error:");
        EXPECT_EQ(messages->shown[0].reason,
                  "pic-charset.bin is the picture being converted. Choose another name.");
        EXPECT_EQ(QDir(files->asked[1].directory).absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_EQ(files->asked[1].proposedName, c.proposedAgain);
        EXPECT_EQ(ReadAll(picture), drawing);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"pic-charset.bin"}));
}

} // namespace
} // namespace testing
} // namespace mosaikon
