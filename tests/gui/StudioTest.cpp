// The studio driven through its real widgets: a change shows the new logo without any button,
// a run overtaken by a newer change never shows, its saves write the converter's files for the
// same options, and it starts from (and leaves alone) the main window.
#include "GuiTestSupport.h"
#include "Hover.h"
#include "RealBoxes.h"
#include "RealDialogs.h"
#include "StudioPoints.h"
#include "Typing.h"
#include "WindowInput.h"

#include "app/StartRequest.h"
#include "app/ViewWindow.h"
#include "app/studio/CharEditor.h"
#include "app/studio/CharsetView.h"
#include "app/studio/LayoutPanel.h"
#include "app/studio/StudioEdits.h"
#include "app/studio/StudioWindow.h"
#include "app/studio/ViewKeys.h"
#include "charimage/CellInfo.h"
#include "cli/Converter.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "widgets/RadioGroup.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <sstream>

namespace mosaikon {
namespace {

// Tests join file names to this with a leading slash, and the studio reports the same joined path
// back, so one spelling serves for both opening and comparing.
const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

// A click on a radio button's circle, where a user clicks.
void Click(QAbstractButton* button) {
    // A radio button reacts only over its circle and caption, so a click in the middle of a widget
    // stretched wider than its caption could miss. Eight pixels in from the left at half height
    // lands on the circle.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// What a control holds, as a user would read it off the panel.
QString StateText(const QWidget* control) {
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return QStringLiteral("item %1").arg(combo->currentIndex());
    if (const auto* box = qobject_cast<const QSpinBox*>(control))
        return QStringLiteral("number %1, text %2").arg(box->value()).arg(box->text());
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(control))
        return QStringLiteral("at %1").arg(slider->value());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (const auto* row = qobject_cast<const SwatchRow*>(control))
        return QStringLiteral("colour %1").arg(row->Chosen());
    return QStringLiteral("?");
}

std::string StateOf(const QWidget* control) {
    return StateText(control).toStdString();
}

// The choices a run is made with, to tell whether a key changed any of them.
std::string Summary(const RoadChoices& c) {
    QString palette;
    for (const TColor colour : c.palette)
        palette += QString::number(colour, 16) + QLatin1Char(' ');
    return QStringLiteral("size %1 aspect %2 offset %3,%4 palette %5dither %6 strength %7 "
                          "match %8 registers %9 own %10,%11,%12 resolution %13 limit %14 "
                          "method %15")
        .arg(c.sizeIndex)
        .arg(c.keepAspect)
        .arg(c.offsetX)
        .arg(c.offsetY)
        .arg(palette)
        .arg(static_cast<int>(c.process.dither))
        .arg(c.process.strength)
        .arg(c.process.brightnessIndex)
        .arg(static_cast<int>(c.registerMode))
        .arg(c.chosen.background)
        .arg(c.chosen.multicolor1)
        .arg(c.chosen.multicolor2)
        .arg(c.resolutionIndex)
        .arg(c.maxChars)
        .arg(static_cast<int>(c.reduceMethod))
        .toStdString();
}

// A key pressed and released as the window system delivers it to the studio's window.
void Press(QWidget* window, int key, Qt::KeyboardModifiers mods, const QString& text) {
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, mods, text, false, 1);
}

class StudioTest : public RealDialogsTest {
protected:
    // The studio was built on form1, so it goes before the base class takes the main window down.
    // If a test closed the window or never opened one, the pointer is null and the delete does
    // nothing.
    void TearDown() override {
        delete studio.data();
        RealDialogsTest::TearDown();
    }

    // A studio on the photograph with the converter's options.
    void Open(const std::vector<std::string>& options) {
        // The options are the ones the converter takes, so the same list can be given to
        // ConverterFile and the two outputs compared.
        std::vector<std::string> args = {"--studio"};
        args.insert(args.end(), options.begin(), options.end());
        const StartRequest request = ParseStartRequest(args);
        ASSERT_EQ(request.kind, StartRequest::Kind::Studio) << request.message;
        // Starts as true so that the check below proves StudioStartFor wrote false, and did not
        // just leave the variable alone.
        bool paletteFailure = true;
        const StudioStart start = StudioStartFor(request, paletteFailure);
        EXPECT_FALSE(paletteFailure);
        studio = new StudioWindow(form1);
        studio->show();
        // Open and Settle return void because ASSERT macros need that. A failed one leaves only
        // the helper, and the test that called it goes on.
        ASSERT_TRUE(studio->Begin(start));
        Settle();
    }

    // A studio on the photograph at the defaults, active, in edit mode (E pressed).
    void OpenInEditMode(const char* photo) {
        Open({(kPhotos + "/" + photo).toStdString()});
        studio->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
        QTest::keyClick(studio, Qt::Key_E);
        ASSERT_TRUE(studio->Edits->EditAction->isChecked());
    }

