// The output picture's export entries after a real conversion, driven as a user does: a
// right click on the output pane, a left click on the entry, Qt's own file dialog filled in
// by typing, Qt's own message box closed with the keyboard.
#include "GuiTestSupport.h"
#include "RealDialogs.h"

#include "app/ExportCommands.h"
#include "app/LogoCommands.h"
#include "app/QualityTools.h"
#include "charimage/CellConversion.h"
#include "formats/Exports.h"
#include "formats/LogoFile.h"
#include "formats/ToolchainExports.h"
#include "load/LoadForm.h"
#include "load/PngFile.h"
#include "palette/PicturePane.h"
#include "widgets/ColorLists.h"
#include "widgets/RadioGroup.h"
#include "widgets/TrackBar.h"

#include "widgets/StatusBar.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <sys/stat.h>

namespace mosaikon {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

class ExportCommandsTest : public RealDialogsTest {
protected:
    using Registers = std::array<int, 3>;

    // Load (the dialog confirmed with Done), Process and Convert with the charset limit.
    void Convert(const char* photo, int maxChars) {
        TForm2* dialog = windows->Form2;
        const auto ran = testing::WhenShown(dialog, [dialog] { dialog->Button2->click(); });
        form1->LoadPictureFile(kPhotos + "/" + photo, 4);
        ASSERT_TRUE(*ran);
        form1->Button2->click();
        form1->TrackBar1->SetPosition(maxChars);
        form1->Button3->click();
    }

    // A right click on the output pane; false when no menu opened.
    bool OpenOutputMenu() {
        const QPoint at(20, 20);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, form1->Image3->mapToGlobal(at));
        QApplication::sendEvent(form1->Image3, &click);
        return form1->PopupMenu2->isVisible();
    }

    // Opens the menu and clicks the entry with the left button.
    void Choose(QAction* entry) {
        ASSERT_TRUE(OpenOutputMenu());
        QMenu* menu = form1->PopupMenu2;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(entry).center());
        QCoreApplication::processEvents();
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A logo of `chars` characters saved as the data file; its bytes.
    QByteArray SaveLogo(const char* name, int chars, Registers registers = {6, 14, 3}) {
        C64CharImage image;
        image.SetRegisters(static_cast<std::uint8_t>(registers[0]),
                           static_cast<std::uint8_t>(registers[1]),
                           static_cast<std::uint8_t>(registers[2]));
        for (int cell = 0; cell < kCellCount; ++cell) {
            const int k = cell % chars;
            const std::uint8_t c[8] = {
                static_cast<std::uint8_t>(k), 0x81, 0x42, 0x24, 0x18, 0x24, 0x42, 0x81};
            image.AddCell(static_cast<std::uint8_t>(cell % 16), c, cell);
        }
        EXPECT_TRUE(image.SaveToFile(Path(name).toStdString()));
        return ReadAll(Path(name));
    }

    // A right click on the output pane; the menu that opened, or null.
    QMenu* RightClickOutput() {
        const QPoint at(20, 20);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, form1->Image3->mapToGlobal(at));
        QApplication::sendEvent(form1->Image3, &click);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Opens the logo through the output picture's menu, whichever of its two menus opens.
    std::shared_ptr<bool> OpenLogo(QObject& watchers, const char* name, Asked& asked,
                                   int fileType = 1) {
        auto ran =
            AnswerFileDialog(watchers, dir.path(), QString::fromLatin1(name), fileType, asked);
        QMenu* menu = RightClickOutput();
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(form1->Logos->OpenLogo).center());
            QCoreApplication::processEvents();
        }
        return ran;
    }

    // The colours the register columns select: $D021, $D022, $D023.
    Registers ShownRegisters() const {
        return {form1->RadioGroup1->ItemIndex(), form1->RadioGroup2->ItemIndex(),
                form1->RadioGroup3->ItemIndex()};
    }
    QStringList Census() const {
        QStringList rows;
        for (int row = 0; row < form1->ListBox1->Count(); ++row)
            rows << form1->ListBox1->Text(row);
        return rows;
    }

    // The next message box, an error, closed with Return; its caption and text go to shown.
    static std::shared_ptr<bool> CloseNextBox(QObject& watchers, QString& shown) {
        return OnNextModal<QMessageBox>(watchers, [&shown](QMessageBox* box) {
            shown = box->windowTitle() + " / " + box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            QTest::keyClick(box, Qt::Key_Return);
        });
    }

    // Whether "Reduce (cluster)" would be offered, as the menu's opening decides.
    bool ClusterOffered() {
        QMenu* menu = RightClickOutput();
        EXPECT_EQ(menu, form1->PopupMenu2);
        const bool offered = form1->Quality->ReduceCluster->isEnabled();
        if (menu != nullptr)
            menu->hide();
        return offered;
    }
};

