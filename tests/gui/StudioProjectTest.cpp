// The studio's work as a project and its history, through the real widgets, keys, file
// dialogs and message boxes: a project saved and opened again shows the same logo byte for
// byte (also moved to another folder), the converter's --project writes the same file, every
// change of the panel is undone and redone by its keys back to the very same logo, and a
// project that cannot be used is told and changes nothing.
#include "GuiTestSupport.h"
#include "RealBoxes.h"
#include "RealDialogs.h"
#include "StudioPoints.h"
#include "Typing.h"
#include "app/StartRequest.h"
#include "app/studio/CharsetView.h"
#include "app/studio/LayoutPanel.h"
#include "app/studio/StudioEdits.h"
#include "app/studio/StudioWindow.h"
#include "cli/Converter.h"
#include "palette/PaletteModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUndoStack>

#include <sstream>

#include <set>
#include <vector>

namespace mosaikon {
namespace {

class StudioProjectTest : public RealDialogsTest {
protected:
    void SetUp() override {
        RealDialogsTest::SetUp();
        picture = dir.filePath(QStringLiteral("coffee.png"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MOSAIKON_PHOTOS_DIR "/coffee.png"), picture));
    }
    void TearDown() override {
        delete studio.data();
        RealDialogsTest::TearDown();
    }

    // The copy of the photograph with the studio's defaults.
    StudioStart PictureStart() const {
        StudioStart start;
        start.pictureFile = picture;
        start.choices.palette = VicePreset();
        return start;
    }
    void OpenStudio(const StudioStart& start) {
        delete studio.data();
        studio = new StudioWindow(form1);
        studio->show();
        ASSERT_TRUE(studio->Begin(start));
        Settle();
        ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    }
    void Settle() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !studio->Stale() && !studio->Busy() && studio->Shown(); }, 60000));
    }
    // The program file of the logo shown.
    QByteArray ShownPrg() {
        C64CharImage image = studio->Shown()->image;
        const QString file = dir.filePath(QStringLiteral("shown.prg"));
        EXPECT_TRUE(image.SaveToFile(file.toStdString()));
        return ReadAll(file);
    }
    // The program file the converter writes for the arguments.
    QByteArray CliPrg(std::vector<std::string> args) {
        const std::string prg = dir.filePath(QStringLiteral("cli.prg")).toStdString();
        QFile::remove(QString::fromStdString(prg));
        args.insert(args.end(), {"--quiet", "--prg", prg});
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli(args, out, err), cli::kExitOk) << err.str();
        return ReadAll(QString::fromStdString(prg));
    }
    // Closes the studio, and opens the project in the folder in a new one by Open project....
    void ReopenInANewStudio(const QString& project, Asked& asked) {
        studio->close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return studio.isNull(); }, 5000));
        studio = new StudioWindow(form1);
        studio->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
        const auto ran = AnswerFileDialog(*studio, dir.path(), project, 1, asked);
        studio->OpenProjectAction->trigger();
        ASSERT_TRUE(*ran);
        Settle();
    }
    void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        widget->setFocus();
        QTest::keyClick(widget, key, modifiers);
        Settle();
    }

    // A studio on a copy of the photograph, the output alone in the view, in edit mode.
    void OpenInEditMode(const char* photo) {
        const QString copy = dir.filePath(QString::fromLatin1(photo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MOSAIKON_PHOTOS_DIR "/") + photo, copy));
        StudioStart start = PictureStart();
        start.pictureFile = copy;
        ASSERT_NO_FATAL_FAILURE(OpenStudio(start));
        QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, studio->OutputOnlyBox->height() / 2));
        QTest::keyClick(studio, Qt::Key_E);
        ASSERT_TRUE(studio->Edits->EditAction->isChecked());
    }
    // The Edit menu's first entry, as the user reads it.
    QString EditMenuUndo() const {
        for (QAction* menu : studio->menuBar()->actions())
            if (menu->text() == QStringLiteral("&Edit") && menu->menu())
                return menu->menu()->actions().front()->text();
        return {};
    }
    // A right click on the cell picks it for the inspector.
    void Inspect(int cell) {
        QTest::mouseClick(studio->Canvas, Qt::RightButton, Qt::NoModifier,
                          OutputPoint(*studio, (cell % 40) * 8 + 1, (cell / 40) * 8 + 1));
        ASSERT_EQ(studio->Edits->Inspected(), cell);
    }

    QString picture;
    QPointer<StudioWindow> studio;
};

QString CellName(int cell) {
    return QStringLiteral("%1,%2").arg(cell % 40).arg(cell / 40);
}

std::set<int> LockedSet(const StudioEdits& edits) {
    std::set<int> cells;
    if (edits.Locks())
        for (const LockedCell& lock : *edits.Locks())
            cells.insert(lock.cell);
    return cells;
}