    // Waits until the studio shows the output of its latest change, with its figures. The
    // limit only guards against a hang: a best logo under the sanitizers on a loaded machine
    // takes more than a minute.
    void Settle() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !studio->Stale() && !studio->Busy() && studio->Shown(); }, 240000));
    }

    // The converter's files for the same options.
    QByteArray ConverterFile(std::vector<std::string> options, const char* flag, const char* name) {
        // The options come in by value, so adding the output flag, the path and --quiet leaves the
        // caller's list as it was for the next save. A file of the same name is written over by a
        // later call.
        const QString path = dir.filePath(QString::fromLatin1(name));
        options.push_back(flag);
        options.push_back(path.toStdString());
        options.push_back("--quiet");
        std::ostringstream out;
        std::ostringstream err;
        // The converter runs inside the test process with its streams caught in strings. What it
        // wrote to the error stream is printed only if the exit code is wrong.
        EXPECT_EQ(cli::RunCli(options, out, err), cli::kExitOk) << err.str();
        return ReadAll(path);
    }

    // Holds B down as a keyboard does: the press, the repeats while it is held (each a
    // release and a press marked as repeated), the release. Before shows all the while.
    void HoldB(int repeats) {
        QWindow* window = studio->windowHandle();
        const QString b = QStringLiteral("b");
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, b, false, 1);
        EXPECT_TRUE(studio->Before());
        for (int i = 0; i < repeats; ++i) {
            qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, b, true, 1);
            qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, b, true, 1);
            EXPECT_TRUE(studio->Before()) << "repeat " << i;
        }
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, b, false, 1);
        EXPECT_FALSE(studio->Before());
    }

    // With the focus on the control, B held and the zoom keys act on the view and leave the
    // control, the choices and the logo alone.
    void ExpectViewKeysPass(QWidget* control) {
        ASSERT_TRUE(control->isEnabled());
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const std::string state = StateOf(control);
        const std::string choices = Summary(studio->Choices());
        const int shown = studio->OutputsShown();

        HoldB(6);
        EXPECT_EQ(StateOf(control), state);

        if (control != studio->ZoomBox) {
            Press(studio, Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
            EXPECT_NE(studio->ZoomBox->currentIndex(), StudioWindow::kFitIndex);
            const int zoomed = studio->ZoomBox->currentIndex();
            Press(studio, Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
            EXPECT_EQ(studio->ZoomBox->currentIndex(), std::max(0, zoomed - 1));
            Press(studio, Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"));
            EXPECT_EQ(studio->ZoomBox->currentIndex(), StudioWindow::kFitIndex);
            EXPECT_EQ(StateOf(control), state);
        }
        EXPECT_TRUE(control->hasFocus());
        EXPECT_EQ(Summary(studio->Choices()), choices);
        EXPECT_FALSE(studio->Stale()) << "no new run";
        EXPECT_EQ(studio->OutputsShown(), shown);
    }

    // Turns null by itself when the window is destroyed, which is how the closing test sees the
    // end of the studio and why TearDown never deletes it twice.
    QPointer<StudioWindow> studio;
};

// The shown logo is checked against a second, direct run of the road with the choices read back
// from the panel, so a widget that fails to reach the road and a result that fails to reach the
// screen both show up here.
TEST_F(StudioTest, AChangeShowsTheNewOutputWithoutAnyButton) {
    const std::string photo = (kPhotos + "/coffee.png").toStdString();
    Open({photo});
    EXPECT_EQ(studio->windowTitle(), "Studio");
    EXPECT_EQ(studio->FileStatus->text(), "coffee.png");
    // A copy of the pixels, because the studio shows another result by the time they are compared.
    const std::vector<std::uint32_t> before = studio->Shown()->output.pixels;
    const int shown = studio->OutputsShown();
    EXPECT_TRUE(studio->CharsetStatus->text().startsWith("Charset: "))
        << studio->CharsetStatus->text().toStdString();

    // A user picks Atkinson in the dithering list with the keyboard, and types a new limit.
    studio->DitherBox->setFocus();
    // Each Down goes one row further, and Atkinson is the third row below the one the list starts
    // on. A method put in between would need one more key press.
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    EXPECT_EQ(studio->DitherBox->currentText(), "Atkinson");
    studio->LimitBox->setFocus();
    // With the old number selected, the typed digits replace it; without this they would be added
    // to it. Return then commits the value.
    studio->LimitBox->selectAll();
    QTest::keyClicks(studio->LimitBox, "160");
    QTest::keyClick(studio->LimitBox, Qt::Key_Return);
    Settle();
    // Only a lower bound: the list passes through other methods on its way to Atkinson, and
    // whether one of those gets as far as the screen depends on timing.
    EXPECT_GT(studio->OutputsShown(), shown);
    EXPECT_NE(studio->Shown()->output.pixels, before);

    // What it shows is the road's logo for the panel's choices, figures included.
    const RoadChoices choices = studio->Choices();
    // Read back from the panel to show that the keystrokes arrived, before the same choices drive
    // the run used for comparison.
    EXPECT_EQ(choices.process.dither, DitherMethod::Atkinson);
    EXPECT_EQ(choices.maxChars, 160);
    // The picture is loaded again from the file and the road is run right here, without the
    // studio's runner. Equal pixels then mean that the studio's way through its worker changes
    // nothing.
    auto picture = std::make_shared<KitImage>();
    ASSERT_TRUE(picture->Load(photo, 0));
    Road road;
    ASSERT_TRUE(road.Run({picture, nullptr}, choices));
    EXPECT_EQ(studio->Shown()->output.pixels, road.Result().output.pixels);
    // The limit is inclusive: exactly 160 characters would still be allowed.
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 160);
    // The figures are waited for on their own, as an optional that may still be empty when the
    // logo is already shown. Comparing at once could compare nothing with a number.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio->Figures().difference.has_value(); }));
    EXPECT_EQ(studio->Figures().difference, road.Result().figures.difference);
    EXPECT_EQ(studio->Figures().structure, road.Result().figures.structure);
    EXPECT_TRUE(studio->FiguresStatus->text().startsWith("Difference: "));
    EXPECT_TRUE(studio->StructureStatus->text().startsWith("Structure: "));
    // The first number is the count after reducing, 160 is the limit typed above, and the last is
    // the count before reducing, all taken from the separate run.
    EXPECT_EQ(studio->CharsetStatus->text(), QStringLiteral("Charset: %1 / 160 (%2 before Reduce)")
                                                 .arg(road.Result().image.GetCharCount())
                                                 .arg(road.Result().charsBefore));

    // A colour clicked in the $D022 row makes the shared colours the user's own.
    const QPoint swatch = studio->RegisterRows[1]->SwatchCentre(15);
    QTest::mouseClick(studio->RegisterRows[1], Qt::LeftButton, Qt::NoModifier, swatch);
    // The switch to own colours happens within the click, before the new output is there, so it is
    // checked ahead of Settle.
    EXPECT_TRUE(studio->OwnButton->isChecked());
    Settle();
    EXPECT_EQ(studio->Shown()->registers.multicolor1, 15);
    // Only the clicked register may change. The others must keep the colours of the earlier
    // result, for which the background of the separate run stands.
    EXPECT_EQ(studio->Shown()->registers.background, road.Result().registers.background);
}

// The order of steps matters: the search must be seen running before the newer change is made, or
// there would be nothing to overtake. The count of shown outputs and a recorder on the runner's
// signal then check the same thing from two sides.
TEST_F(StudioTest, ARunOvertakenByANewerChangeNeverShows) {
    Open({(kPhotos + "/chelsea.png").toStdString(), "--max-chars", "128", "--reduce-method",
          "cluster"});
    // Holds shared pointers to the results, so they can be looked at after the studio has moved on
    // to a newer one.
    std::vector<std::shared_ptr<const RoadResult>> seen;
    const auto record = [&seen](std::uint64_t, std::shared_ptr<const RoadResult> result) {
        seen.push_back(std::move(result));
    };

    // The search for the best colours starts, shows its progress over the last logo, and is
    // overtaken: from then on only the newer change's logo comes, never the search's.
    Click(studio->BestButton);
    // The visible progress bar is the proof that the search has begun. Clicking on without this
    // wait could replace the change before a run had started.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio->RedoProgress->isVisible(); }, 30000));
    // While the search runs, the logo on screen belongs to the earlier choices, and the studio has
    // to say so.
    EXPECT_TRUE(studio->Stale());
    EXPECT_TRUE(studio->RedoLabel->isVisible());
    const int shown = studio->OutputsShown();
    Click(studio->ProposalButton);
    // Connected after the newer change is made, so the list holds just what the runner reports
    // from then on. A late result of the search would be a second entry. Passing the studio as
    // context ties the connection to its lifetime.
    QObject::connect(studio->Runner(), &StudioRunner::OutputReady, studio, record);
    Settle();
    EXPECT_EQ(studio->OutputsShown(), shown + 1);
    ASSERT_EQ(seen.size(), 1u);
    // A result of the best-colours search carries a search value; the one for the proposed colours
    // has none. Its absence tells which of the two runs came through.
    EXPECT_FALSE(seen.front()->search.has_value());
    EXPECT_FALSE(studio->Shown()->search.has_value());
    // The newer change asked for the proposed colours, so the registers in use must be those of
    // the proposal.
    EXPECT_EQ(studio->Shown()->registers.background, studio->Shown()->proposal.background);
    EXPECT_FALSE(studio->RedoProgress->isVisible());

    // Many changes at once: only the last one's logo is shown.
    for (int limit : {136, 144, 152, 160, 168})
        studio->LimitBox->setValue(limit);
    Settle();
    EXPECT_EQ(studio->OutputsShown(), shown + 2);
    EXPECT_EQ(studio->Shown()->image.GetMaxChars(), 168);
}

// "Best" in the quality choice: the best logo for the limit, its progress shown while it is
// made; the choices it makes itself are held; on a picture drawn in C64 colours it is exact.
TEST_F(StudioTest, BestQualityMakesTheBestLogoAndShowsItsProgress) {
    const std::string legal = dir.filePath(QStringLiteral("legal.png")).toStdString();
    {
        std::ostringstream out, err;
        ASSERT_EQ(
            cli::RunCli({"--palette", "pepto", "--max-chars", "128", "--reduce-method", "cluster",
                         "--png", legal, "--quiet", (kPhotos + "/coffee.png").toStdString()},
                        out, err),
            cli::kExitOk)
            << err.str();
    }
    // The studio on a photograph first: the search behind Best shows its progress.
    Open({(kPhotos + "/coins.png").toStdString(), "--max-chars", "128"});
    EXPECT_TRUE(studio->MethodBox->isEnabled());
    studio->QualityBox->setFocus();
    QTest::keyClick(studio->QualityBox, Qt::Key_Down);
    EXPECT_EQ(studio->QualityBox->currentText(), "Best");
    EXPECT_TRUE(studio->Choices().bestQuality);
    EXPECT_FALSE(studio->MethodBox->isEnabled());
    EXPECT_FALSE(studio->ProposalButton->isEnabled());
    EXPECT_FALSE(studio->RegisterRows[0]->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio->RedoProgress->isVisible(); }, 30000));
    EXPECT_EQ(studio->RedoLabel->text(), "Making the best logo...");
    Settle();
    ASSERT_TRUE(studio->Shown()->bestWay.has_value());
    EXPECT_NE(*studio->Shown()->bestWay, BestWay::Exact);
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 128);
    auto photo = std::make_shared<KitImage>();
    ASSERT_TRUE(photo->Load((kPhotos + "/coins.png").toStdString(), 0));
    Road road;
    ASSERT_TRUE(road.Run({photo, nullptr}, studio->Choices()));
    EXPECT_EQ(studio->Shown()->output.pixels, road.Result().output.pixels);

    // A logo of MOSAIKON's own, opened with PEPTO: back exactly.
    studio->PaletteBox->setFocus();
    QTest::keyClick(studio->PaletteBox, Qt::Key_Down);
    QTest::keyClick(studio->PaletteBox, Qt::Key_Down);
    EXPECT_EQ(studio->Choices().palette, PeptoPreset());
    ASSERT_TRUE(studio->OpenPicture(QString::fromStdString(legal)));
    Settle();
    EXPECT_EQ(studio->QualityBox->currentText(), "Best");
    ASSERT_TRUE(studio->Shown()->bestWay.has_value());
    EXPECT_EQ(*studio->Shown()->bestWay, BestWay::Exact);
    EXPECT_EQ(studio->Shown()->output.pixels, studio->Shown()->input.pixels);

    // Best makes whole-screen logos at codes 0 up: with a first code typed, the choices
    // below rule again (and say so), and the logo takes their road.
    LayoutPanel* screen = studio->ScreenPanel;
    screen->FirstCodeBox->setFocus();
    screen->FirstCodeBox->selectAll();
    testing::TypeKeys(screen->FirstCodeBox, "64");
    QTest::keyClick(screen->FirstCodeBox, Qt::Key_Return);
    EXPECT_TRUE(studio->MethodBox->isEnabled());
    EXPECT_TRUE(studio->ProposalButton->isEnabled());
    EXPECT_FALSE(studio->QualityBox->toolTip().isEmpty());
    Settle();
    EXPECT_FALSE(studio->Shown()->bestWay.has_value());
    ASSERT_TRUE(studio->Shown()->area.has_value());
    screen->FirstCodeBox->selectAll();
    testing::TypeKeys(screen->FirstCodeBox, "0");
    QTest::keyClick(screen->FirstCodeBox, Qt::Key_Return);
    EXPECT_FALSE(studio->MethodBox->isEnabled());
    Settle();
    ASSERT_TRUE(studio->Shown()->bestWay.has_value());

    // Back to the choices below: they rule again.
    studio->QualityBox->setFocus();
    QTest::keyClick(studio->QualityBox, Qt::Key_Up);
    EXPECT_TRUE(studio->MethodBox->isEnabled());
    Settle();
    EXPECT_FALSE(studio->Shown()->bestWay.has_value());
}

// "Auto" in the palette choice (--palette auto): the preset the picture is made of, told in
// the entry, and taken again for each picture opened; a preset chosen then rules.
TEST_F(StudioTest, AutoPaletteTakesThePresetThePictureIsMadeOf) {
    struct Case {
        const char* preset;
        const Palette* palette;
        const char* shown;
    };
    const Case cases[] = {{"pepto", &PeptoPreset(), "Auto (PEPTO)"},
                          {"ccs", &CcsPreset(), "Auto (CCS)"},
                          {"vice", &VicePreset(), "Auto (VICE)"}};
    std::vector<std::string> logos;
    for (const Case& c : cases) {
        logos.push_back(dir.filePath(QStringLiteral("%1.png").arg(c.preset)).toStdString());
        std::ostringstream out, err;
        ASSERT_EQ(cli::RunCli({"--palette", c.preset, "--png", logos.back(), "--quiet",
                               (kPhotos + "/coffee.png").toStdString()},
                              out, err),
                  cli::kExitOk)
            << err.str();
    }
    Open({logos.front(), "--palette", "auto"});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].preset);
        if (i > 0) {
            ASSERT_TRUE(studio->OpenPicture(QString::fromStdString(logos[i])));
            Settle();
        }
        EXPECT_EQ(studio->PaletteBox->currentText(), cases[i].shown);
        EXPECT_EQ(studio->Choices().palette, *cases[i].palette);
        // The logo shown is the road's with that preset.
        auto picture = std::make_shared<KitImage>();
        ASSERT_TRUE(picture->Load(logos[i], 0));
        RoadChoices choices = studio->Choices();
        choices.palette = *cases[i].palette;
        Road road;
        ASSERT_TRUE(road.Run({picture, nullptr}, choices));
        EXPECT_EQ(studio->Shown()->output.pixels, road.Result().output.pixels);
    }
    // A photograph is made of none of them: VICE.
    ASSERT_TRUE(studio->OpenPicture(kPhotos + "/coins.png"));
    Settle();
    EXPECT_EQ(studio->PaletteBox->currentText(), "Auto (VICE)");
    EXPECT_EQ(studio->Choices().palette, VicePreset());
    // A preset chosen rules, and the entry no longer tells one.
    ASSERT_TRUE(studio->OpenPicture(QString::fromStdString(logos.front())));
    Settle();
    studio->PaletteBox->setFocus();
    QTest::keyClick(studio->PaletteBox, Qt::Key_Up);
    QTest::keyClick(studio->PaletteBox, Qt::Key_Up);
    Settle();
    EXPECT_EQ(studio->PaletteBox->currentText(), "CCS");
    EXPECT_EQ(studio->Choices().palette, CcsPreset());
    EXPECT_EQ(studio->PaletteBox->itemText(studio->PaletteBox->findText("Auto")), "Auto");
}

// The search must be under way when the window closes, so the test again waits for the progress
// bar first. The wait at the end allows five seconds for the window to be gone.
TEST_F(StudioTest, ClosingDuringASearchEndsItAtOnce) {
    Open(
        {(kPhotos + "/ihc.png").toStdString(), "--max-chars", "128", "--reduce-method", "cluster"});
    Click(studio->BestButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio->RedoProgress->isVisible(); }, 30000));
    studio->close(); // the window goes with its worker
    // Waiting runs the event loop and lets deferred deletions happen. The pointer turns null once
    // the window is destroyed, and TearDown then has nothing left to delete.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.isNull(); }, 5000));
}