TEST_F(ExportCommandsTest, EachEntryWritesItsFileAfterARealConversion) {
    Convert("chelsea.png", 128);
    ASSERT_TRUE(form1->Button6->isEnabled()) << "the photograph needs more than 128 characters";
    ExportCommands& exports = *form1->Exports;

    // Too many characters: no runnable program, no export; the picture can still be saved.
    ASSERT_TRUE(OpenOutputMenu());
    for (QAction* entry :
         {exports.SaveRunnablePrg, exports.ExportForAssembler, exports.SavePngPicture})
        EXPECT_TRUE(form1->PopupMenu2->actions().contains(entry)) << entry->text().toStdString();
    EXPECT_EQ(exports.SaveRunnablePrg->text(), "Save runnable PRG...");
    EXPECT_EQ(exports.ExportForAssembler->text(), "Export for assembler...");
    EXPECT_EQ(exports.SavePngPicture->text(), "Save PNG...");
    EXPECT_FALSE(exports.SaveRunnablePrg->isEnabled());
    EXPECT_FALSE(exports.ExportForAssembler->isEnabled());
    EXPECT_TRUE(exports.SavePngPicture->isEnabled());
    form1->PopupMenu2->hide();

    form1->Button6->click(); // Reduce
    ASSERT_LE(form1->CharImage->GetCharCount(), 128);
    const C64CharImage& image = *form1->CharImage;

    QObject watchers; // the dialog watches end with the test
    Asked asked;
    auto ran = AnswerFileDialog(watchers, dir.path(), "logo", 1, asked);
    Choose(exports.SaveRunnablePrg);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Save runnable C64 program:");
    EXPECT_EQ(ReadAll(Path("logo.prg")), AsBytes(RunnableProgramBytes(image)));

    ran = AnswerFileDialog(watchers, dir.path(), "logo", 1, asked);
    Choose(exports.ExportForAssembler);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Export for assembler:");
    EXPECT_EQ(ReadAll(Path("logo.s")), QByteArray::fromStdString(AssemblerSource(image)));

    // The second file type: the three raw files named after the chosen name.
    ran = AnswerFileDialog(watchers, dir.path(), "parts.bin", 2, asked);
    Choose(exports.ExportForAssembler);
    ASSERT_TRUE(*ran);
    const RawExport raw = RawExportBytes(image);
    EXPECT_EQ(ReadAll(Path("parts-charset.bin")), AsBytes(raw.charset));
    EXPECT_EQ(ReadAll(Path("parts-screen.bin")), AsBytes(raw.screen));
    EXPECT_EQ(ReadAll(Path("parts-colour.bin")), AsBytes(raw.colorRam));
    EXPECT_FALSE(QFile::exists(Path("parts.bin")));

    // The PNG's file type tells the enlargement: the third is 3 x 3.
    ran = AnswerFileDialog(watchers, dir.path(), "logo.png", 3, asked);
    Choose(exports.SavePngPicture);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Save output picture as PNG:");
    ASSERT_EQ(asked.filters.size(), 9);
    EXPECT_EQ(asked.filters[2], "PNG, every pixel 3 x 3 (*.png)");
    EXPECT_EQ(ReadAll(Path("logo.png")), AsBytes(EncodePng(form1->Image3->Bitmap(), 3)));
}