// A hires cell, not locked, whose own colour is below 7: the inspector's Down gives it the
// next colour.
int HiresCellBelow7(const C64CharImage& image, const std::set<int>& avoid, int from = 0) {
    for (int cell = from; cell < kCellCount; ++cell)
        if (image.ColorRam[static_cast<std::size_t>(cell)] < 7 && !avoid.count(cell))
            return cell;
    return -1;
}

TEST_F(StudioProjectTest, ASavedProjectOpensAgainToTheSameLogoAsTheConverterMakesIt) {
    OpenStudio(PictureStart());
    Key(studio->DitherBox, Qt::Key_Down); // Stevenson-Arce
    Key(studio->DitherBox, Qt::Key_Down); // Floyd-Steinberg
    Key(studio->LimitBox, Qt::Key_Down);  // 248
    Key(studio->ResolutionBox, Qt::Key_Down);
    const QByteArray before = ShownPrg();

    // Ctrl+Shift+S, the real save dialog.
    Asked asked;
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("logo.mosaikon"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    EXPECT_EQ(asked.title, "Save project:");
    const QString project = dir.filePath(QStringLiteral("logo.mosaikon"));
    ASSERT_TRUE(QFile::exists(project));
    EXPECT_EQ(studio->windowTitle(), "Studio - logo.mosaikon");
    EXPECT_TRUE(ReadAll(project).contains("\"picture\": \"coffee.png\""));
    // A new studio, Open project... through the real open dialog.
    ReopenInANewStudio(QStringLiteral("logo.mosaikon"), asked);
    EXPECT_EQ(asked.title, "Open project:");
    EXPECT_EQ(studio->PictureFile(), picture);
    EXPECT_EQ(studio->LimitBox->value(), 248);
    EXPECT_EQ(ShownPrg(), before);

    // The studio's saves (Ctrl+S, Save BMP...) and the converter on the project write the same
    // files.
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("studio.prg"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("picture.bmp"), 1, asked);
    studio->SaveBmpAction->trigger();
    ASSERT_TRUE(*ran);
    const QString cliPrg = dir.filePath(QStringLiteral("cli.prg"));
    const QString cliBmp = dir.filePath(QStringLiteral("cli.bmp"));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::RunCli({"--project", project.toStdString(), "--prg", cliPrg.toStdString(),
                           "--bmp", cliBmp.toStdString()},
                          out, err),
              cli::kExitOk)
        << err.str();
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("studio.prg"))), before);
    EXPECT_EQ(ReadAll(cliPrg), before);
    const QByteArray bmp = ReadAll(dir.filePath(QStringLiteral("picture.bmp")));
    EXPECT_FALSE(bmp.isEmpty());
    EXPECT_EQ(ReadAll(cliBmp), bmp);

    // The project and its picture moved elsewhere together.
    QDir(dir.path()).mkdir(QStringLiteral("moved"));
    const QString moved = dir.filePath(QStringLiteral("moved/logo.mosaikon"));
    ASSERT_TRUE(QFile::copy(project, moved));
    ASSERT_TRUE(QFile::copy(picture, dir.filePath(QStringLiteral("moved/coffee.png"))));
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(studio->OpenProject(moved));
    Settle();
    EXPECT_EQ(studio->PictureFile(), dir.filePath(QStringLiteral("moved/coffee.png")));
    EXPECT_EQ(ShownPrg(), before);
}