// One list of options feeds both the studio and the converter, and the files are compared byte for
// byte. A choice that is lost or read differently on one of the two ways changes the bytes.
TEST_F(StudioTest, SavesWriteTheConvertersFilesForTheSameOptions) {
    const std::vector<std::string> options = {(kPhotos + "/rocket.jpg").toStdString(),
                                              "--keep-aspect",
                                              "--dither",
                                              "bayer4",
                                              "--dither-strength",
                                              "70",
                                              "--max-chars",
                                              "192",
                                              "--reduce-method",
                                              "cluster",
                                              "--registers",
                                              "0,11,12"};
    Open(options);
    // A keyboard shortcut works only in the active window, so Ctrl+S sent earlier could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));

    // Ctrl+S while the studio is active: Save PRG, the name proposed from the picture's.
    Asked asked;
    // The answer is set up before the key press, because the dialog has to find someone to answer
    // it once it is open. The returned flag turns true when that has happened, and `asked` keeps
    // what the dialog showed.
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("logo.prg"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    EXPECT_EQ(asked.title, "Save C64 picture:");
    EXPECT_EQ(ReadAll(dir.filePath("logo.prg")), ConverterFile(options, "--prg", "cli.prg"));

    // Each row pairs a menu action with the converter's flag for the same kind of file, so a new
    // kind of save is tested by adding one row.
    const struct {
        QAction* action;
        const char* file;
        int filter;
        const char* flag;
    } saves[] = {// Names that begin differently: the dialog offers no completion.
                 {studio->SaveBmpAction, "picture.bmp", 1, "--bmp"},
                 {studio->SavePngAction, "zoomed.png", 1, "--png"},
                 {studio->SaveRunnableAction, "show.prg", 1, "--runnable-prg"},
                 {studio->ExportAction, "source.s", 1, "--asm"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        // A fresh flag for each dialog; the one left from the save before is already true and
        // would prove nothing.
        ran = AnswerFileDialog(*studio, dir.path(), QString::fromLatin1(save.file), save.filter,
                               asked);
        // Triggering the action comes back only after the dialog is answered and closed, so the
        // flag is checked right away and the file is ready to read.
        save.action->trigger();
        ASSERT_TRUE(*ran);
        // The converter writes cli.out anew for each row, and it is read back before the next row
        // replaces it.
        EXPECT_EQ(ReadAll(dir.filePath(QString::fromLatin1(save.file))),
                  ConverterFile(options, save.flag, "cli.out"));
    }
}

// The screen options: --studio takes them onto the "Screen" group, a save is the converter's
// file for them, and a change typed there runs the road with it.
TEST_F(StudioTest, TheScreenGroupHoldsTheAreaCodesAndFontAndSavesTheConvertersFile) {
    QByteArray font(8 * 64, 0);
    for (int i = 0; i < font.size(); ++i)
        if (i / 8 != 32)
            font[i] = static_cast<char>((i * 29) | 0x11);
    const QString fontFile = dir.filePath(QStringLiteral("font.bin"));
    {
        QFile out(fontFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(font);
    }
    const std::vector<std::string> options = {(kPhotos + "/chelsea.png").toStdString(),
                                              "--keep-aspect",
                                              "--area",
                                              "2,14,36,11",
                                              "--pad",
                                              "6",
                                              "--first-char",
                                              "80",
                                              "--reserve",
                                              "100-109",
                                              "--font",
                                              fontFile.toStdString(),
                                              "--fill-colour",
                                              "1"};
    Open(options);
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    LayoutPanel* panel = studio->ScreenPanel;
    EXPECT_EQ(panel->AreaX->value(), 2);
    EXPECT_EQ(panel->AreaY->value(), 14);
    EXPECT_EQ(panel->AreaW->value(), 36);
    EXPECT_EQ(panel->AreaH->value(), 11);
    EXPECT_EQ(panel->FirstCodeBox->value(), 80);
    EXPECT_EQ(panel->ReserveEdit->text(), "100-109");
    EXPECT_EQ(panel->FontLabel->text(), "font.bin (64 characters)");
    EXPECT_EQ(panel->PadBox->currentIndex(), 7);
    EXPECT_EQ(panel->FillColourBox->value(), 1);
    EXPECT_EQ(panel->FillCodeBox->text(), "empty");
    ASSERT_TRUE(studio->Shown()->area.has_value());
    EXPECT_TRUE(studio->CharsetStatus->text().startsWith("Own chars: "))
        << studio->CharsetStatus->text().toStdString();
    // The charset grid holds every code, the font's 64 marked as kept, the own from 80 on.
    EXPECT_EQ(studio->Charset->CharCount(), 256);
    EXPECT_TRUE(studio->Charset->Kept(63));
    EXPECT_FALSE(studio->Charset->Kept(64));
    EXPECT_GE(studio->Charset->Uses(32), 1000 - 36 * 11); // the fill: the font's space
    int uses = 0;
    for (int code = 0; code < 256; ++code)
        uses += studio->Charset->Uses(code);
    EXPECT_EQ(uses, 1000);
    EXPECT_EQ(studio->Charset->Uses(79), 0);
    EXPECT_GT(studio->Charset->Uses(80), 0);

    Asked asked;
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("logo.prg"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    EXPECT_EQ(ReadAll(dir.filePath("logo.prg")), ConverterFile(options, "--prg", "cli.prg"));
    // The exports for assembler hold the area, as the converter's.
    ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("strip.s"), 1, asked);
    studio->ExportAction->trigger();
    ASSERT_TRUE(*ran);
    // (The converter's file has the same name, so that the names in it are the same.)
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cli")));
    const QByteArray studioSource = ReadAll(dir.filePath("strip.s"));
    EXPECT_TRUE(studioSource.contains("strip_area_x = 2\n"));
    EXPECT_EQ(studioSource, ConverterFile(options, "--asm", "cli/strip.s"));

    // The user makes the area narrower and reserves more codes, by typing.
    const int shown = studio->OutputsShown();
    panel->AreaW->setFocus();
    panel->AreaW->selectAll();
    testing::TypeKeys(panel->AreaW, "20");
    QTest::keyClick(panel->AreaW, Qt::Key_Return);
    panel->ReserveEdit->setFocus();
    panel->ReserveEdit->selectAll();
    testing::TypeKeys(panel->ReserveEdit, "100-109,200,201,202,7");
    QTest::keyClick(panel->ReserveEdit, Qt::Key_Return);
    Settle();
    EXPECT_GT(studio->OutputsShown(), shown);
    EXPECT_EQ(panel->ReserveEdit->text(), "7,100-109,200-202");
    const RoadChoices choices = studio->Choices();
    EXPECT_EQ(choices.layout.area, (CellArea{2, 14, 20, 11}));
    EXPECT_EQ(choices.layout.reserved.count(), 14u);
    // Not a list: the codes in force come back.
    panel->ReserveEdit->selectAll();
    testing::TypeKeys(panel->ReserveEdit, "1-2-3");
    QTest::keyClick(panel->ReserveEdit, Qt::Key_Return);
    EXPECT_EQ(panel->ReserveEdit->text(), "7,100-109,200-202");
    EXPECT_EQ(studio->Choices().layout, choices.layout);

    // "Copy converter command" puts the command for exactly this logo on the clipboard.
    studio->CopyCommandAction->trigger();
    const QString line = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(line.startsWith("mosaikon-cli ")) << line.toStdString();
    EXPECT_TRUE(line.contains("--area 2,14,20,11")) << line.toStdString();
    std::vector<std::string> args;
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts).mid(1))
        args.push_back(word.toStdString());
    C64CharImage image = studio->Shown()->image;
    const auto& bytes = image.BuildPrgImage();
    EXPECT_EQ(ConverterFile(args, "--prg", "copied.prg"),
              QByteArray(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<qsizetype>(bytes.size())));

    // "No font" drops the font and runs again.
    QTest::mouseClick(panel->NoFontButton, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(studio->Choices().layout.font.empty());
    EXPECT_EQ(panel->FontLabel->text(), "No font");
}

// An area made narrower and whole again, then a first code typed: the logo on the whole
// screen at other codes is made (from the whole work picture, not the narrow area's), the
// same as a road that never ran before gives.
TEST_F(StudioTest, AFirstCodeAfterTheAreaWasWholeAgainMakesTheLogo) {
    Open({(kPhotos + "/chelsea.png").toStdString()});
    LayoutPanel* panel = studio->ScreenPanel;
    const auto type = [](QSpinBox* box, const char* text) {
        box->setFocus();
        box->selectAll();
        testing::TypeKeys(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type(panel->AreaW, "20");
    Settle();
    ASSERT_TRUE(studio->Shown()->area.has_value());
    type(panel->AreaW, "40");
    Settle();
    EXPECT_FALSE(studio->Shown()->area.has_value());
    type(panel->FirstCodeBox, "64");
    Settle();
    EXPECT_FALSE(studio->RedoLabel->isVisible()) << studio->RedoLabel->text().toStdString();
    ASSERT_TRUE(studio->Shown()->area.has_value());
    EXPECT_EQ(studio->Shown()->area->lowCode, 64);
    auto photo = std::make_shared<KitImage>();
    ASSERT_TRUE(photo->Load((kPhotos + "/chelsea.png").toStdString(), 0));
    Road road;
    ASSERT_TRUE(road.Run({photo, nullptr}, studio->Choices()));
    EXPECT_EQ(studio->Shown()->output.pixels, road.Result().output.pixels);
}

// The area is framed on the view and dragged there by its edges and corners, a whole cell at
// a time; the boxes follow and the road runs again.
TEST_F(StudioTest, TheAreaIsDraggedOnTheViewByItsEdges) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--area", "4,8,32,8"});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
    ASSERT_TRUE(studio->Canvas->Area().has_value());
    EXPECT_EQ(*studio->Canvas->Area(), (CellArea{4, 8, 32, 8}));
    // Where the output stands now: the view is laid out again as the studio's parts change.
    const auto slot = [this] { return studio->Canvas->Layout().places.at(StudioWindow::kOutput); };
    const auto view = [&slot](int x, int y) {
        const ViewSlot place = slot();
        return QPoint(place.left + ToView(x, place.source.width, place.width),
                      place.top + ToView(y, place.source.height, place.height));
    };
    const double scale = static_cast<double>(slot().width) / slot().source.width;
    const auto drag = [this](QPoint from, QPoint to) {
        testing::MoveMouse(studio->Canvas, from);
        QTest::mousePress(studio->Canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(studio->Canvas, from + (to - from) * step / 4);
        QTest::mouseRelease(studio->Canvas, Qt::LeftButton, Qt::NoModifier, to);
    };
    const int shown = studio->OutputsShown();
    // The right edge (x = 288) two cells to the right.
    drag(view(288, 96), view(288, 96) + QPoint(static_cast<int>(16 * scale), 0));
    EXPECT_EQ(studio->ScreenPanel->AreaW->value(), 34);
    EXPECT_EQ(studio->ScreenPanel->AreaX->value(), 4);
    // The run for the new area ends before the next drag is aimed: the view may lay itself
    // out again when its answer comes.
    Settle();
    // The top-left corner a cell up and a cell to the left.
    drag(view(32, 64),
         view(32, 64) - QPoint(static_cast<int>(8 * scale), static_cast<int>(8 * scale)));
    const CellArea dragged{3, 7, 35, 9};
    EXPECT_EQ(studio->Choices().layout.area, dragged);
    EXPECT_EQ(*studio->Canvas->Area(), dragged);
    Settle();
    EXPECT_GT(studio->OutputsShown(), shown);
    ASSERT_TRUE(studio->Shown()->area.has_value());
    EXPECT_EQ(studio->Shown()->area->cells, dragged);
    // A press in the middle of the area takes no edge: the area stays.
    drag(view(150, 96), view(200, 120));
    EXPECT_EQ(studio->Choices().layout.area, dragged);
}

// "Font..." opens the file dialog; a file of the wrong size is told in the load error box with
// its reason and changes nothing, a C64 program file of 64 characters is taken.
TEST_F(StudioTest, AFontIsChosenInTheFileDialogAndABadOneIsTold) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--area", "0,17,40,8"});
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    LayoutPanel* panel = studio->ScreenPanel;
    const auto write = [this](const char* name, int size) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray bytes(size, 0);
        for (int i = 2; i < size; ++i)
            bytes[i] = static_cast<char>((i - 2) / 8 == 32 ? 0 : i * 7 + 1);
        bytes[1] = 0x30; // a load address of $3000 for the program file
        out.write(bytes);
    };
    write("odd.bin", 13);
    write("font.prg", 2 + 64 * 8);

    Asked asked;
    auto answered = AnswerFileDialog(*studio, dir.path(), QStringLiteral("odd.bin"), 1, asked);
    QString shown;
    const auto boxed = OnNextModal<QMessageBox>(*studio, [&shown](QMessageBox* box) {
        shown = box->windowTitle() + " / " + box->text() + " / " + box->informativeText();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(panel->FontButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && *boxed; }, 10000));
    EXPECT_EQ(asked.title, "Load font:");
    EXPECT_TRUE(shown.startsWith("Load error: / Can't load selected font!")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("13 bytes")) << shown.toStdString();
    EXPECT_EQ(panel->FontLabel->text(), "No font");
    EXPECT_FALSE(panel->NoFontButton->isEnabled());
    EXPECT_TRUE(studio->Choices().layout.font.empty());

    answered = AnswerFileDialog(*studio, dir.path(), QStringLiteral("font.prg"), 1, asked);
    QTest::mouseClick(panel->FontButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000));
    EXPECT_EQ(panel->FontLabel->text(), "font.prg (64 characters)");
    ASSERT_EQ(studio->Choices().layout.font.size(), 64u);
    EXPECT_EQ(studio->Choices().layout.font[0][0], 2 * 7 + 1); // the load address is no character
    Settle();
    ASSERT_TRUE(studio->Shown()->area.has_value());
    EXPECT_EQ(studio->Shown()->image.ScreenCodes[0], 32); // the fill: the font's space
    EXPECT_TRUE(studio->ConverterCommandText().contains("--font " + dir.filePath("font.prg")));
}

// The converter takes the studio's limits: 64 characters from the command line stand in the
// limit box, the logo fits them, and Save PRG writes the converter's file.
TEST_F(StudioTest, StartsAtALimitBelowTheTrackBarsAndSavesTheConvertersPrg) {
    const std::vector<std::string> options = {(kPhotos + "/coffee.png").toStdString(),
                                              "--max-chars", "64"};
    Open(options);
    EXPECT_EQ(studio->LimitBox->value(), 64);
    EXPECT_EQ(studio->Choices().maxChars, 64);
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 64);
    EXPECT_TRUE(studio->CharsetStatus->text().contains(QStringLiteral(" / 64 ")))
        << studio->CharsetStatus->text().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    Asked asked;
    auto ran = AnswerFileDialog(*studio, dir.path(), QStringLiteral("logo.prg"), 1, asked);
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    EXPECT_EQ(ReadAll(dir.filePath("logo.prg")), ConverterFile(options, "--prg", "cli.prg"));
}

