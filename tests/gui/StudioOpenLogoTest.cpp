// "Open logo..." in the studio, through its real widgets, file dialog and message box: a
// CharPad project `--ctm` wrote opens to the converter's logo, is painted on in edit mode and
// saved byte for byte as the edit makes it; a smaller map is an area whose export writes the
// same map; a file that is no logo is told and changes nothing.
#include "GuiTestSupport.h"
#include "RealBoxes.h"
#include "RealDialogs.h"
#include "StudioPoints.h"

#include "app/studio/CharsetView.h"
#include "app/studio/LayoutPanel.h"
#include "app/studio/StudioEdits.h"
#include "app/studio/StudioOpenLogo.h"
#include "app/studio/StudioWindow.h"
#include "cli/Converter.h"
#include "formats/LogoFile.h"
#include "palette/PaletteModel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <sstream>

namespace mosaikon {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

class StudioOpenLogoTest : public RealDialogsTest {
protected:
    void TearDown() override {
        delete studio.data();
        RealDialogsTest::TearDown();
    }

    // A studio on the photograph at the defaults, its logo shown.
    void OpenPicture(const char* photo) {
        studio = new StudioWindow(form1);
        studio->show();
        StudioStart start;
        start.pictureFile = kPhotos + "/" + photo;
        start.choices.palette = VicePreset();
        start.paletteName = QStringLiteral("VICE");
        ASSERT_TRUE(studio->Begin(start));
        Settle();
    }

    void Settle() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !studio->Stale() && !studio->Busy() && studio->Shown(); }, 240000));
    }

    // The converter run with the arguments; the file it wrote.
    QByteArray Converter(std::vector<std::string> args, const char* name) {
        args.push_back("--quiet");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli(args, out, err), cli::kExitOk) << err.str();
        return ReadAll(dir.filePath(QString::fromLatin1(name)));
    }
    std::string Path(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    // "Open logo..." from the File menu, the file chosen under the file type in the dialog.
    std::shared_ptr<bool> OpenLogo(const char* name, int fileType, Asked& asked) {
        auto ran =
            AnswerFileDialog(*studio, dir.path(), QString::fromLatin1(name), fileType, asked);
        studio->Logos->OpenLogoAction->trigger();
        return ran;
    }

    // A save command, its file named in the dialog under the file type, in a folder of its
    // own: the dialog's list shows no file of the type there that it could mark in place of
    // the name typed.
    void Save(QAction* action, const char* name, int fileType) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
        Asked asked;
        const auto ran = AnswerFileDialog(*studio, dir.filePath(QStringLiteral("out")),
                                          QString::fromLatin1(name), fileType, asked);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(*ran);
    }

    QPointer<StudioWindow> studio;
};

QByteArray PrgBytes(const C64CharImage& image) {
    const auto prg = PrgOf(image);
    return AsBytes(std::vector<std::uint8_t>(prg.begin(), prg.end()));
}