TEST_F(StudioProjectTest, TheKeysUndoAndRedoEveryChangeBackToTheSameLogo) {
    OpenStudio(PictureStart());
    EXPECT_EQ(studio->UndoAction->text(), "Undo");
    EXPECT_FALSE(studio->UndoAction->isEnabled());
    std::vector<QByteArray> prgs = {ShownPrg()};

    Key(studio->DitherBox, Qt::Key_End); // Bayer 8 x 8
    prgs.push_back(ShownPrg());
    EXPECT_EQ(studio->UndoAction->text(), "Undo dithering");
    // More changes than the logos kept, so that the first ones are made again when undone.
    const int limits = static_cast<int>(StudioHistory::kLogos) + 4;
    for (int i = 0; i < limits; ++i) {
        Key(studio->LimitBox, Qt::Key_Down);
        prgs.push_back(ShownPrg());
    }
    EXPECT_EQ(studio->LimitBox->value(), 256 - 8 * limits);
    EXPECT_EQ(studio->UndoAction->text(), "Undo charset limit");

    // Ctrl+Z with the focus in the limit field takes the panel's step back.
    for (int step = static_cast<int>(prgs.size()) - 2; step >= 0; --step) {
        Key(studio->LimitBox, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(ShownPrg(), prgs[static_cast<std::size_t>(step)]) << step;
    }
    EXPECT_EQ(studio->LimitBox->value(), 256);
    EXPECT_EQ(studio->DitherBox->currentIndex(), 0);
    EXPECT_EQ(studio->UndoAction->text(), "Undo");
    EXPECT_FALSE(studio->UndoAction->isEnabled());
    EXPECT_EQ(studio->RedoAction->text(), "Redo dithering");

    // Ctrl+Shift+Z and Ctrl+Y go forward again.
    Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ShownPrg(), prgs[1]);
    EXPECT_EQ(studio->RedoAction->text(), "Redo charset limit");
    Key(studio->DitherBox, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ShownPrg(), prgs[2]);
    EXPECT_EQ(studio->LimitBox->value(), 248);

    // A new change after an undo drops the steps ahead.
    Key(studio->ResolutionBox, Qt::Key_Down);
    EXPECT_EQ(studio->UndoAction->text(), "Undo resolution");
    EXPECT_FALSE(studio->RedoAction->isEnabled());
    const QByteArray chosen = ShownPrg();
    Key(studio->QualityBox, Qt::Key_Down); // Best
    EXPECT_EQ(studio->UndoAction->text(), "Undo quality");
    const QByteArray best = ShownPrg();
    EXPECT_NE(best, chosen);
    Key(studio->QualityBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(studio->QualityBox->currentIndex(), 0);
    EXPECT_EQ(ShownPrg(), chosen);
    Key(studio->QualityBox, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ShownPrg(), best);
}

// Every choice of the "Screen" group is a step of its own name, undone and redone to the very
// same logo; the project keeps the layout and the font's bytes, so that it opens to that logo
// with the font's file gone, and --project, the converter with the same options and the
// studio's Save PRG... write the same file.
TEST_F(StudioProjectTest, TheScreenLayoutIsUndoneByNameAndKeptInTheProjectWithItsFont) {
    const QString font = dir.filePath(QStringLiteral("font.bin"));
    QByteArray fontBytes(16 * 8, 0);
    for (int i = 0; i < fontBytes.size(); ++i)
        fontBytes[i] = static_cast<char>(i * 37 + 11);
    testing::WriteFileIn(dir, "font.bin", fontBytes);
    OpenStudio(PictureStart());
    LayoutPanel* panel = studio->ScreenPanel;
    const auto type = [this](QWidget* box, const char* text) {
        box->setFocus();
        if (auto* line = box->findChild<QLineEdit*>())
            line->selectAll();
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->selectAll();
        testing::TypeKeys(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
    };
    std::vector<QByteArray> prgs = {ShownPrg()};
    std::vector<ScreenLayout> layouts = {studio->Choices().layout};
    std::vector<const char*> names;
    const auto step = [&](const char* name) {
        EXPECT_EQ(studio->UndoAction->text().toStdString(), std::string("Undo ") + name);
        prgs.push_back(ShownPrg());
        layouts.push_back(studio->Choices().layout);
        names.push_back(name);
        EXPECT_NE(layouts.back(), layouts[layouts.size() - 2]) << name;
    };
    type(panel->AreaY, "12");
    step("screen area");
    type(panel->FirstCodeBox, "64");
    step("first code");
    type(panel->ReserveEdit, "100-103,250");
    step("reserved codes");
    Asked asked;
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("font.bin"), 1, asked);
    QTest::mouseClick(panel->FontButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    Settle();
    step("font");
    studio->activateWindow(); // back from the dialog, for the keys
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    type(panel->FillCodeBox, "1");
    step("fill");
    Key(panel->PadBox, Qt::Key_Down); // colour code 0
    step("pad");
    const ScreenLayout& last = layouts.back();
    EXPECT_EQ(last.area, (CellArea{0, 12, 40, 13}));
    EXPECT_EQ(last.font.size(), 16u);
    EXPECT_NE(prgs.back(), prgs.front());

    // Back to the start, step by step, each logo the one it was; then forward again.
    for (std::size_t i = names.size(); i-- > 0;) {
        EXPECT_EQ(studio->UndoAction->text().toStdString(), std::string("Undo ") + names[i]);
        Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(studio->Choices().layout, layouts[i]) << names[i];
        ASSERT_EQ(ShownPrg(), prgs[i]) << names[i];
    }
    EXPECT_EQ(panel->FontLabel->text(), "No font");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(studio->RedoAction->text().toStdString(), std::string("Redo ") + names[i]);
        Key(studio->DitherBox, Qt::Key_Y, Qt::ControlModifier);
        ASSERT_EQ(ShownPrg(), prgs[i + 1]) << names[i];
    }
    EXPECT_EQ(panel->FontLabel->text(), "font.bin (16 characters)");

    // Saved as a project; the font's file goes; a new studio opens the project.
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("strip.mosaikon"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    const QString project = dir.filePath(QStringLiteral("strip.mosaikon"));
    EXPECT_TRUE(ReadAll(project).contains("\"file\": \"font.bin\""));
    ASSERT_TRUE(QFile::remove(font));
    ReopenInANewStudio(QStringLiteral("strip.mosaikon"), asked);
    panel = studio->ScreenPanel;
    EXPECT_EQ(studio->Choices().layout, last);
    EXPECT_EQ(panel->AreaY->value(), 12);
    EXPECT_EQ(panel->ReserveEdit->text(), "100-103,250");
    EXPECT_EQ(panel->FontLabel->text(), "font.bin (16 characters)");
    EXPECT_EQ(ShownPrg(), prgs.back());

    // The studio's Save PRG..., --project and the converter run with the same options.
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("studio.prg"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    testing::WriteFileIn(dir, "font.bin", fontBytes);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("studio.prg"))), prgs.back());
    EXPECT_EQ(CliPrg({"--project", project.toStdString()}), prgs.back());
    EXPECT_EQ(
        CliPrg({picture.toStdString(), "--area", "0,12,40,13", "--first-char", "64", "--reserve",
                "100-103,250", "--font", font.toStdString(), "--fill-char", "1", "--pad", "0"}),
        prgs.back());
}