// A failed load must leave three things as they were: the file the studio names, the picture it
// works on and the logo it shows.
TEST_F(StudioTest, APictureThatCannotBeReadIsToldAndChangesNothing) {
    Open({(kPhotos + "/coffee.png").toStdString()});
    const std::vector<std::uint32_t> output = studio->Shown()->output.pixels;
    // The six bytes are the beginning of the eight-byte PNG signature, so the file looks like a
    // PNG and ends before any picture data. The length is given explicitly, and the array holds
    // just these bytes.
    const QString broken = testing::WriteFileIn(dir, "broken.png", QByteArray("\x89PNG\r\n", 6));
    // In place before the call, since the message box is closed by this helper while OpenPicture
    // is still running.
    testing::BoxAnswerer boxes(testing::CloseBy::Click);
    EXPECT_FALSE(studio->OpenPicture(broken));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].Line(), "Can't load selected picture! / Load error:");
    // The reason is only checked for being there, as its wording comes from the loading code and
    // is no matter of this test.
    EXPECT_FALSE(boxes.seen[0].reason.isEmpty());
    EXPECT_EQ(studio->PictureFile(), kPhotos + "/coffee.png");
    EXPECT_EQ(studio->Shown()->output.pixels, output);
}

TEST_F(StudioTest, TheViewsKeysActWhereverTheFocusIsAndNeverReachAControl) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--max-chars", "128", "--dither",
          "floyd-steinberg"});
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));

    // Every kind of control on the panel and above the view.
    const struct {
        const char* name;
        QWidget* control;
    } controls[] = {{"fit", studio->FitButton},
                    {"keep aspect", studio->KeepAspectBox},
                    {"palette", studio->PaletteBox},
                    {"dithering", studio->DitherBox},
                    {"strength", studio->StrengthSlider},
                    {"match", studio->MatchBox},
                    {"proposal", studio->ProposalButton},
                    {"$D021", studio->RegisterRows[0]},
                    {"resolution", studio->ResolutionBox},
                    {"limit", studio->LimitBox},
                    {"reduction", studio->MethodBox},
                    {"zoom", studio->ZoomBox},
                    {"pal shape", studio->PalBox},
                    {"grid", studio->GridBox}};
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        ExpectViewKeysPass(c.control);
    }

    // Stevenson-Arce chosen on the dithering list with the keyboard, as a user does.
    studio->DitherBox->setFocus(Qt::MouseFocusReason);
    Press(studio, Qt::Key_Up, Qt::NoModifier, QString());
    EXPECT_EQ(studio->DitherBox->currentText().toStdString(), "Stevenson-Arce");
    Settle();
    {
        SCOPED_TRACE("dithering at Stevenson-Arce");
        ExpectViewKeysPass(studio->DitherBox);
    }

    // With the dithering list open, B is the view's there too; Escape closes the list.
    Press(studio, Qt::Key_F4, Qt::NoModifier, QString());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    const int row = studio->DitherBox->view()->currentIndex().row();
    HoldB(3);
    EXPECT_EQ(studio->DitherBox->view()->currentIndex().row(), row);
    Press(studio, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(studio->DitherBox->currentText().toStdString(), "Stevenson-Arce");
    EXPECT_FALSE(studio->Stale());
    studio->activateWindow(); // back to the studio, as after any popup
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));

    // The offsets, once the picture is placed at its own size.
    Click(studio->OriginalButton);
    Settle();
    for (QWidget* control : {static_cast<QWidget*>(studio->OriginalButton),
                             static_cast<QWidget*>(studio->OffsetXBox)}) {
        SCOPED_TRACE(control->metaObject()->className());
        ExpectViewKeysPass(control);
    }

    // A number box being edited still takes its digits, B or not in between.
    studio->LimitBox->setFocus(Qt::MouseFocusReason);
    Press(studio, Qt::Key_A, Qt::ControlModifier, QString());
    Press(studio, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    HoldB(2);
    Press(studio, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"));
    Press(studio, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    EXPECT_EQ(studio->LimitBox->text().toStdString(), "160");
    Press(studio, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(studio->LimitBox->value(), 160);
    Settle();
    EXPECT_EQ(studio->Shown()->image.GetMaxChars(), 160);

    // A text field (one put into the studio here) types the letter; B let go there, after
    // it took the focus while B was held, ends Before all the same.
    auto* field = new QLineEdit(studio);
    field->show();
    studio->DitherBox->setFocus(Qt::MouseFocusReason);
    qt_handleKeyEvent(studio->windowHandle(), QEvent::KeyPress, Qt::Key_B, Qt::NoModifier,
                      QStringLiteral("b"), false, 1);
    EXPECT_TRUE(studio->Before());
    field->setFocus(Qt::MouseFocusReason);
    qt_handleKeyEvent(studio->windowHandle(), QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier,
                      QStringLiteral("b"), false, 1);
    EXPECT_FALSE(studio->Before());
    Press(studio, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(field->text().toStdString(), "b");
    EXPECT_FALSE(studio->Before());
    delete field;

    // B held while another window takes the keyboard: its release goes there, and Before ends
    // all the same.
    qt_handleKeyEvent(studio->windowHandle(), QEvent::KeyPress, Qt::Key_B, Qt::NoModifier,
                      QStringLiteral("b"), false, 1);
    EXPECT_TRUE(studio->Before());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(studio->Before());
}

TEST_F(StudioTest, ViewFitsInTwoRowsShowsBeforeAndMarksAChar) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--max-chars", "128"});
    studio->resize(700, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
    QTest::qWait(50);
    const ViewLayout& wide = studio->Canvas->Layout();
    ASSERT_EQ(wide.places.size(), 3u);
    EXPECT_GT(wide.places[2].top, wide.places[0].top) << "taller than wide: two rows";
    studio->resize(1400, 700);
    QTest::qWait(50);
    EXPECT_EQ(studio->Canvas->Layout().places[2].top, studio->Canvas->Layout().places[0].top);

    // Ctrl+plus leaves Fit for a whole-number zoom; Ctrl+0 fits again.
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    QTest::keyClick(studio, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NE(studio->ZoomBox->currentIndex(), StudioWindow::kFitIndex);
    QTest::keyClick(studio, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(studio->ZoomBox->currentIndex(), StudioWindow::kFitIndex);

    // B held shows the input picture in the output's place.
    QTest::keyPress(studio, Qt::Key_B);
    EXPECT_TRUE(studio->Before());
    QTest::keyRelease(studio, Qt::Key_B);
    EXPECT_FALSE(studio->Before());

    // A click on a character marks its cells; hovering a cell lights its character.
    CharsetView* charset = studio->Charset;
    ASSERT_GT(charset->CharCount(), 3);
    QTest::mouseClick(charset, Qt::LeftButton, Qt::NoModifier, charset->TileRect(2).center());
    EXPECT_EQ(charset->Marked(), 2);
    const std::vector<int> cells = CellsWithChar(studio->Shown()->image, 2);
    EXPECT_EQ(static_cast<int>(cells.size()), charset->Uses(2));
    const ViewSlot& output = studio->Canvas->Layout().places[StudioWindow::kOutput];
    const int cell = cells.front();
    const QPoint inCell(output.left + ToView((cell % 40) * 8 + 3, 320, output.width),
                        output.top + ToView((cell / 40) * 8 + 3, 200, output.height));
    testing::MoveMouse(studio->Canvas, inCell);
    EXPECT_EQ(charset->Lit(), 2);
    EXPECT_TRUE(studio->InfoLabel->text().contains("char 2"))
        << studio->InfoLabel->text().toStdString();

    // In "Original" the input picture follows a drag: the offset moves the other way.
    Click(studio->OriginalButton);
    Settle();
    const ViewSlot input = studio->Canvas->Layout().places[StudioWindow::kInput];
    const QPoint from(input.left + input.width / 2, input.top + input.height / 2);
    const QPoint to = from - QPoint(40, 24);
    QTest::mousePress(studio->Canvas, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, studio->Canvas->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(studio->Canvas, &move);
    QTest::mouseRelease(studio->Canvas, Qt::LeftButton, Qt::NoModifier, to);
    const double scale = static_cast<double>(input.width) / 320;
    EXPECT_EQ(studio->OffsetXBox->value(), static_cast<int>(std::lround(40 / scale)));
    EXPECT_EQ(studio->OffsetYBox->value(), static_cast<int>(std::lround(24 / scale)));
    Settle();
    EXPECT_EQ(studio->Shown()->placement.offsetX, studio->OffsetXBox->value());
}

TEST_F(StudioTest, FitUsesTheViewOutputOnlyAndAZoomedViewIsCentred) {
    Open({(kPhotos + "/chelsea.png").toStdString(), "--max-chars", "128"});
    studio->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
    QTest::qWait(50);
    QWidget* viewport = studio->Scroll->viewport();
    const auto expectCentred = [&](const ViewLayout& layout) {
        ASSERT_FALSE(layout.places.empty());
        int left = layout.width, right = 0, top = layout.height, bottom = 0;
        for (const ViewSlot& slot : layout.places) {
            left = std::min(left, slot.left);
            right = std::max(right, slot.left + slot.width);
            top = std::min(top, slot.captionTop);
            bottom = std::max(bottom, slot.top + slot.height);
        }
        EXPECT_EQ(layout.width, viewport->width());
        EXPECT_EQ(layout.height, viewport->height());
        EXPECT_NEAR(left, viewport->width() - right, 1);
        EXPECT_NEAR(top, viewport->height() - bottom, 1);
    };

    // In a 1280 x 800 studio the three pictures take a 2 x 2 grid, larger than in one row
    // (which gave 270 x 168 each), the output under the middle of the two above it.
    {
        const ViewLayout& layout = studio->Canvas->Layout();
        ASSERT_EQ(layout.places.size(), 3u);
        EXPECT_EQ(studio->PerRow(), 2);
        EXPECT_EQ(layout.places[1].top, layout.places[0].top);
        EXPECT_GT(layout.places[2].top, layout.places[0].top);
        const int oneRow = LayOutPictures(std::vector<PictureSize>(3),
                                          FitScale(std::vector<PictureSize>(3), false,
                                                   viewport->width(), viewport->height()))
                               .places[0]
                               .width;
        EXPECT_GT(layout.places[0].width, oneRow * 5 / 4);
        EXPECT_NEAR(layout.places[2].left + layout.places[2].width / 2, viewport->width() / 2, 1);
        expectCentred(layout);
    }
    // Wide and low: one row.
    studio->resize(1600, 420);
    QTest::qWait(50);
    EXPECT_EQ(studio->PerRow(), 3);
    EXPECT_EQ(studio->Canvas->Layout().places[2].top, studio->Canvas->Layout().places[0].top);
    expectCentred(studio->Canvas->Layout());
    studio->resize(1280, 800);
    QTest::qWait(50);

    // Output only: the output alone, as large as the view takes it, and what the mouse is
    // over is the output.
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    ASSERT_TRUE(studio->OutputOnlyBox->isChecked());
    EXPECT_EQ(studio->ShownPictures(), std::vector<int>{StudioWindow::kOutput});
    const ViewLayout& alone = studio->Canvas->Layout();
    ASSERT_EQ(alone.places.size(), 1u);
    EXPECT_GT(alone.places[0].width, 2 * 320);
    expectCentred(alone);
    const QPoint middle(alone.places[0].left + alone.places[0].width / 2,
                        alone.places[0].top + alone.places[0].height / 2);
    testing::MoveMouse(studio->Canvas, middle);
    EXPECT_TRUE(studio->InfoLabel->text().startsWith("Output Picture: pixel 160, 100"))
        << studio->InfoLabel->text().toStdString();

    // At 2x it stands in the middle of the view, with nothing to scroll.
    studio->ZoomBox->setCurrentIndex(1);
    const ViewLayout& twice = studio->Canvas->Layout();
    ASSERT_EQ(twice.places.size(), 1u);
    EXPECT_EQ(twice.places[0].width, 640);
    expectCentred(twice);
    EXPECT_FALSE(studio->Scroll->horizontalScrollBar()->isVisible());

    // All three zoomed keep the grid and scroll; Ctrl+wheel over the output keeps its pixel
    // under the mouse as far as the scrolling reaches.
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    studio->ZoomBox->setCurrentIndex(StudioWindow::kFitIndex);
    QScrollBar* across = studio->Scroll->horizontalScrollBar();
    QScrollBar* down = studio->Scroll->verticalScrollBar();
    const struct {
        const char* where;
        double x, y; // on the output, 0-1
    } points[] = {{"the output's middle", 0.5, 0.5},
                  {"its upper left", 0.2, 0.25},
                  {"its lower right", 0.9, 0.8}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.where);
        studio->ZoomBox->setCurrentIndex(StudioWindow::kFitIndex);
        const ViewSlot output = studio->Canvas->Layout().places[StudioWindow::kOutput];
        const QPoint mouse(output.left + static_cast<int>(output.width * p.x),
                           output.top + static_cast<int>(output.height * p.y));
        const std::optional<ViewHit> under =
            HitTest(studio->Canvas->Layout(), mouse.x(), mouse.y());
        ASSERT_TRUE(under.has_value());
        for (int step = 0; step < 2; ++step) { // to 2x, then 3x
            QWheelEvent wheel(QPointF(mouse), QPointF(viewport->mapToGlobal(mouse)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_EQ(studio->ZoomBox->currentIndex(), 2);
        EXPECT_EQ(studio->PerRow(), 2);
        EXPECT_GT(across->maximum(), 0);
        EXPECT_GT(down->maximum(), 0);
        const QPoint content = mouse + QPoint(across->value(), down->value());
        const std::optional<ViewHit> still =
            HitTest(studio->Canvas->Layout(), content.x(), content.y());
        ASSERT_TRUE(still.has_value());
        EXPECT_EQ(still->slot, StudioWindow::kOutput);
        // Where the scrolling stops short, the view stands at that end.
        if (across->value() > 0 && across->value() < across->maximum())
            EXPECT_NEAR(still->x, under->x, 1);
        else
            EXPECT_TRUE(across->value() == 0 ? still->x >= under->x : still->x <= under->x);
        if (down->value() > 0 && down->value() < down->maximum())
            EXPECT_NEAR(still->y, under->y, 1);
        else
            EXPECT_TRUE(down->value() == 0 ? still->y >= under->y : still->y <= under->y);
    }
}

TEST_F(StudioTest, TheCharsetGridShowsEveryCharacterOnTheBackgroundColour) {
    // A picture white on the left, black on the right: the top-left cell an all-white
    // character (which the black cells may share with another colour).
    QImage halves(320, 200, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 160; ++x)
            halves.setPixel(x, y, qRgb(255, 255, 255));
    const QString picture = dir.filePath(QStringLiteral("halves.png"));
    ASSERT_TRUE(halves.save(picture));

    const struct {
        const char* background;
        const char* registers;
        int code;
    } cases[] = {{"black", "0,11,12", 0}, {"blue", "6,11,12", 6}, {"white", "1,11,12", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        delete studio.data();
        Open({picture.toStdString(), "--registers", c.registers});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
        CharsetView* charset = studio->Charset;
        ASSERT_GE(charset->CharCount(), 1);
        const TColor vice = VicePreset()[static_cast<std::size_t>(c.code)];
        const QColor background(static_cast<int>(vice & 0xFF), static_cast<int>((vice >> 8) & 0xFF),
                                static_cast<int>((vice >> 16) & 0xFF)); // $00BBGGRR
        const QImage grab = charset->grab().toImage();
        const CharsetGrid grid = charset->Grid();
        EXPECT_GE(grid.zoom, 2);
        const int white = studio->Shown()->image.ScreenCodes[0]; // the top-left cell's
        const CharsetGrid::Box character = grid.Character(white);
        const CharsetGrid::Box tile = grid.Tile(white);
        EXPECT_EQ(character.width, 8 * grid.zoom);
        // The character's pixels white, the room around it the background colour.
        for (const QPoint at :
             {QPoint(character.left, character.top),
              QPoint(character.left + character.width - 1, character.top + character.height - 1),
              QPoint(character.left + character.width / 2, character.top + character.height / 2)})
            EXPECT_EQ(grab.pixelColor(at), QColor(Qt::white)) << at.x() << ", " << at.y();
        EXPECT_EQ(grab.pixelColor(tile.left, tile.top), background);
        EXPECT_EQ(grab.pixelColor(character.left - 1, character.top), background);
        // A thin line around the tile, unlike both.
        const QColor line = grab.pixelColor(tile.left - 1, tile.top + tile.height / 2);
        EXPECT_NE(line, background);
        EXPECT_NE(line, QColor(Qt::white));
        EXPECT_EQ(grab.pixelColor(tile.left + tile.width, tile.top + tile.height / 2), line);
    }
}

TEST_F(StudioTest, TheCharsetGridGrowsWithItsPanel) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--max-chars", "128"});
    studio->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
    auto* split = qobject_cast<QSplitter*>(studio->CharsetScroll->parentWidget());
    ASSERT_NE(split, nullptr);
    ASSERT_GT(studio->Charset->CharCount(), 64);
    int last = 0;
    for (const int room : {110, 260, 520}) {
        SCOPED_TRACE(room);
        const int total = split->sizes()[0] + split->sizes()[1];
        split->setSizes({total - room, room});
        QTest::qWait(20);
        const CharsetGrid grid = studio->Charset->Grid();
        EXPECT_GE(grid.zoom, 2);
        EXPECT_GT(grid.zoom, last) << "larger with more room";
        // Every character in sight once the grid grows past 2x.
        if (grid.zoom > 2) {
            EXPECT_LE(grid.Height(), studio->CharsetScroll->viewport()->height());
        }
        last = grid.zoom;
        // A click on a character's tile marks that character.
        const QPoint on = studio->Charset->TileRect(5).center();
        QTest::mouseClick(studio->Charset, Qt::LeftButton, Qt::NoModifier, on);
        EXPECT_EQ(studio->Charset->Marked(), 5);
        QTest::mouseClick(studio->Charset, Qt::LeftButton, Qt::NoModifier, on);
        EXPECT_EQ(studio->Charset->Marked(), -1);
    }
}

// The main window's state is copied before the studio opens and compared after the studio has made
// changes of its own, so something shared between the two by mistake would show.
TEST_F(StudioTest, OpenedFromTheMainWindowItStartsThereAndLeavesItAlone) {
    TForm2* load = windows->Form2;
    // Set up before the load starts, since the dialog opens during LoadPictureFile and the call
    // needs it answered to come back.
    const auto done = testing::WhenShown(load, [load] { load->Button2->click(); });
    form1->LoadPictureFile(kPhotos + "/astronaut.png", 4);
    ASSERT_TRUE(*done);
    QTest::mouseClick(form1->Button2, Qt::LeftButton);
    // Picks colour 6 by hand, so the studio must start with own colours and this background, not
    // with a proposal.
    form1->RadioGroup1->SetItemIndex(6);
    const std::vector<std::uint32_t> input = form1->Image1->Bitmap().pixels;
    const std::vector<std::uint32_t> work = form1->Image2->Bitmap().pixels;

    form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1));
    QTest::keyClick(form1, Qt::Key_T, Qt::ControlModifier);
    // The main window made this studio, so it is looked up among its children and stored where
    // Settle and TearDown expect it.
    studio = form1->findChild<StudioWindow*>();
    ASSERT_FALSE(studio.isNull());
    Settle();
    EXPECT_EQ(studio->Shown()->input.pixels, input);
    EXPECT_TRUE(studio->OwnButton->isChecked());
    EXPECT_EQ(studio->Shown()->registers.background, 6);
    EXPECT_EQ(studio->FileStatus->text(), "astronaut.png");

    // The studio's own changes stay there.
    studio->DitherBox->setCurrentIndex(static_cast<int>(DitherMethod::FloydSteinberg));
    studio->OriginalButton->click();
    Settle();
    EXPECT_EQ(form1->Image1->Bitmap().pixels, input);
    EXPECT_EQ(form1->Image2->Bitmap().pixels, work);
    EXPECT_EQ(form1->RadioGroup4->ItemIndex(), kDitherNone);
    EXPECT_EQ(form1->RadioGroup1->ItemIndex(), 6);

    // Ctrl+T again brings the same studio up.
    form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1));
    QTest::keyClick(form1, Qt::Key_T, Qt::ControlModifier);
    // The count would be 2 if the shortcut made a new studio each time.
    EXPECT_EQ(form1->findChildren<StudioWindow*>().size(), 1);
}

TEST_F(StudioTest, EditModePaintsAPixelTheSharedCharacterAndRefusesWhenTheBudgetIsFull) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--max-chars", "128"});
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    QTest::keyClick(studio, Qt::Key_E);
    StudioEdits& edits = *studio->Edits;
    ASSERT_TRUE(edits.EditAction->isChecked());
    QTest::mouseClick(edits.ColourButtons[3], Qt::LeftButton);
    EXPECT_EQ(edits.Colour(), PaintColour::Own);

    // The charset is full: a paint that needs a character of its own is refused and says so.
    const C64CharImage full = studio->Shown()->image;
    ASSERT_EQ(full.CharCount, 128);
    const auto refused = SharedPixel(full);
    ASSERT_GE(refused[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::NoModifier,
                      OutputPoint(*studio, refused[0], refused[1]));
    EXPECT_TRUE(studio->statusBar()->currentMessage().contains("The charset is full (128 of 128"))
        << studio->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(PrgOf(studio->Shown()->image), PrgOf(full));
    EXPECT_FALSE(edits.Locks());

    // With Shift the shared character changes, and exactly the cells using it.
    const int code =
        full.ScreenCodes[static_cast<std::size_t>(CellAtPixel(refused[0], refused[1]))];
    const std::vector<int> users = CellsWithChar(full, code);
    const Picture before = studio->Shown()->output;
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier,
                      OutputPoint(*studio, refused[0], refused[1]));
    EXPECT_EQ(PaintColourAt(studio->Shown()->image, refused[0], refused[1]), PaintColour::Own);
    EXPECT_EQ(ChangedCells(before, studio->Shown()->output),
              std::set<int>(users.begin(), users.end()));
    EXPECT_EQ(studio->Shown()->image.CharCount, 128);
    ASSERT_TRUE(edits.Locks());
    EXPECT_EQ(edits.Locks()->size(), users.size());

    // Undo gives the logo back byte for byte; redo the edit again.
    const auto edited = PrgOf(studio->Shown()->image);
    QTest::mouseClick(edits.Bar->widgetForAction(edits.UndoAction), Qt::LeftButton);
    EXPECT_EQ(PrgOf(studio->Shown()->image), PrgOf(full));
    QTest::mouseClick(edits.Bar->widgetForAction(edits.RedoAction), Qt::LeftButton);
    EXPECT_EQ(PrgOf(studio->Shown()->image), edited);

    // A higher limit runs the road again around the locked cells; then a paint of one cell
    // gives it a character of its own and changes nothing else.
    const std::vector<LockedCell> locks = *edits.Locks();
    studio->LimitBox->setFocus();
    studio->LimitBox->selectAll();
    QTest::keyClicks(studio->LimitBox, "136");
    QTest::keyClick(studio->LimitBox, Qt::Key_Return);
    Settle();
    const C64CharImage rerun = studio->Shown()->image;
    for (const LockedCell& lock : locks) {
        const auto n = static_cast<std::size_t>(lock.cell);
        EXPECT_EQ(rerun.ColorRam[n], lock.colorRam);
        EXPECT_EQ(rerun.Charset[static_cast<std::size_t>(rerun.ScreenCodes[n])], lock.character);
    }
    ASSERT_LT(rerun.CharCount, 136);
    std::set<int> locked;
    for (const LockedCell& lock : locks)
        locked.insert(lock.cell);
    const auto own = SharedPixel(rerun, locked);
    ASSERT_GE(own[0], 0);
    const int cell = CellAtPixel(own[0], own[1]);
    const Picture rerunOutput = studio->Shown()->output;
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::NoModifier,
                      OutputPoint(*studio, own[0], own[1]));
    const C64CharImage painted = studio->Shown()->image;
    EXPECT_EQ(painted.CharCount, rerun.CharCount + 1);
    EXPECT_EQ(painted.CountUses(painted.ScreenCodes[static_cast<std::size_t>(cell)]), 1);
    EXPECT_EQ(PaintColourAt(painted, own[0], own[1]), PaintColour::Own);
    EXPECT_EQ(ChangedCells(rerunOutput, studio->Shown()->output), std::set<int>{cell});
    EXPECT_EQ(edits.Locks()->size(), locks.size() + 1);
    // The figures are the edited logo's.
    const auto difference = PictureDifference(studio->Shown()->input, studio->Shown()->output);
    const auto structure = PictureStructure(studio->Shown()->input, studio->Shown()->output);
    ASSERT_TRUE(difference && structure && studio->Figures().difference &&
                studio->Figures().structure);
    EXPECT_NEAR(*studio->Figures().difference, *difference, 1e-9);
    EXPECT_NEAR(*studio->Figures().structure, *structure, 1e-9);

    // Another $D021 changes how the locked cells look (each shows the background): the
    // status line says so, and they keep their characters.
    const int background = (painted.BackgroundColor + 1) % 16;
    const QPoint swatch = studio->RegisterRows[0]->SwatchCentre(background);
    QTest::mouseClick(studio->RegisterRows[0], Qt::LeftButton, Qt::NoModifier, swatch);
    Settle();
    ASSERT_EQ(studio->Shown()->image.BackgroundColor, background);
    const std::vector<int> showing =
        LockedCellsLookChanged(*edits.Locks(), painted, studio->Shown()->image);
    ASSERT_FALSE(showing.empty());
    EXPECT_EQ(studio->statusBar()->currentMessage(),
              QStringLiteral("The new shared colours change how %1 locked cells look")
                  .arg(showing.size()));
}

TEST_F(StudioTest, InEditModeACharacterDraggedOntoAnotherIsMergedIntoIt) {
    Open({(kPhotos + "/clock_motion.png").toStdString()});
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    CharsetView* charset = studio->Charset;
    const C64CharImage before = studio->Shown()->image;
    ASSERT_GT(before.CharCount, 6);
    const std::vector<int> moved = CellsWithChar(before, 5);
    const auto kept = before.Charset[2];
    const auto drag = [&] {
        QTest::mousePress(charset, Qt::LeftButton, Qt::NoModifier, charset->TileRect(5).center());
        QTest::mouseMove(charset, charset->TileRect(2).center());
        QTest::mouseRelease(charset, Qt::LeftButton, Qt::NoModifier, charset->TileRect(2).center());
    };
    // Out of edit mode a drag only marks; in it the character leaves the set.
    drag();
    EXPECT_EQ(PrgOf(studio->Shown()->image), PrgOf(before));
    QTest::keyClick(studio, Qt::Key_E);
    ASSERT_TRUE(studio->Edits->EditAction->isChecked());
    drag();
    const C64CharImage after = studio->Shown()->image;
    EXPECT_EQ(after.CharCount, before.CharCount - 1);
    EXPECT_EQ(charset->CharCount(), before.CharCount - 1);
    for (int k = 0; k < after.CharCount; ++k)
        EXPECT_NE(after.Charset[static_cast<std::size_t>(k)], before.Charset[5]) << k;
    for (const int cell : moved)
        EXPECT_EQ(after.Charset[static_cast<std::size_t>(
                      after.ScreenCodes[static_cast<std::size_t>(cell)])],
                  kept)
            << cell;
    ASSERT_TRUE(studio->Edits->Locks());
    EXPECT_EQ(studio->Edits->Locks()->size(), moved.size());
}

TEST_F(StudioTest, TheCellInspectorChangesACellsColourModeAndCharacter) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    StudioEdits& edits = *studio->Edits;
    EXPECT_FALSE(edits.CellColourBox->isEnabled());
    const C64CharImage before = studio->Shown()->image;
    // A hires cell in a colour below 7, picked with the right button.
    int cell = 0;
    while (cell < kCellCount && before.ColorRam[static_cast<std::size_t>(cell)] >= 7)
        ++cell;
    ASSERT_LT(cell, kCellCount);
    const auto n = static_cast<std::size_t>(cell);
    QTest::mouseClick(studio->Canvas, Qt::RightButton, Qt::NoModifier,
                      OutputPoint(*studio, (cell % 40) * 8 + 1, (cell / 40) * 8 + 1));
    ASSERT_EQ(edits.Inspected(), cell);
    EXPECT_EQ(edits.CellColourBox->currentIndex(), before.ColorRam[n]);
    EXPECT_FALSE(edits.CellMultiBox->isChecked());

    const Picture output = studio->Shown()->output;
    edits.CellColourBox->setFocus();
    QTest::keyClick(edits.CellColourBox, Qt::Key_Down);
    EXPECT_EQ(studio->Shown()->image.ColorRam[n], before.ColorRam[n] + 1);
    QTest::mouseClick(edits.CellMultiBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, edits.CellMultiBox->height() / 2));
    EXPECT_EQ(studio->Shown()->image.ColorRam[n], before.ColorRam[n] + 1 + 8);
    for (const int changed : ChangedCells(output, studio->Shown()->output))
        EXPECT_EQ(changed, cell);

    // Ctrl+click on a character points the cell at it.
    const int code = before.ScreenCodes[n] == 1 ? 2 : 1;
    const auto wanted = studio->Shown()->image.Charset[static_cast<std::size_t>(code)];
    QTest::mouseClick(studio->Charset, Qt::LeftButton, Qt::ControlModifier,
                      studio->Charset->TileRect(code).center());
    const C64CharImage after = studio->Shown()->image;
    EXPECT_EQ(after.Charset[static_cast<std::size_t>(after.ScreenCodes[n])], wanted);
    for (int other = 0; other < kCellCount; ++other) {
        if (other == cell)
            continue;
        EXPECT_EQ(after.ColorRam[static_cast<std::size_t>(other)],
                  before.ColorRam[static_cast<std::size_t>(other)]);
    }
    ASSERT_TRUE(edits.Locks());
    EXPECT_EQ(edits.Locks()->size(), 1u);
    // Its lock cleared, nothing else changes.
    ASSERT_TRUE(edits.UnlockCellAction->isEnabled());
    const auto pointed = PrgOf(after);
    QTest::mouseClick(edits.Bar->widgetForAction(edits.UnlockCellAction), Qt::LeftButton);
    EXPECT_FALSE(edits.Locks());
    EXPECT_FALSE(edits.UnlockCellAction->isEnabled());
    EXPECT_EQ(PrgOf(studio->Shown()->image), pointed);
    // Undone four times: the logo is back byte for byte.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(edits.Bar->widgetForAction(edits.UndoAction), Qt::LeftButton);
    EXPECT_EQ(PrgOf(studio->Shown()->image), PrgOf(before));
}

TEST_F(StudioTest, InEditModeADoubleClickOpensTheCharacterEnlargedForItsPixels) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    StudioEdits& edits = *studio->Edits;
    const C64CharImage before = studio->Shown()->image;
    // A shared character with a background pixel in a cell whose own colour shows apart.
    int code = -1;
    int px = -1;
    int py = 0;
    std::vector<int> users;
    for (int k = 0; k < before.CharCount && code < 0; ++k) {
        users = CellsWithChar(before, k);
        if (users.size() < 2 || PaintColourCode(before, users[0], PaintColour::Own) ==
                                    PaintColourCode(before, users[0], PaintColour::Background))
            continue;
        for (int y = 0; y < 8 && code < 0; ++y)
            for (int x = 0; x < 8 && code < 0; ++x)
                if (PaintColourAt(before, (users[0] % 40) * 8 + x, (users[0] / 40) * 8 + y) ==
                    PaintColour::Background) {
                    code = k;
                    px = x;
                    py = y;
                }
    }
    ASSERT_GE(code, 0);
    QTest::mouseDClick(studio->Charset, Qt::LeftButton, Qt::NoModifier,
                       studio->Charset->TileRect(code).center());
    CharEditor* editor = edits.Editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(editor->Code(), code);
    // A left click paints the pixel in the own colour, a right click gives it the background
    // again.
    const bool multi = editor->Multicolor();
    const Picture output = studio->Shown()->output;
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->PixelCentre(px, py));
    const C64CharImage painted = studio->Shown()->image;
    const int mask = multi ? 0xC0 >> (px & 6) : 0x80 >> px;
    const auto k = static_cast<std::size_t>(code);
    EXPECT_EQ(painted.Charset[k][static_cast<std::size_t>(py)] & mask, mask);
    EXPECT_EQ(painted.CharCount, before.CharCount);
    EXPECT_EQ(ChangedCells(output, studio->Shown()->output).size(), users.size());
    ASSERT_TRUE(edits.Locks());
    EXPECT_EQ(edits.Locks()->size(), users.size());
    QTest::mouseClick(editor, Qt::RightButton, Qt::NoModifier, editor->PixelCentre(px, py));
    EXPECT_EQ(PrgOf(studio->Shown()->image), [&] {
        C64CharImage back = painted;
        back.Charset[k] = before.Charset[k];
        return PrgOf(back);
    }());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
}