// A save that fails shows the save failure message; the user closes it with Return and
// nothing else changes. The targets are named pipes, which a save never replaces; Qt's
// dialog first asks whether to replace one, and the user says yes.
TEST_F(ExportCommandsTest, FailedExportShowsTheSaveErrorBox) {
    Convert("coffee.png", 256);
    if (form1->Button6->isEnabled())
        form1->Button6->click(); // Reduce
    ASSERT_TRUE(form1->Button4->isEnabled());
    for (const char* pipe : {"busy.prg", "busy.s", "parts-screen.bin", "busy.png"})
        ASSERT_EQ(::mkfifo(Path(pipe).toLocal8Bit().constData(), 0600), 0) << pipe;
    struct Entry {
        QAction* action;
        const char* name;
        int filterIndex;
        bool exists;
    };
    const ExportCommands& exports = *form1->Exports;
    for (const Entry& entry : {Entry{exports.SaveRunnablePrg, "busy.prg", 1, true},
                               Entry{exports.ExportForAssembler, "busy.s", 1, true},
                               Entry{exports.ExportForAssembler, "parts.bin", 2, false},
                               Entry{exports.SavePngPicture, "busy.png", 1, true}}) {
        SCOPED_TRACE(entry.name);
        QObject watchers; // a watch that found nothing ends here
        Asked asked;
        const auto answered =
            AnswerFileDialog(watchers, dir.path(), entry.name, entry.filterIndex, asked);
        const auto replaced = OnNextModal<QMessageBox>(
            watchers,
            [](QMessageBox* box) {
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            },
            [](QMessageBox* box) { return box->text().contains("already exists"); });
        QString shown;
        const auto boxed = OnNextModal<QMessageBox>(
            watchers,
            [&shown](QMessageBox* box) {
                shown = box->windowTitle() + " / " + box->text();
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                QTest::keyClick(box, Qt::Key_Return);
            },
            [](QMessageBox* box) { return box->windowTitle() == "Save error:"; });
        const Picture output = form1->Image3->Bitmap();
        Choose(entry.action);
        EXPECT_TRUE(*answered);
        EXPECT_EQ(*replaced, entry.exists);
        EXPECT_TRUE(*boxed);
        EXPECT_EQ(shown, "Save error: / Can't save picture!");
        EXPECT_EQ(form1->Image3->Bitmap(), output);
        EXPECT_TRUE(form1->Button4->isEnabled());
    }
    // Nothing written beside the pipes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"busy.png", "busy.prg", "busy.s", "parts-screen.bin"}));
}

// The new file types of the two dialogs: the disk image beside the runnable program, the C
// source and the CharPad project beside the assembler source.
TEST_F(ExportCommandsTest, FileTypesForDiskCAndCharPad) {
    Convert("coffee.png", 256);
    if (form1->Button6->isEnabled())
        form1->Button6->click(); // Reduce
    const C64CharImage& image = *form1->CharImage;
    const ExportCommands& exports = *form1->Exports;
    QObject watchers;
    Asked asked;

    auto ran = AnswerFileDialog(watchers, dir.path(), "Coffee Disk", 2, asked);
    Choose(exports.SaveRunnablePrg);
    ASSERT_TRUE(*ran);
    ASSERT_EQ(asked.filters.size(), 3);
    EXPECT_EQ(asked.filters[1], "D64 disk image with the program and the data file (*.d64)");
    EXPECT_EQ(ReadAll(Path("Coffee Disk.d64")), AsBytes(DiskImageBytes(image, "Coffee Disk")));
    EXPECT_FALSE(QFile::exists(Path("Coffee Disk.prg")));

    ran = AnswerFileDialog(watchers, dir.path(), "logo", 3, asked);
    Choose(exports.ExportForAssembler);
    ASSERT_TRUE(*ran);
    ASSERT_EQ(asked.filters.size(), 5);
    EXPECT_EQ(asked.filters[2], "C source NAME.h and NAME.c (*.c *.h)");
    const CSource c = CSourceFiles(image, Path("logo").toStdString());
    EXPECT_EQ(ReadAll(Path("logo.h")), QByteArray::fromStdString(c.header));
    EXPECT_EQ(ReadAll(Path("logo.c")), QByteArray::fromStdString(c.source));
    EXPECT_FALSE(QFile::exists(Path("logo.s")));

    for (const char* typed : {"project", "named.ctm"}) {
        ran = AnswerFileDialog(watchers, dir.path(), typed, 4, asked);
        Choose(exports.ExportForAssembler);
        ASSERT_TRUE(*ran);
    }
    EXPECT_EQ(asked.filters[3], "CharPad project (*.ctm)");
    EXPECT_EQ(ReadAll(Path("project.ctm")), AsBytes(CharPadProjectBytes(image)));
    EXPECT_EQ(ReadAll(Path("named.ctm")), AsBytes(CharPadProjectBytes(image)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"Coffee Disk.d64", "logo.c", "logo.h", "named.ctm", "project.ctm"}));
}