// Where a user takes the slider's handle.
QPoint HandleOf(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

TEST_F(StudioProjectTest, ADragOfTheSliderIsOneStep) {
    OpenStudio(PictureStart());
    Key(studio->DitherBox, Qt::Key_End); // Bayer 8 x 8, at full strength
    const QByteArray full = ShownPrg();
    QSlider* slider = studio->StrengthSlider;
    ASSERT_TRUE(slider->isEnabled());
    const QPoint from = HandleOf(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_TRUE(slider->isSliderDown());
    for (int step = 1; step <= 6; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x() - 20 * step, from.y()),
                         slider->mapToGlobal(QPointF(from.x() - 20 * step, from.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(from.x() - 120, from.y()));
    Settle();
    ASSERT_LT(slider->value(), 90);
    EXPECT_NE(ShownPrg(), full);
    EXPECT_EQ(studio->UndoAction->text(), "Undo strength");

    // One Ctrl+Z takes the whole drag back; the step before it is the dithering.
    Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(studio->StrengthLabel->text(), "100 %");
    EXPECT_EQ(ShownPrg(), full);
    EXPECT_EQ(studio->UndoAction->text(), "Undo dithering");
}

TEST_F(StudioProjectTest, AProjectThatCannotBeUsedIsToldAndChangesNothing) {
    OpenStudio(PictureStart());
    Key(studio->LimitBox, Qt::Key_Down);
    const QByteArray shown = ShownPrg();
    struct Case {
        const char* name;
        QByteArray text;
        const char* reason;
    };
    const Case cases[] = {
        {"newer.mosaikon", R"({"format":"mosaikon-project","version":3,"picture":"coffee.png"})",
         "The project is of version 3, made by a newer MOSAIKON; this one reads version 2 and "
         "before."},
        {"cut.mosaikon", R"({"format":"mosaikon-project","version":1,"pict)",
         "The file is not a project: it is not JSON (at byte 47)."},
        {"odd.mosaikon",
         R"({"format":"mosaikon-project","version":1,"picture":"coffee.png","choices":{"charsetLimit":300}})",
         "\"charsetLimit\" must be a whole number from 8 to 256."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = testing::WriteFileIn(dir, c.name, c.text);
        testing::BoxAnswerer boxes(testing::CloseBy::Click);
        EXPECT_FALSE(studio->OpenProject(file));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].Line(), "Can't load project! / Load error:");
        EXPECT_EQ(boxes.seen[0].reason.toStdString(), c.reason);
        EXPECT_EQ(studio->LimitBox->value(), 248);
        EXPECT_EQ(studio->UndoAction->text(), "Undo charset limit");
        EXPECT_EQ(ShownPrg(), shown);
        EXPECT_TRUE(studio->ProjectFile().isEmpty());
    }
}

// A project of version 1, as that version wrote it (no locks, no logo edited by hand), opens
// through Open project... to the converter's logo for the same options; saved again it is of
// version 2, and --project on either file writes that logo.
TEST_F(StudioProjectTest, AVersionOneProjectOpensToTheLogoOfItsChoices) {
    testing::WriteFileIn(dir, "old.mosaikon", R"({
  "format": "mosaikon-project",
  "version": 1,
  "picture": "coffee.png",
  "choices": {
    "size": "fit",
    "keepAspect": false,
    "offset": [0, 0],
    "palette": {"colours": ["#000000", "#FFFFFF", "#924A40", "#84C5CC", "#9351B6", "#72B14B",
                            "#483AAA", "#D5DF7C", "#99692D", "#675200", "#C18178", "#606060",
                            "#8A8A8A", "#B3EC91", "#867ADE", "#B3B3B3"]},
    "dither": "floyd-steinberg",
    "strength": 80,
    "match": "normal",
    "sharedColours": "proposal",
    "own": [0, 0, 0],
    "resolution": "multi",
    "charsetLimit": 200,
    "reduce": true,
    "reduceMethod": "merge",
    "structureWeight": 4.5,
    "quality": "chosen",
    "area": [0, 0, 40, 25],
    "firstCode": 0,
    "reservedCodes": "",
    "font": null,
    "fillCode": null,
    "fillColour": 0,
    "pad": null
  },
  "edits": [],
  "locks": []
}
)");
    studio = new StudioWindow(form1);
    studio->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    Asked asked;
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("old.mosaikon"), 1, asked);
    studio->OpenProjectAction->trigger();
    ASSERT_TRUE(*ran);
    Settle();
    EXPECT_EQ(studio->PictureFile(), picture);
    EXPECT_EQ(studio->DitherBox->currentText(), "Floyd-Steinberg");
    EXPECT_EQ(studio->LimitBox->value(), 200);
    EXPECT_FALSE(studio->Edits->Locks());
    EXPECT_FALSE(studio->UndoAction->isEnabled());
    const QByteArray shown = ShownPrg();

    EXPECT_EQ(CliPrg({picture.toStdString(), "--dither", "floyd-steinberg", "--dither-strength",
                      "80", "--resolution", "multi-only", "--max-chars", "200"}),
              shown);
    EXPECT_EQ(CliPrg({"--project", dir.filePath(QStringLiteral("old.mosaikon")).toStdString()}),
              shown);

    studio->activateWindow(); // back from the dialog, for the keys
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("new.mosaikon"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    const QString saved = dir.filePath(QStringLiteral("new.mosaikon"));
    const QByteArray text = ReadAll(saved);
    EXPECT_TRUE(text.contains("\"version\": 2")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("\"logo\": null"));
    EXPECT_EQ(CliPrg({"--project", saved.toStdString()}), shown);
}