// The locked cells of the logo shown are those the edits locked, as they were locked.
void ExpectLocksShown(const StudioWindow& studio) {
    const auto locks = studio.Edits->Locks();
    ASSERT_TRUE(locks);
    const C64CharImage& shown = studio.Shown()->image;
    for (const LockedCell& lock : *locks) {
        const auto n = static_cast<std::size_t>(lock.cell);
        EXPECT_EQ(shown.ColorRam[n], lock.colorRam) << lock.cell;
        EXPECT_EQ(shown.Charset[static_cast<std::size_t>(shown.ScreenCodes[n])], lock.character)
            << lock.cell;
    }
    EXPECT_EQ(LockedCells(studio.Edits->Logo()), *locks);
}

TEST_F(StudioTest, AStepOfThePanelAfterAnEditComesBackToTheEditedLogoWithItsLocks) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    // A shared character painted (a full charset has room for that), then a choice changed:
    // the road runs around the locked cells.
    const C64CharImage before = studio->Shown()->image;
    const auto pixel = SharedPixel(before);
    ASSERT_GE(pixel[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier,
                      OutputPoint(*studio, pixel[0], pixel[1]));
    ASSERT_TRUE(studio->Edits->Locks());
    const auto edited = PrgOf(studio->Shown()->image);
    ASSERT_NE(edited, PrgOf(before));
    ASSERT_TRUE(studio->ShowsEdited());
    // The edited logo is no logo the road made for the choices with its locks.
    const KeptLogo* kept = studio->History()->Find(studio->Choices());
    EXPECT_TRUE(!kept || kept->result.get() != studio->Shown());
    studio->DitherBox->setFocus();
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    Settle();
    ASSERT_FALSE(studio->ShowsEdited());
    ASSERT_NO_FATAL_FAILURE(ExpectLocksShown(*studio));
    const auto rerun = PrgOf(studio->Shown()->image);

    // The dithering taken back: the edited logo itself, its locks those of the run after it.
    QTest::keyClick(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(PrgOf(studio->Shown()->image), edited);
    EXPECT_EQ(PaintColourAt(studio->Shown()->image, pixel[0], pixel[1]), PaintColour::Own);
    ASSERT_NO_FATAL_FAILURE(ExpectLocksShown(*studio));
    // And done again: the logo of that run, which kept the painted cells.
    QTest::keyClick(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(PrgOf(studio->Shown()->image), rerun);
    ASSERT_NO_FATAL_FAILURE(ExpectLocksShown(*studio));
}

TEST_F(StudioTest, EditsWaitWhileTheLogoIsBeingMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    StudioEdits& edits = *studio->Edits;
    const C64CharImage before = studio->Shown()->image;
    const auto pixel = SharedPixel(before);
    ASSERT_GE(pixel[0], 0);
    QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::NoModifier,
                      OutputPoint(*studio, pixel[0], pixel[1]));
    const auto edited = PrgOf(studio->Shown()->image);
    const std::vector<LockedCell> locks = *edits.Locks();
    const int steps = studio->History()->Stack()->count();
    // A choice changed: its run was asked for with the lock. The locks' commands and paint
    // are refused until a logo is shown, which keeps the cell.
    studio->DitherBox->setFocus();
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    ASSERT_TRUE(studio->Stale());
    const struct {
        const char* what;
        std::function<void()> act;
    } refused[] = {
        {"Clear locks",
         [&] {
             QTest::mouseClick(edits.Bar->widgetForAction(edits.ClearLocksAction), Qt::LeftButton);
         }},
        {"a paint with Shift",
         [&] {
             QTest::mouseClick(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier,
                               OutputPoint(*studio, pixel[0], pixel[1]));
         }},
    };
    for (const auto& c : refused) {
        studio->statusBar()->clearMessage();
        c.act();
        EXPECT_TRUE(studio->statusBar()->currentMessage().startsWith(
            QStringLiteral("The logo is being made again")))
            << c.what;
        EXPECT_EQ(PrgOf(studio->Shown()->image), edited) << c.what;
        ASSERT_TRUE(edits.Locks()) << c.what;
        EXPECT_EQ(*edits.Locks(), locks) << c.what;
        EXPECT_EQ(studio->History()->Stack()->count(), steps + 1) << c.what;
    }
    // Undo during the run takes the dithering back: the edited logo comes back as it was.
    QTest::mouseClick(edits.Bar->widgetForAction(edits.UndoAction), Qt::LeftButton);
    Settle();
    EXPECT_EQ(PrgOf(studio->Shown()->image), edited);
    ASSERT_NO_FATAL_FAILURE(ExpectLocksShown(*studio));
    EXPECT_EQ(*edits.Locks(), locks);
}

// Locked cells that alone fill the limit give a logo beyond it, which cannot be saved. Its
// locks cleared, that edited logo is the history's point, never the road's logo of the
// choices without locks.
TEST_F(StudioTest, ALogoBeyondItsLimitComesBackOnlyAtItsOwnPoint) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    StudioEdits& edits = *studio->Edits;
    // A stroke with Shift across the screen locks every cell of the characters it meets.
    const QPoint from = OutputPoint(*studio, 2, 100);
    const QPoint to = OutputPoint(*studio, 317, 100);
    QTest::mousePress(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = from + (to - from) * i / 8;
        QMouseEvent move(QEvent::MouseMove, at, studio->Canvas->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(studio->Canvas, &move);
    }
    QTest::mouseRelease(studio->Canvas, Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_TRUE(edits.Locks());
    ASSERT_GE(LockedCharCount(*edits.Locks()), 8);
    // A limit of 8: the locked cells alone fill it, the logo goes beyond it and cannot be saved.
    studio->LimitBox->setFocus();
    studio->LimitBox->selectAll();
    QTest::keyClicks(studio->LimitBox, "8");
    QTest::keyClick(studio->LimitBox, Qt::Key_Return);
    Settle();
    ASSERT_GT(studio->Shown()->image.GetCharCount(), 8);
    EXPECT_FALSE(studio->SavePrgAction->isEnabled());
    // The locks cleared: the logo stays.
    QTest::mouseClick(edits.Bar->widgetForAction(edits.ClearLocksAction), Qt::LeftButton);
    ASSERT_FALSE(edits.Locks());
    const auto beyond = PrgOf(studio->Shown()->image);
    ASSERT_GT(studio->Shown()->image.GetCharCount(), 8);
    // The dithering changed and changed back by hand: the road's logo of a limit of 8 without
    // locks, within the limit.
    studio->DitherBox->setFocus();
    QTest::keyClick(studio->DitherBox, Qt::Key_Down);
    Settle();
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 8);
    QTest::keyClick(studio->DitherBox, Qt::Key_Up);
    Settle();
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 8);
    EXPECT_TRUE(studio->SavePrgAction->isEnabled());
    // Both changes taken back: the edited logo of that point again, which cannot be saved.
    QTest::keyClick(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_LE(studio->Shown()->image.GetCharCount(), 8);
    QTest::keyClick(studio->DitherBox, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(PrgOf(studio->Shown()->image), beyond);
    EXPECT_FALSE(studio->SavePrgAction->isEnabled());
}

TEST_F(StudioTest, OnAnAreaADoubleClickOnACodeNoCellShowsOpensNothing) {
    Open({(kPhotos + "/coffee.png").toStdString(), "--area", "4,8,32,8", "--first-char", "64"});
    studio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studio));
    QTest::keyClick(studio, Qt::Key_E);
    ASSERT_TRUE(studio->Edits->EditAction->isChecked());
    const C64CharImage& image = studio->Shown()->image;
    // Every code shows in the grid; the highest is no cell's.
    ASSERT_EQ(studio->Charset->CharCount(), kPrgCharsetCapacity);
    int unused = kPrgCharsetCapacity - 1;
    while (unused >= 0 && unused < image.CharCount && !CellsWithChar(image, unused).empty())
        --unused;
    ASSERT_GE(unused, 0);
    studio->CharsetScroll->ensureVisible(studio->Charset->TileRect(unused).center().x(),
                                         studio->Charset->TileRect(unused).center().y());
    QTest::mouseDClick(studio->Charset, Qt::LeftButton, Qt::NoModifier,
                       studio->Charset->TileRect(unused).center());
    EXPECT_TRUE(!studio->Edits->Editor() || !studio->Edits->Editor()->isVisible());
    EXPECT_EQ(studio->statusBar()->currentMessage(),
              QStringLiteral("No cell shows character %1.").arg(unused));
}