// Before any picture: the output pane's right click offers "Open logo..." alone; the logo
// shows in the output picture and the commands are enabled as after Convert.
TEST_F(ExportCommandsTest, OpenLogoBeforeAnyPicture) {
    const QByteArray saved = SaveLogo("old.prg", 200);
    QMenu* early = RightClickOutput();
    ASSERT_NE(early, nullptr);
    EXPECT_NE(early, form1->PopupMenu2);
    EXPECT_EQ(early->actions(), QList<QAction*>({form1->Logos->OpenLogo}));
    EXPECT_EQ(form1->Logos->OpenLogo->text(), "Open logo...");
    early->hide();

    QObject watchers;
    Asked asked;
    const auto ran = OpenLogo(watchers, "old.prg", asked);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Open logo:");
    EXPECT_TRUE(form1->Logos->ShowsOpenedLogo());
    C64CharImage& image = *form1->CharImage;
    EXPECT_EQ(image.GetCharCount(), 200);
    EXPECT_EQ(AsBytes(std::vector<std::uint8_t>(image.BuildPrgImage().begin(),
                                                image.BuildPrgImage().end())),
              saved);
    Picture expected;
    DrawCharImage(image, expected, form1->WorkPalette);
    EXPECT_EQ(form1->Image3->Bitmap(), expected);
    EXPECT_TRUE(form1->PopupMenu2->AutoPopup());
    EXPECT_TRUE(form1->Button4->isEnabled()); // Save PRG: 200 fit the track bar's 256
    EXPECT_FALSE(form1->Button6->isEnabled());
    EXPECT_TRUE(form1->Button5->isEnabled());
    EXPECT_FALSE(form1->Button2->isEnabled()); // no picture to process
    EXPECT_FALSE(form1->Button3->isEnabled());
    EXPECT_EQ(form1->StatusBar1->PanelText(1).toStdString(), CharsetSizeText(image));
    EXPECT_EQ(form1->StatusBar1->PanelText(0).toStdString(), ProcessedCharsText(image));
    EXPECT_EQ(ShownRegisters(), (Registers{6, 14, 3}));
    EXPECT_FALSE(form1->RadioGroup1->isEnabled()); // nothing to choose them for yet

    // The track bar below the logo's count: Reduce merges it down; clustering against the
    // input picture is not offered, and no difference figures are shown.
    form1->TrackBar1->SetPosition(128);
    EXPECT_FALSE(form1->Button4->isEnabled());
    ASSERT_TRUE(form1->Button6->isEnabled());
    EXPECT_FALSE(ClusterOffered());
    form1->Button6->click();
    EXPECT_EQ(image.GetCharCount(), 128);
    EXPECT_TRUE(form1->Button4->isEnabled());
    EXPECT_FALSE(form1->Button6->isEnabled());
    EXPECT_TRUE(form1->Button1->isEnabled());
    EXPECT_FALSE(form1->Button2->isEnabled()); // still no picture to process or convert
    EXPECT_FALSE(form1->Button3->isEnabled());
    EXPECT_FALSE(form1->RadioGroup1->isEnabled());
    EXPECT_TRUE(form1->Image3->toolTip().isEmpty());
    DrawCharImage(image, expected, form1->WorkPalette);
    EXPECT_EQ(form1->Image3->Bitmap(), expected);

    // Save PRG writes the reduced logo, which opens again to the same bytes.
    form1->CharImage->SaveToFile(Path("reduced.prg").toStdString());
    const LogoReadResult again = LoadLogoFile(Path("reduced.prg").toStdString());
    ASSERT_TRUE(again.image) << again.error;
    EXPECT_EQ(again.image->BuildPrgImage(), image.BuildPrgImage());
}