TEST_F(StudioProjectTest, AProjectWhosePictureIsMissingAsksWhereItIs) {
    const QString file = testing::WriteFileIn(
        dir, "lost.mosaikon",
        R"({"format":"mosaikon-project","version":1,"picture":"gone/coffee.png","choices":{"charsetLimit":128}})");
    studio = new StudioWindow(form1);
    studio->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    Asked asked;
    // The fourth file type, all files: the first is BMP alone.
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("coffee.png"), 4, asked);
    {
        testing::BoxAnswerer boxes(testing::CloseBy::Click);
        ASSERT_TRUE(studio->OpenProject(file));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].Line(), "Can't find the project's picture! / Load error:");
        EXPECT_TRUE(boxes.seen[0].reason.contains(QStringLiteral("gone/coffee.png")));
    }
    EXPECT_TRUE(*ran);
    EXPECT_EQ(asked.title, "Where is the project's picture?");
    Settle();
    EXPECT_EQ(studio->PictureFile(), picture);
    EXPECT_EQ(studio->LimitBox->value(), 128);
    EXPECT_EQ(studio->ProjectFile(), file);
}

// Edits and choices of the panel are one history: a stroke of paint, a change of dithering
// (the road runs again around the locked cells), a shared paint, a cell's colour, the limit
// and a merge are each a step named in the Edit menu; Ctrl+Z goes back through every one to
// the very logo of each point, Ctrl+Shift+Z and Ctrl+Y forward again.
TEST_F(StudioProjectTest, EditsAndChoicesAreOneHistoryUndoneToTheVeryLogoOfEachPoint) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    StudioEdits& edits = *studio->Edits;
    std::vector<QByteArray> prgs = {ShownPrg()};
    std::vector<std::set<int>> locked = {{}};
    std::vector<int> dithers = {studio->DitherBox->currentIndex()};
    std::vector<QString> names;
    const auto step = [&](const QString& name) {
        EXPECT_EQ(studio->UndoAction->text(), QStringLiteral("Undo ") + name);
        EXPECT_EQ(EditMenuUndo(), QStringLiteral("Undo ") + name);
        EXPECT_EQ(studio->History()->Stack()->count(), static_cast<int>(names.size()) + 1);
        prgs.push_back(ShownPrg());
        locked.push_back(LockedSet(edits));
        dithers.push_back(studio->DitherBox->currentIndex());
        names.push_back(name);
        EXPECT_NE(prgs.back(), prgs[prgs.size() - 2]) << name.toStdString();
    };

    // A stroke of paint through several cells, the mouse held down: one step.
    const std::array<int, 2> path[] = {{30, 40}, {95, 61}, {140, 20}};
    DragPaint(*studio, path);
    step(QStringLiteral("paint in cell 3,5"));
    ASSERT_TRUE(edits.Locks());

    // Another dithering: the road runs again, the locked cells as they were.
    const std::vector<LockedCell> locks = *edits.Locks();
    Key(studio->DitherBox, Qt::Key_Down);
    step(QStringLiteral("dithering"));
    const C64CharImage rerun = studio->Shown()->image;
    for (const LockedCell& lock : locks) {
        const auto n = static_cast<std::size_t>(lock.cell);
        EXPECT_EQ(rerun.ColorRam[n], lock.colorRam) << lock.cell;
        EXPECT_EQ(rerun.Charset[static_cast<std::size_t>(rerun.ScreenCodes[n])], lock.character)
            << lock.cell;
    }
    EXPECT_EQ(LockedSet(edits), locked[1]);

    // A shared paint on the new logo, then a cell's colour.
    const auto shared = SharedPixel(rerun, LockedSet(edits));
    ASSERT_GE(shared[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier,
                      OutputPoint(*studio, shared[0], shared[1]));
    step(QStringLiteral("paint the character of cell ") +
         CellName(CellAtPixel(shared[0], shared[1])));
    const int cell = HiresCellBelow7(studio->Shown()->image, LockedSet(edits));
    ASSERT_GE(cell, 0);
    ASSERT_NO_FATAL_FAILURE(Inspect(cell));
    edits.CellColourBox->setFocus();
    QTest::keyClick(edits.CellColourBox, Qt::Key_Down);
    step(QStringLiteral("colour of cell ") + CellName(cell));

    // A lower limit, then a character dragged onto another.
    Key(studio->LimitBox, Qt::Key_Down);
    step(QStringLiteral("charset limit"));
    CharsetView* charset = studio->Charset;
    QTest::mousePress(charset, Qt::LeftButton, Qt::NoModifier, charset->TileRect(5).center());
    QTest::mouseMove(charset, charset->TileRect(2).center());
    QTest::mouseRelease(charset, Qt::LeftButton, Qt::NoModifier, charset->TileRect(2).center());
    step(QStringLiteral("merge of character 5 into 2"));

    // Back through every step to its logo, its locks and its panel; then forward again by
    // both keys of Redo.
    for (std::size_t i = names.size(); i-- > 0;) {
        ASSERT_EQ(studio->UndoAction->text(), QStringLiteral("Undo ") + names[i]);
        Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(studio->DitherBox->currentIndex(), dithers[i]) << i;
        EXPECT_EQ(LockedSet(edits), locked[i]) << i;
        ASSERT_EQ(ShownPrg(), prgs[i]) << names[i].toStdString();
    }
    EXPECT_FALSE(studio->UndoAction->isEnabled());
    EXPECT_FALSE(edits.Locks());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(studio->RedoAction->text(), QStringLiteral("Redo ") + names[i]);
        Key(studio->DitherBox, i % 2 ? Qt::Key_Y : Qt::Key_Z,
            i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(LockedSet(edits), locked[i + 1]) << i;
        ASSERT_EQ(ShownPrg(), prgs[i + 1]) << names[i].toStdString();
    }
    EXPECT_FALSE(studio->RedoAction->isEnabled());

    // A new edit after an undo takes the place of the steps undone.
    Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(ShownPrg(), prgs[prgs.size() - 2]);
    const int other = HiresCellBelow7(studio->Shown()->image, LockedSet(edits), cell + 1);
    ASSERT_NO_FATAL_FAILURE(Inspect(other));
    edits.CellColourBox->setFocus();
    QTest::keyClick(edits.CellColourBox, Qt::Key_Down);
    EXPECT_EQ(studio->UndoAction->text(), QStringLiteral("Undo colour of cell ") + CellName(other));
    EXPECT_FALSE(studio->RedoAction->isEnabled());
}