// The cells an edit of a shared character changes flash once: marked at the edit, the marks
// gone (or, with "Show locks", the locked cells marked again) soon after, and not back.
TEST_F(StudioTest, TheCellsOfASharedCharactersEditFlashOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    StudioEdits& edits = *studio->Edits;
    ViewCanvas* canvas = studio->Canvas;
    const auto marked = [canvas] {
        return std::set<int>(canvas->MarkedCells().begin(), canvas->MarkedCells().end());
    };
    ASSERT_TRUE(marked().empty());

    // Shift paints the shared character: its changed cells flash, then no mark is left.
    const C64CharImage before = studio->Shown()->image;
    const auto shared = SharedPixel(before);
    ASSERT_GE(shared[0], 0);
    const std::vector<int> users = CellsWithChar(
        before, before.ScreenCodes[static_cast<std::size_t>(CellAtPixel(shared[0], shared[1]))]);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier,
                      OutputPoint(*studio, shared[0], shared[1]));
    const std::set<int> flash = marked(); // before any event: the flash's timer waits
    ASSERT_GT(users.size(), 1u);
    EXPECT_EQ(flash, std::set<int>(users.begin(), users.end()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked().empty(); }, 10000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return !marked().empty(); }, 800));

    // With the locks shown, a pixel of a shared character set in the enlarged character
    // flashes its cells, and then the locked cells are marked again.
    QTest::mouseClick(edits.Bar->widgetForAction(edits.LocksAction), Qt::LeftButton);
    ASSERT_TRUE(edits.LocksAction->isChecked());
    std::set<int> locked;
    for (const LockedCell& lock : *edits.Locks())
        locked.insert(lock.cell);
    EXPECT_EQ(marked(), locked);
    const C64CharImage painted = studio->Shown()->image;
    int code = -1;
    for (int k = 0; k < painted.CharCount && code < 0; ++k) {
        const std::vector<int> cells = CellsWithChar(painted, k);
        if (cells.size() > 1 && !locked.count(cells.front()) && painted.Charset[k][0] != 0xFF &&
            painted.ColorRam[static_cast<std::size_t>(cells.front())] < 8 &&
            PaintColourCode(painted, cells.front(), PaintColour::Own) !=
                PaintColourCode(painted, cells.front(), PaintColour::Background))
            code = k;
    }
    ASSERT_GE(code, 0);
    int px = 0;
    while (painted.Charset[static_cast<std::size_t>(code)][0] & (0x80 >> px))
        ++px;
    QTest::mouseDClick(studio->Charset, Qt::LeftButton, Qt::NoModifier,
                       studio->Charset->TileRect(code).center());
    CharEditor* editor = edits.Editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QTest::mouseClick(edits.ColourButtons[3], Qt::LeftButton); // the own colour
    const std::vector<int> sharing = CellsWithChar(painted, code);
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->PixelCentre(px, 0));
    EXPECT_EQ(marked(), std::set<int>(sharing.begin(), sharing.end()));
    EXPECT_NE(studio->Shown()->image.Charset[static_cast<std::size_t>(code)],
              painted.Charset[static_cast<std::size_t>(code)]);
    std::set<int> lockedNow;
    for (const LockedCell& lock : *edits.Locks())
        lockedNow.insert(lock.cell);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked() == lockedNow; }, 10000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return marked() != lockedNow; }, 800));
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(StudioTest, InEditModeADragPaintsALineWithoutGaps) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditMode("clock_motion.png"));
    QTest::mouseClick(studio->OutputOnlyBox, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, studio->OutputOnlyBox->height() / 2));
    const C64CharImage before = studio->Shown()->image;
    ASSERT_LT(before.CharCount, 200);
    // A drag through several cells in two moves, the mouse held down.
    const std::array<int, 2> path[] = {{30, 40}, {95, 61}, {140, 20}};
    DragPaint(*studio, path);
    const C64CharImage& after = studio->Shown()->image;
    std::set<int> cells;
    for (std::size_t i = 1; i < std::size(path); ++i)
        for (const auto& [x, y] :
             LinePoints(path[i - 1][0], path[i - 1][1], path[i][0], path[i][1])) {
            EXPECT_EQ(PaintColourAt(after, x, y), PaintColour::Own) << x << ", " << y;
            cells.insert(CellAtPixel(x, y));
        }
    ASSERT_TRUE(studio->Edits->Locks());
    for (const LockedCell& lock : *studio->Edits->Locks())
        EXPECT_EQ(cells.count(lock.cell), 1u) << lock.cell;
}