// A file that is no logo: the load error box, closed with Return, and nothing changes. A
// good logo over a conversion stops Reduce (cluster) until the next Convert.
TEST_F(ExportCommandsTest, OpenLogoOverAConversion) {
    Convert("chelsea.png", 128);
    ASSERT_TRUE(form1->Button6->isEnabled());
    EXPECT_TRUE(ClusterOffered());
    const int chars = form1->CharImage->GetCharCount();
    const Picture output = form1->Image3->Bitmap();
    testing::WriteFileIn(dir, "bad.prg", "abc");

    QObject watchers;
    Asked asked;
    QString shown;
    const auto boxed = CloseNextBox(watchers, shown);
    auto ran = OpenLogo(watchers, "bad.prg", asked);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(*boxed);
    EXPECT_EQ(shown, "Load error: / Can't load logo! The file has 3 bytes; a logo has 4074.");
    EXPECT_EQ(form1->CharImage->GetCharCount(), chars);
    EXPECT_EQ(form1->Image3->Bitmap(), output);
    EXPECT_TRUE(form1->Button6->isEnabled());
    EXPECT_FALSE(form1->Logos->ShowsOpenedLogo());
    const Registers proposed = ShownRegisters();
    EXPECT_EQ(proposed, (Registers{form1->CharImage->BackgroundColor, form1->CharImage->Multicolor1,
                                   form1->CharImage->Multicolor2}));

    // The logo's own colours, none of them the conversion's: the columns show them, and
    // the work picture and its census stay as Process left them.
    const Registers own{(proposed[0] + 1) % 16, (proposed[1] + 2) % 16, (proposed[2] + 3) % 16};
    const Picture work = form1->Image2->Bitmap();
    const QStringList census = Census();
    ASSERT_EQ(census.size(), 16);
    SaveLogo("good.prg", 200, own);
    ran = OpenLogo(watchers, "good.prg", asked);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(ShownRegisters(), own);
    EXPECT_EQ(form1->Image2->Bitmap(), work);
    EXPECT_EQ(Census(), census);
    EXPECT_EQ(form1->CharImage->GetCharCount(), 200);
    EXPECT_TRUE(form1->Button6->isEnabled()); // 200 do not fit 128
    EXPECT_FALSE(ClusterOffered());
    EXPECT_TRUE(form1->Button3->isEnabled()); // the work picture can be converted again
    form1->Button3->click();
    EXPECT_FALSE(form1->Logos->ShowsOpenedLogo());
    EXPECT_TRUE(ClusterOffered());
    EXPECT_FALSE(form1->Image3->toolTip().isEmpty()); // the figures are back
}

// A CharPad project opens as the logo it holds, chosen under its own file type; one the
// screen cannot show is refused with its reason in the real message box, and nothing changes.
TEST_F(ExportCommandsTest, OpenLogoReadsACharPadProject) {
    Convert("coffee.png", 256);
    C64CharImage logo;
    logo.SetRegisters(2, 7, 9);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const std::uint8_t c[8] = {static_cast<std::uint8_t>(cell % 220), 0x80, 1, 2, 3, 4, 5, 6};
        logo.AddCell(static_cast<std::uint8_t>((cell * 3) % 16), c, cell);
    }
    testing::WriteFileIn(dir, "logo.ctm", AsBytes(CharPadProjectBytes(logo)));
    testing::WriteFileIn(dir, "later.ctm", QByteArray("CTM\x0a\0\0\0", 7));

    QObject watchers;
    Asked asked;
    QString shown;
    const auto boxed = CloseNextBox(watchers, shown);
    const std::array<std::uint8_t, kPrgFileSize> before = form1->CharImage->BuildPrgImage();
    const Registers registers = ShownRegisters();
    auto ran = OpenLogo(watchers, "later.ctm", asked, 2);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(*boxed);
    EXPECT_EQ(asked.filters,
              QStringList({"C64 PRG (*.prg *.bin)", "CharPad project (*.ctm)", "All files (*)"}));
    EXPECT_EQ(shown, "Load error: / Can't load logo! The project has file version 10; versions "
                     "5 to 9 are read.");
    EXPECT_EQ(form1->CharImage->BuildPrgImage(), before);
    EXPECT_EQ(ShownRegisters(), registers);
    EXPECT_FALSE(form1->Logos->ShowsOpenedLogo());

    ran = OpenLogo(watchers, "logo.ctm", asked, 2);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(form1->Logos->ShowsOpenedLogo());
    EXPECT_EQ(form1->CharImage->BuildPrgImage(), logo.BuildPrgImage());
    EXPECT_EQ(ShownRegisters(), (Registers{2, 7, 9}));
    Picture expected;
    DrawCharImage(logo, expected, form1->WorkPalette);
    EXPECT_EQ(form1->Image3->Bitmap(), expected);
    EXPECT_EQ(form1->StatusBar1->PanelText(1).toStdString(), CharsetSizeText(logo));
}

} // namespace
} // namespace mosaikon