TEST_F(StudioOpenLogoTest, ALogoWrittenWithCtmOpensIsPaintedAndSavesTheEditedPrg) {
    const QByteArray prg = Converter({(kPhotos + "/coffee.png").toStdString(), "--max-chars", "128",
                                      "--ctm", Path("coffee.ctm"), "--prg", Path("cli.prg")},
                                     "cli.prg");
    ASSERT_EQ(prg.size(), static_cast<qsizetype>(kPrgFileSize));
    OpenPicture("chelsea.png");

    // The command sits in the File menu after "Open project...".
    const QList<QAction*> file = studio->menuBar()->actions().front()->menu()->actions();
    const auto at = file.indexOf(studio->Logos->OpenLogoAction);
    ASSERT_GT(at, 0);
    EXPECT_EQ(file[at - 1], studio->OpenProjectAction);
    EXPECT_EQ(studio->Logos->OpenLogoAction->text(), "Open logo...");

    Asked asked;
    const auto ran = OpenLogo("coffee.ctm", 2, asked);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Open logo:");
    EXPECT_EQ(asked.filters,
              QStringList({"C64 PRG (*.prg *.bin)", "CharPad project (*.ctm)", "All files (*)"}));
    ASSERT_TRUE(studio->ShowsOpenedLogo());
    ASSERT_TRUE(studio->Shown());
    const C64CharImage opened = studio->Shown()->image;
    EXPECT_EQ(PrgBytes(opened), prg);
    EXPECT_FALSE(studio->Shown()->area);
    Picture drawn;
    DrawCharImage(opened, drawn, VicePreset());
    EXPECT_EQ(studio->Shown()->output, drawn);
    EXPECT_EQ(studio->Charset->CharCount(), opened.GetCharCount());
    EXPECT_EQ(studio->FileStatus->text(), "coffee.ctm - opened logo, no picture to convert");
    EXPECT_EQ(studio->CharsetStatus->text(),
              QStringLiteral("Charset: %1 / 256").arg(opened.GetCharCount()));
    EXPECT_EQ(studio->ConverterCommandText(),
              QStringLiteral("mosaikon-cli --logo ") + dir.filePath("coffee.ctm"));
    // No picture: the choices that convert one are off, the palette draws the logo.
    for (QWidget* control : std::initializer_list<QWidget*>{
             studio->FitButton, studio->DitherBox, studio->MatchBox, studio->ProposalButton,
             studio->ResolutionBox, studio->LimitBox, studio->QualityBox, studio->ScreenPanel,
             studio->StrengthSlider})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(studio->PaletteBox->isEnabled());
    EXPECT_FALSE(studio->SaveProjectAction->isEnabled());
    for (QAction* save : {studio->SavePrgAction, studio->SaveRunnableAction, studio->ExportAction,
                          studio->SavePngAction, studio->SaveBmpAction})
        EXPECT_TRUE(save->isEnabled()) << save->text().toStdString();

    // Edit mode: a pixel painted in the cell's own colour changes that cell alone, as the
    // same edit of the logo does.
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    QTest::keyClick(studio, Qt::Key_E);
    StudioEdits& edits = *studio->Edits;
    ASSERT_TRUE(edits.EditAction->isChecked());
    QTest::mouseClick(edits.ColourButtons[3], Qt::LeftButton);
    const auto pixel = SharedPixel(opened);
    ASSERT_GE(pixel[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::NoModifier,
                      OutputPoint(*studio, pixel[0], pixel[1]));
    EditableLogo expected{opened, {}};
    ASSERT_TRUE(ApplyEdit(expected, LogoEdit{.kind = EditKind::PaintLine,
                                             .x = pixel[0],
                                             .y = pixel[1],
                                             .x2 = pixel[0],
                                             .y2 = pixel[1],
                                             .colour = PaintColour::Own})
                    .applied);
    const QByteArray edited = PrgBytes(expected.image);
    ASSERT_NE(edited, prg);
    EXPECT_EQ(PrgBytes(studio->Shown()->image), edited);
    EXPECT_EQ(ChangedCells(drawn, studio->Shown()->output),
              std::set<int>{CellAtPixel(pixel[0], pixel[1])});
    const int cell = CellAtPixel(pixel[0], pixel[1]);
    EXPECT_EQ(studio->UndoAction->text(),
              QStringLiteral("Undo paint in cell %1,%2").arg(cell % 40).arg(cell / 40));
    EXPECT_EQ(studio->History()->Stack()->count(), 1);
    EXPECT_TRUE(studio->FiguresStatus->text().startsWith("Difference from the logo as opened: "))
        << studio->FiguresStatus->text().toStdString();

    // Save PRG writes the edited logo; the name proposed is not the opened file's.
    Save(studio->SavePrgAction, "edited.prg", 1);
    EXPECT_EQ(ReadAll(dir.filePath("out/edited.prg")), edited);
    EXPECT_EQ(ReadAll(dir.filePath("cli.prg")), prg);

    // Another palette draws the edited logo again and keeps its edits.
    studio->PaletteBox->setFocus();
    QTest::keyClick(studio->PaletteBox, Qt::Key_Down); // VICE to CCS
    ASSERT_EQ(studio->PaletteBox->currentText(), "CCS");
    DrawCharImage(expected.image, drawn, CcsPreset());
    EXPECT_EQ(studio->Shown()->output, drawn);
    EXPECT_EQ(PrgBytes(studio->Shown()->image), edited);
    // The edit stays a step, beneath the palette's.
    EXPECT_EQ(studio->UndoAction->text(), "Undo palette");
    EXPECT_EQ(studio->History()->Stack()->count(), 2);

    // A picture opened again ends it: its choices act, the logo's edits are gone.
    ASSERT_TRUE(studio->OpenPicture(kPhotos + "/chelsea.png"));
    Settle();
    EXPECT_FALSE(studio->ShowsOpenedLogo());
    EXPECT_TRUE(studio->DitherBox->isEnabled());
    EXPECT_TRUE(studio->LimitBox->isEnabled());
    EXPECT_TRUE(studio->ScreenPanel->isEnabled());
    EXPECT_FALSE(edits.Locks());
    EXPECT_EQ(studio->FileStatus->text(), "chelsea.png");
}

// A map smaller than the screen is the logo's area: the view frames it, the CharPad export
// writes the same project again, and Save PRG writes what the converter's --logo writes.
TEST_F(StudioOpenLogoTest, ASmallerMapIsAnAreaWhoseExportWritesTheSameMap) {
    const QByteArray project =
        Converter({(kPhotos + "/coffee.png").toStdString(), "--area", "4,2,22,9", "--max-chars",
                   "100", "--ctm", Path("small.ctm")},
                  "small.ctm");
    ASSERT_FALSE(project.isEmpty());
    const QByteArray prg =
        Converter({"--logo", Path("small.ctm"), "--prg", Path("cli.prg")}, "cli.prg");
    OpenPicture("chelsea.png");
    Asked asked;
    ASSERT_TRUE(*OpenLogo("small.ctm", 2, asked));
    ASSERT_TRUE(studio->ShowsOpenedLogo());
    ASSERT_TRUE(studio->Shown()->area);
    EXPECT_EQ(studio->Shown()->area->cells, (CellArea{0, 0, 22, 9}));
    EXPECT_EQ(studio->CharsetStatus->text(), QStringLiteral("Charset: %1 / 256 - area 0, 0, 22 x 9")
                                                 .arg(studio->Shown()->image.GetCharCount()));

    Save(studio->ExportAction, "again.ctm", 4);
    EXPECT_EQ(ReadAll(dir.filePath("out/again.ctm")), project);
    Save(studio->SavePrgAction, "studio.prg", 1);
    EXPECT_EQ(ReadAll(dir.filePath("out/studio.prg")), prg);
}

// A file that is no logo: the load error box with the reason, and the studio shows what it
// showed, the conversion or the logo opened before.
TEST_F(StudioOpenLogoTest, AFileThatIsNoLogoIsToldAndChangesNothing) {
    testing::WriteFileIn(dir, "bad.prg", "abc");
    testing::WriteFileIn(dir, "later.ctm", QByteArray("CTM\x0a\0\0\0", 7));
    const QByteArray prg =
        Converter({(kPhotos + "/coffee.png").toStdString(), "--prg", Path("good.prg")}, "good.prg");
    OpenPicture("chelsea.png");
    const std::shared_ptr<const RoadResult> converted =
        std::make_shared<RoadResult>(*studio->Shown());

    testing::BoxAnswerer boxes(testing::CloseBy::Enter);
    Asked asked;
    ASSERT_TRUE(*OpenLogo("bad.prg", 1, asked));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].Line(),
              "Can't load logo! The file has 3 bytes; a logo has 4074. / Load error:");
    EXPECT_FALSE(studio->ShowsOpenedLogo());
    EXPECT_EQ(studio->Shown()->output, converted->output);
    EXPECT_EQ(PrgBytes(studio->Shown()->image), PrgBytes(converted->image));
    EXPECT_EQ(studio->PictureFile(), kPhotos + "/chelsea.png");
    EXPECT_TRUE(studio->DitherBox->isEnabled());

    ASSERT_TRUE(*OpenLogo("good.prg", 1, asked));
    ASSERT_TRUE(studio->ShowsOpenedLogo());
    EXPECT_EQ(PrgBytes(studio->Shown()->image), prg);
    const Picture shown = studio->Shown()->output;
    ASSERT_TRUE(*OpenLogo("later.ctm", 2, asked));
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].Line(), "Can't load logo! The project has file version 10; versions "
                                    "5 to 9 are read. / Load error:");
    EXPECT_TRUE(studio->ShowsOpenedLogo());
    EXPECT_EQ(studio->Shown()->output, shown);
    EXPECT_EQ(PrgBytes(studio->Shown()->image), prg);
    EXPECT_EQ(studio->FileStatus->text(), "good.prg - opened logo, no picture to convert");
}

} // namespace
} // namespace mosaikon