TEST(StudioViewKeys, OnlyAFieldThatTypesTheLetterKeepsB) {
    QLineEdit edit;
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    QSpinBox decimal;
    QSpinBox hexadecimal;
    hexadecimal.setDisplayIntegerBase(16);
    QComboBox list;
    QComboBox editable;
    editable.setEditable(true);
    QPlainTextEdit text;
    QCheckBox box;
    const QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    const QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    const struct {
        const char* name;
        const QWidget* focus;
        bool takesB;
        bool takesOne;
    } cases[] = {{"text field", &edit, true, true},
                 {"read-only field", &readOnly, false, false},
                 {"number box", &decimal, false, true},
                 {"its line edit", decimal.findChild<QLineEdit*>(), false, true},
                 {"hexadecimal number box", &hexadecimal, true, true},
                 {"list", &list, false, false},
                 {"editable list", &editable, true, true},
                 {"text", &text, true, true},
                 {"check box", &box, false, false},
                 {"no focus", nullptr, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakesTypedText(c.focus, b), c.takesB);
        EXPECT_EQ(TakesTypedText(c.focus, one), c.takesOne);
    }

    // Only a plain B is the view's; the keypad's bit does not count.
    const struct {
        Qt::KeyboardModifiers mods;
        int key;
        bool before;
    } keys[] = {{Qt::NoModifier, Qt::Key_B, true},     {Qt::KeypadModifier, Qt::Key_B, true},
                {Qt::ShiftModifier, Qt::Key_B, false}, {Qt::ControlModifier, Qt::Key_B, false},
                {Qt::AltModifier, Qt::Key_B, false},   {Qt::NoModifier, Qt::Key_V, false}};
    for (const auto& k : keys)
        EXPECT_EQ(IsBeforeKey(QKeyEvent(QEvent::KeyRelease, k.key, k.mods)), k.before)
            << k.key << " " << k.mods;

    // A popup's input belongs to the window it was opened from.
    QWidget window;
    auto* popup = new QWidget(&window, Qt::Popup);
    auto* inPopup = new QWidget(popup);
    EXPECT_EQ(InputWindow(inPopup), &window);
    EXPECT_EQ(InputWindow(&window), &window);
    QObject plain;
    EXPECT_EQ(InputWindow(&plain), nullptr);
}