// A logo edited by hand is kept in the project with its locks: closed and opened again it is
// the same logo byte for byte, and the converter's --project writes the studio's Save PRG;
// after a new run around the locks, the project keeps the locks and opens to that run's logo.
TEST_F(StudioProjectTest, AnEditedLogoSavedAsAProjectOpensAgainAsTheConverterWritesIt) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    const std::array<int, 2> path[] = {{30, 40}, {95, 61}};
    DragPaint(*studio, path);
    Key(studio->DitherBox, Qt::Key_Down);
    const auto shared = SharedPixel(studio->Shown()->image, LockedSet(*studio->Edits));
    ASSERT_GE(shared[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier,
                      OutputPoint(*studio, shared[0], shared[1]));
    const std::set<int> locked = LockedSet(*studio->Edits);
    ASSERT_FALSE(locked.empty());

    // Saved, written by the converter, opened again: one logo.
    const auto saveAndReopen = [&](const QString& name, const QString& studioPrg) {
        const QByteArray shown = ShownPrg();
        Asked asked;
        studio->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(studio));
        auto ran = AnswerFileDialog(*studio, dir.path(), name, 1, asked);
        QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
        const QString project = dir.filePath(name);
        const QByteArray text = ReadAll(project);
        EXPECT_TRUE(text.contains("\"version\": 2")) << text.left(300).toStdString();
        const QString cliPrg = dir.filePath(QStringLiteral("cli.prg"));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli({"--project", project.toStdString(), "--prg", cliPrg.toStdString()},
                              out, err),
                  cli::kExitOk)
            << err.str();
        EXPECT_EQ(ReadAll(cliPrg), shown);
        ReopenInANewStudio(name, asked);
        EXPECT_EQ(ShownPrg(), shown);
        EXPECT_FALSE(studio->UndoAction->isEnabled());
        studio->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(studio));
        ran = AnswerFileDialog(*studio, dir.path(), studioPrg, 1, asked);
        QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
        EXPECT_EQ(ReadAll(dir.filePath(studioPrg)), shown);
        return text;
    };
    const QByteArray edited =
        saveAndReopen(QStringLiteral("edited.mosaikon"), QStringLiteral("one.prg"));
    EXPECT_TRUE(edited.contains("\"logo\": {"));
    EXPECT_EQ(LockedSet(*studio->Edits), locked);

    // A new run around the locks (the limit lower): its logo is no edit, the locks stay.
    const C64CharImage before = studio->Shown()->image;
    Key(studio->LimitBox, Qt::Key_Down);
    const C64CharImage rerun = studio->Shown()->image;
    for (const int cell : locked) {
        const auto n = static_cast<std::size_t>(cell);
        EXPECT_EQ(rerun.ColorRam[n], before.ColorRam[n]) << cell;
        EXPECT_EQ(rerun.Charset[static_cast<std::size_t>(rerun.ScreenCodes[n])],
                  before.Charset[static_cast<std::size_t>(before.ScreenCodes[n])])
            << cell;
    }
    const QByteArray rerunText =
        saveAndReopen(QStringLiteral("rerun.mosaikon"), QStringLiteral("two.prg"));
    EXPECT_TRUE(rerunText.contains("\"logo\": null"));
    EXPECT_EQ(LockedSet(*studio->Edits), locked);

    // A picture opened next starts with no locks.
    const QString other = dir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MOSAIKON_PHOTOS_DIR "/coffee.png"), other));
    ASSERT_TRUE(studio->OpenPicture(other));
    Settle();
    EXPECT_FALSE(studio->Edits->Locks());
}