TEST(StudioStart, TheCommandLineAsksForWindowsAPictureOrTheStudio) {
    using Kind = StartRequest::Kind;
    const struct {
        std::vector<std::string> args;
        Kind kind;
        const char* picture;
        const char* message; // part of it
    } cases[] = {
        {{}, Kind::Windows, "", ""},
        {{"-platform", "offscreen"}, Kind::Windows, "", ""},
        {{"a.png"}, Kind::Picture, "a.png", ""},
        {{"-style", "Fusion", "a.png", "--reverse"}, Kind::Picture, "a.png", ""},
        {{"a.png", "b.png"}, Kind::UsageError, "", "one picture"},
        {{"--frobnicate"}, Kind::UsageError, "", "unknown option --frobnicate"},
        {{"--studio", "a.png", "--dither", "atkinson", "--max-chars", "136"},
         Kind::Studio,
         "a.png",
         ""},
        {{"--dither", "bayer8", "--studio", "a.png"}, Kind::Studio, "a.png", ""},
        {{"--studio", "a.png", "--max-chars", "64"}, Kind::Studio, "a.png", ""},
        {{"--studio", "a.png", "--max-chars", "4"}, Kind::UsageError, "", "--max-chars"},
        {{"--studio", "a.png", "--palette", "CCS"}, Kind::Studio, "a.png", ""},
        {{"--studio"}, Kind::UsageError, "", "needs a picture"},
        {{"--studio", "a.png", "b.png"}, Kind::UsageError, "", "one picture"},
        {{"--studio", "a.png", "--prg", "x.prg"}, Kind::UsageError, "", "--prg is not one"},
        {{"--studio", "a.png", "--no-reduce"}, Kind::UsageError, "", "--no-reduce"},
        {{"--studio", "a.png", "--dither", "sideways"}, Kind::UsageError, "", "--dither"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const StartRequest request = ParseStartRequest(c.args);
        EXPECT_EQ(request.kind, c.kind) << request.message;
        EXPECT_EQ(request.picture, c.picture);
        EXPECT_NE(request.message.find(c.message), std::string::npos) << request.message;
    }

    // The options become the studio's choices.
    const StartRequest request = ParseStartRequest({"--studio",
                                                    "a.png",
                                                    "--size",
                                                    "original",
                                                    "--offset",
                                                    "10,20",
                                                    "--palette",
                                                    "pepto",
                                                    "--dither",
                                                    "atkinson",
                                                    "--dither-strength",
                                                    "40",
                                                    "--brightness",
                                                    "perceptual",
                                                    "--registers",
                                                    "best",
                                                    "--resolution",
                                                    "multi-only",
                                                    "--max-chars",
                                                    "136",
                                                    "--reduce-method",
                                                    "cluster"});
    ASSERT_EQ(request.kind, StartRequest::Kind::Studio) << request.message;
    bool paletteFailure = true;
    const StudioStart start = StudioStartFor(request, paletteFailure);
    EXPECT_FALSE(paletteFailure);
    const RoadChoices& c = start.choices;
    EXPECT_EQ(start.pictureFile, "a.png");
    EXPECT_EQ(c.sizeIndex, kSizeOriginal);
    EXPECT_EQ(c.offsetX, 10);
    EXPECT_EQ(c.offsetY, 20);
    EXPECT_EQ(c.palette, PeptoPreset());
    EXPECT_EQ(c.process.dither, DitherMethod::Atkinson);
    EXPECT_EQ(c.process.strength, 40);
    EXPECT_EQ(c.process.brightnessIndex, kBrightnessPerceptual);
    EXPECT_EQ(c.registerMode, RegisterMode::Best);
    EXPECT_EQ(c.resolutionIndex, kResolutionMultiOnly);
    EXPECT_EQ(c.maxChars, 136);
    EXPECT_EQ(c.reduceMethod, ReduceMethod::Cluster);

    const StartRequest missing =
        ParseStartRequest({"--studio", "a.png", "--palette", "/nonexistent/palette.bin"});
    StudioStartFor(missing, paletteFailure);
    EXPECT_TRUE(paletteFailure);
}

} // namespace
} // namespace mosaikon