// More than 200 edits are kept: each is undone to the logo before it, and redone.
TEST_F(StudioProjectTest, TwoHundredAndTenEditsAreUndoneAndRedoneByteForByte) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    StudioEdits& edits = *studio->Edits;
    constexpr int kEdits = 210;
    std::vector<QByteArray> prgs = {ShownPrg()};
    int cell = -1;
    for (int i = 0; i < kEdits; ++i) {
        // Cells of colours below 7 in turn, each a step up and (the next time) down again.
        if (i % 2 == 0) {
            cell = HiresCellBelow7(studio->Shown()->image, {}, cell + 1);
            ASSERT_GE(cell, 0) << i;
            ASSERT_NO_FATAL_FAILURE(Inspect(cell));
        }
        edits.CellColourBox->setFocus();
        QTest::keyClick(edits.CellColourBox, i % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
        prgs.push_back(ShownPrg());
        ASSERT_NE(prgs.back(), prgs[prgs.size() - 2]) << i;
    }
    ASSERT_EQ(studio->History()->Stack()->count(), kEdits);
    for (int i = kEdits; i-- > 0;) {
        Key(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(ShownPrg(), prgs[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(studio->UndoAction->isEnabled());
    for (int i = 1; i <= kEdits; ++i) {
        Key(studio->DitherBox, Qt::Key_Y, Qt::ControlModifier);
        ASSERT_EQ(ShownPrg(), prgs[static_cast<std::size_t>(i)]) << i;
    }
}

// The history by itself: more than 200 steps are kept, each undone to the state before it and
// named after its choice, and a change that reaches no choice is no step.
TEST(StudioHistorySteps, TwoHundredAndFiftyStepsAreUndoneAndRedoneInOrder) {
    StudioHistory history;
    std::vector<PanelState> applied;
    QObject::connect(&history, &StudioHistory::Apply,
                     [&](const StudioPoint& point) { applied.push_back(point.panel); });
    PanelState state;
    state.choices.palette = VicePreset();
    history.Reset(state);
    constexpr int kChanges = 250;
    for (int i = 1; i <= kChanges; ++i) {
        state.choices.offsetX = i;
        history.Changed(state);
        PanelState renamed = state;
        renamed.paletteName = QStringLiteral("name %1").arg(i); // no choice: no step
        history.Changed(renamed);
    }
    QUndoStack* stack = history.Stack();
    ASSERT_EQ(stack->count(), kChanges);
    EXPECT_EQ(stack->undoText(), "offset");
    for (int i = kChanges - 1; i >= 0; --i) {
        ASSERT_TRUE(stack->canUndo()) << i;
        stack->undo();
        ASSERT_EQ(applied.back().choices.offsetX, i);
        EXPECT_EQ(history.Current().choices.offsetX, i);
    }
    EXPECT_FALSE(stack->canUndo());
    for (int i = 1; i <= kChanges; ++i) {
        stack->redo();
        ASSERT_EQ(applied.back().choices.offsetX, i);
    }
    EXPECT_FALSE(stack->canRedo());
    EXPECT_EQ(static_cast<int>(applied.size()), 2 * kChanges);
}

TEST(StudioHistorySteps, AGestureThatEndsWhereItBeganLeavesNoStep) {
    StudioHistory history;
    PanelState state;
    state.choices.palette = VicePreset();
    history.Reset(state);
    for (const int strength : {90, 80, 90, 100}) {
        state.choices.process.strength = strength;
        history.Changed(state, 7);
    }
    EXPECT_EQ(history.Stack()->count(), 0);
    state.choices.process.strength = 50;
    history.Changed(state, 8);
    state.choices.maxChars = 128; // another choice within the gesture is a step of its own
    history.Changed(state, 8);
    EXPECT_EQ(history.Stack()->count(), 2);
    EXPECT_EQ(history.Stack()->undoText(), "charset limit");
}

TEST(StudioProjectStart, AProjectOpensInTheStudioAlone) {
    struct Case {
        std::vector<std::string> args;
        StartRequest::Kind kind;
    };
    const Case cases[] = {
        {{"--studio", "logo.mosaikon"}, StartRequest::Kind::Project},
        {{"LOGO.Mosaikon"}, StartRequest::Kind::Project}, // as the desktop entry passes it
        {{"-platform", "offscreen", "a.mosaikon"}, StartRequest::Kind::Project},
        {{"--studio", "logo.mosaikon", "--dither", "bayer4"}, StartRequest::Kind::UsageError},
        {{"a.mosaikon", "b.mosaikon"}, StartRequest::Kind::UsageError},
        {{".mosaikon"}, StartRequest::Kind::Picture},
    };
    for (const Case& c : cases) {
        const StartRequest request = ParseStartRequest(c.args);
        EXPECT_EQ(request.kind, c.kind) << c.args.back();
        if (c.kind == StartRequest::Kind::Project) {
            EXPECT_EQ(request.picture, c.args.back());
        }
    }
}

// A kept logo is the answer for its own choices only: a logo made for the whole screen is not
// shown for an area, another font or other codes, and each layout finds its own.
TEST(StudioHistorySteps, AKeptLogoIsFoundForItsOwnLayoutOnly) {
    StudioHistory history;
    RoadChoices whole;
    whole.palette = VicePreset();
    std::vector<RoadChoices> layouts(6, whole);
    layouts[1].layout.area = {0, 20, 40, 5};
    layouts[2].layout.firstChar = 128;
    layouts[3].layout.reserved.set(7);
    layouts[4].layout.font.assign(2, CharBytes{});
    layouts[5].layout.pad = 3;
    history.Keep(whole, std::make_shared<const RoadResult>());
    EXPECT_NE(history.Find(layouts[0]), nullptr);
    for (std::size_t i = 1; i < layouts.size(); ++i)
        EXPECT_EQ(history.Find(layouts[i]), nullptr) << i;
    history.Reset(PanelState{});
    std::vector<std::shared_ptr<const RoadResult>> results;
    for (const RoadChoices& choices : layouts) {
        results.push_back(std::make_shared<const RoadResult>());
        history.Keep(choices, results.back());
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const KeptLogo* kept = history.Find(layouts[i]);
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_EQ(kept->result, results[i]) << i;
    }
}

} // namespace
} // namespace mosaikon
