// The commands of the main window walked in order with a real photograph: the enabling
// frame around every handler, the status texts, and the files Save PRG and Save BMP write.
#include "GuiTestSupport.h"

#include "charimage/CellConversion.h"
#include "load/InputPicture.h"
#include "load/LoadForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "widgets/ColorLists.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/TrackBar.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>
#include <ostream>
#include <string>

namespace mosaikon::testing {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

// The workflow state held by the controls, in the columns of the transition summary.
struct Flags {
    std::array<bool, 12> enabled; // Load .. track bar
    bool workMenu;
    bool outputMenu;
    bool operator==(const Flags&) const = default;
};
constexpr const char* kColumns[] = {"Load",       "Process",    "Convert",   "Reduce",
                                    "Save PRG",   "Save BMP",   "Palette",   "Dithering",
                                    "Brightness", "Resolution", "registers", "track bar"};

std::ostream& operator<<(std::ostream& out, const Flags& f) {
    for (std::size_t i = 0; i < f.enabled.size(); ++i)
        out << kColumns[i] << '=' << (f.enabled[i] ? 'E' : 'D') << ' ';
    return out << "work menu=" << f.workMenu << " output menu=" << f.outputMenu;
}

Flags Read(const TForm1& w) {
    const bool registers = w.RadioGroup1->isEnabled();
    EXPECT_EQ(w.RadioGroup2->isEnabled(), registers);
    EXPECT_EQ(w.RadioGroup3->isEnabled(), registers);
    return {{w.Button1->isEnabled(), w.Button2->isEnabled(), w.Button3->isEnabled(),
             w.Button6->isEnabled(), w.Button4->isEnabled(), w.Button5->isEnabled(),
             w.Button7->isEnabled(), w.RadioGroup4->isEnabled(), w.RadioGroup6->isEnabled(),
             w.RadioGroup5->isEnabled(), registers, w.TrackBar1->isEnabled()},
            w.PopupMenu1->AutoPopup(),
            w.PopupMenu2->AutoPopup()};
}

// One row of the transition summary: 'E' enable, 'D' disable, '-' unchanged, 'F' by the fit
// test, 'N' not by the fit test, 'B' Brightness enabled only when Dithering is "None".
Flags Apply(Flags before, const char (&row)[13], bool fits, bool ditheringNone) {
    for (std::size_t i = 0; i < 12; ++i) {
        switch (row[i]) {
        case 'E':
            before.enabled[i] = true;
            break;
        case 'D':
            before.enabled[i] = false;
            break;
        case 'F':
            before.enabled[i] = fits;
            break;
        case 'N':
            before.enabled[i] = !fits;
            break;
        case 'B':
            before.enabled[i] = ditheringNone;
            break;
        default:
            break;
        }
    }
    return before;
}

//                                   L P C R S B P D B R r t
constexpr char kLoadConfirmed[13] = "-E----------";
constexpr char kProcessStart[13] = "------DDD---";
constexpr char kProcessEnd[13] = "--E---EEB-E-";
constexpr char kConvertEnd[13] = "-E-NFEE--EEE";
constexpr char kReduceEnd[13] = "EEEDEE---EEE";
constexpr char kTrackBar[13] = "---NF-------";

class WorkflowTest : public WindowsTest {
protected:
    // Load through the open dialog and the load dialog, confirmed with Done.
    void LoadPhoto(const QString& name, int filterIndex = 4) {
        files->Choose(kPhotos + "/" + name, filterIndex);
        TForm2* dialog = windows->Form2;
        const auto ran = WhenShown(dialog, [dialog] { dialog->Button2->click(); });
        form1->Button1->click();
        ASSERT_TRUE(*ran);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(WorkflowTest, EveryHandlerAppliesItsFrame) {
    Flags state = Read(*form1);
    const Flags start{
        {true, false, false, false, false, false, true, true, true, true, false, true},
        false,
        false};
    ASSERT_EQ(state, start);

    LoadPhoto("coffee.png");
    state = Apply(state, kLoadConfirmed, false, true);
    EXPECT_EQ(Read(*form1), state) << "after Load";

    // Process hands control back once; what is disabled at that moment is its start frame.
    Flags during{};
    QTimer::singleShot(0, form1, [&] { during = Read(*form1); });
    form1->Button2->click();
    EXPECT_EQ(during, Apply(state, kProcessStart, false, true)) << "while Process runs";
    state = Apply(state, kProcessEnd, false, true);
    state.workMenu = true;
    EXPECT_EQ(Read(*form1), state) << "after Process";

    // The photograph needs more than 256 characters: Convert enables Reduce, not Save PRG.
    form1->Button3->click();
    const int converted = form1->CharImage->GetCharCount();
    ASSERT_GT(converted, 256);
    state = Apply(state, kConvertEnd, false, true);
    state.outputMenu = true;
    EXPECT_EQ(Read(*form1), state) << "after Convert";
    const QString processed = form1->StatusBar1->PanelText(0);
    EXPECT_EQ(processed, QStringLiteral("Processed chars: 1000 / Hires: %1 / Multi: %2")
                             .arg(form1->CharImage->GetHiresCount())
                             .arg(form1->CharImage->GetMultiCount()));
    EXPECT_EQ(form1->CharImage->GetHiresCount() + form1->CharImage->GetMultiCount(), 1000);
    EXPECT_EQ(form1->StatusBar1->PanelText(1), QStringLiteral("Charset size: %1").arg(converted));

    form1->Button6->click();
    state = Apply(state, kReduceEnd, true, true);
    EXPECT_EQ(Read(*form1), state) << "after Reduce";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    const int reduced = form1->CharImage->GetCharCount();
    EXPECT_LE(reduced, 256);
    EXPECT_EQ(form1->StatusBar1->PanelText(0), processed) << "Reduce leaves panel 0";
    EXPECT_EQ(form1->StatusBar1->PanelText(1), QStringLiteral("Charset size: %1").arg(reduced));

    // The track bar below the charset size, then back above it.
    form1->TrackBar1->SetPosition(128);
    ASSERT_GT(reduced, 128);
    state = Apply(state, kTrackBar, false, true);
    EXPECT_EQ(Read(*form1), state) << "track bar below the charset size";
    form1->TrackBar1->SetPosition(256);
    state = Apply(state, kTrackBar, true, true);
    EXPECT_EQ(Read(*form1), state) << "track bar at or above the charset size";

    // Dithering "Stev. Arce" disables Brightness; Process then leaves it disabled.
    form1->RadioGroup4->Button(0)->click();
    state.enabled[8] = false;
    EXPECT_EQ(Read(*form1), state);
    form1->Button2->click();
    state = Apply(state, kProcessEnd, false, false);
    EXPECT_EQ(Read(*form1), state) << "after Process with Stev. Arce";
    EXPECT_EQ(form1->RadioGroup6->ItemIndex(), kBrightnessReduced);
    form1->RadioGroup4->Button(1)->click();
    state.enabled[8] = true;
    EXPECT_EQ(Read(*form1), state);
    EXPECT_EQ(form1->RadioGroup6->ItemIndex(), kBrightnessNormal);

    // A new Load or Process leaves the later results alone.
    const Picture output = form1->Image3->Bitmap();
    LoadPhoto("chelsea.png");
    form1->Button2->click();
    EXPECT_EQ(form1->Image3->Bitmap(), output);
    EXPECT_EQ(form1->CharImage->GetCharCount(), reduced);
    EXPECT_EQ(form1->StatusBar1->PanelText(0), processed);
    EXPECT_TRUE(form1->Button4->isEnabled());
    EXPECT_TRUE(form1->Button5->isEnabled());
}

TEST_F(WorkflowTest, CancellingTheDialogsChangesNothing) {
    const Flags before = Read(*form1);
    files->Cancel();
    form1->Button1->click();
    EXPECT_EQ(Read(*form1), before);

    files->Choose(kPhotos + "/coffee.png", 4);
    TForm2* dialog = windows->Form2;
    const auto ran = WhenShown(dialog, [dialog] { dialog->Button1->click(); });
    form1->Button1->click();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(Read(*form1), before);
    EXPECT_EQ(form1->Image1->Bitmap(), Picture(320, 200, 0xFFFFFFu));
    EXPECT_TRUE(messages->shown.empty());
    ASSERT_EQ(files->asked.size(), 2u);
    EXPECT_EQ(files->asked[0].title, "Load input picture:");
    EXPECT_EQ(files->asked[0].filter,
              "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|All files|*.*");
    EXPECT_TRUE(files->asked[0].fileMustExist);
}

TEST_F(WorkflowTest, LoadProcessConvertReduceAndSaveTheFiles) {
    ASSERT_TRUE(dir.isValid());
    LoadPhoto("rocket.jpg", 2);

    // The input picture is an independent copy of the dialog's pane: the photograph fitted
    // into 320 x 200.
    KitImage kit;
    ASSERT_TRUE(kit.Load(kPhotos.toStdString() + "/rocket.jpg", kFormatJpeg));
    Picture expectedInput;
    DrawPicture(kit, expectedInput, kSizeFit, false, 0, 0);
    EXPECT_EQ(form1->Image1->Bitmap(), expectedInput);
    windows->Form2->Image1->Bitmap().At(5, 5) ^= 0xFFFFFFu;
    EXPECT_EQ(form1->Image1->Bitmap(), expectedInput) << "independent of the dialog's pane";

    // Process: the work picture, the census and the proposed registers.
    form1->RadioGroup4->Button(0)->click(); // Stev. Arce, Brightness held at Reduced
    form1->Button2->click();
    Picture expectedWork;
    const PixelCounts counts = ReduceColors(expectedInput, expectedWork, VicePreset(),
                                            kDitherStevensonArce, kBrightnessReduced);
    EXPECT_EQ(form1->Image2->Bitmap(), expectedWork);
    ASSERT_EQ(form1->ListBox1->Count(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(form1->ListBox1->Text(i), QString::number(counts[static_cast<std::size_t>(i)]));
    const RegisterChoice proposal = mosaikon::ChooseRegisterColors(counts);
    EXPECT_EQ(form1->RadioGroup1->ItemIndex(), proposal.background);
    EXPECT_EQ(form1->RadioGroup2->ItemIndex(), proposal.multicolor1);
    EXPECT_EQ(form1->RadioGroup3->ItemIndex(), proposal.multicolor2);

    // The user changes $D023 and picks "Multi only"; Convert reads both.
    const int d023 = proposal.multicolor2 == 0 ? 1 : 0;
    form1->RadioGroup3->Button(d023)->click();
    form1->RadioGroup5->Button(1)->click();
    form1->TrackBar1->SetPosition(128);
    form1->Button3->click();
    C64CharImage expectedImage;
    Picture expectedOutput;
    Convert(expectedWork, VicePreset(), {proposal.background, proposal.multicolor1, d023},
            kResolutionMultiOnly, expectedImage, expectedOutput);
    EXPECT_EQ(form1->Image3->Bitmap(), expectedOutput);
    EXPECT_EQ(form1->CharImage->GetMultiCount(), 1000);
    ASSERT_GT(form1->CharImage->GetCharCount(), 128);
    EXPECT_TRUE(form1->Button6->isEnabled());

    form1->Button6->click();
    expectedImage.SetMaxChars(128);
    ReduceToFit(expectedImage, 128);
    EXPECT_EQ(form1->CharImage->GetCharCount(), expectedImage.GetCharCount());
    EXPECT_LE(form1->CharImage->GetCharCount(), 128);
    DrawCharImage(expectedImage, expectedOutput, VicePreset());
    EXPECT_EQ(form1->Image3->Bitmap(), expectedOutput) << "re-rendered after Reduce";

    // Save PRG: a name without extension receives ".prg".
    files->Choose(Path("logo"));
    form1->Button4->click();
    const FileDialogOptions& prgDialog = files->asked.back();
    EXPECT_EQ(prgDialog.title, "Save C64 picture:");
    EXPECT_EQ(prgDialog.filter, "C64 PRG|*.prg;*.bin|All files|*.*");
    EXPECT_TRUE(prgDialog.save && prgDialog.overwritePrompt);
    const QByteArray prg = ReadAll(Path("logo.prg"));
    ASSERT_EQ(prg.size(), 4074);
    const C64CharImage& image = *form1->CharImage;
    EXPECT_EQ(static_cast<unsigned char>(prg[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(prg[1]), 0x3C);
    EXPECT_EQ(prg[1002], proposal.background);
    EXPECT_EQ(prg[1003], proposal.multicolor1);
    EXPECT_EQ(prg[1004], d023);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(prg[2 + i]),
                  image.ColorRam[static_cast<std::size_t>(i)]);
        EXPECT_EQ(static_cast<unsigned char>(prg[3074 + i]),
                  image.ScreenCodes[static_cast<std::size_t>(i)] & 0xFF);
    }
    for (int k = 0; k < 256; ++k) {
        for (int b = 0; b < 8; ++b) {
            const unsigned char expected =
                k < image.CharCount
                    ? image.Charset[static_cast<std::size_t>(k)][static_cast<std::size_t>(b)]
                    : 0;
            ASSERT_EQ(static_cast<unsigned char>(prg[1026 + 8 * k + b]), expected) << k;
        }
    }

    // Save BMP: a name with another extension keeps it and still holds a bitmap.
    files->Choose(Path("logo.png"));
    form1->Button5->click();
    EXPECT_EQ(files->asked.back().title, "Save output pictures as bitmap:");
    EXPECT_EQ(files->asked.back().defaultExtension, "bmp");
    const QByteArray bmp = ReadAll(Path("logo.png"));
    ASSERT_EQ(bmp.size(), 256054);
    EXPECT_EQ(bmp.left(2), "BM");
    for (int y = 0; y < 200; ++y) {
        const char* row = bmp.constData() + 54 + (199 - y) * 320 * 4; // bottom row first
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t pixel = form1->Image3->Bitmap().At(x, y);
            ASSERT_EQ(static_cast<unsigned char>(row[4 * x]), pixel & 0xFF) << x << "," << y;
            ASSERT_EQ(static_cast<unsigned char>(row[4 * x + 1]), (pixel >> 8) & 0xFF);
            ASSERT_EQ(static_cast<unsigned char>(row[4 * x + 2]), (pixel >> 16) & 0xFF);
            ASSERT_EQ(row[4 * x + 3], 0);
        }
    }
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(WorkflowTest, SavePrgBeforeAnyConvertWritesAnEmptyScreen) {
    form1->TrackBar1->SetPosition(248);
    ASSERT_TRUE(form1->Button4->isEnabled());
    files->Choose(Path("empty.prg"));
    form1->Button4->click();
    const QByteArray prg = ReadAll(Path("empty.prg"));
    ASSERT_EQ(prg.size(), 4074);
    EXPECT_EQ(prg.mid(2), QByteArray(4072, '\0'));
}

TEST_F(WorkflowTest, FailedSavesReportAndKeepWhatWasThere) {
    form1->TrackBar1->SetPosition(248);
    const QString missingFolder = Path("no/such/folder/out.prg");
    struct Case {
        QPushButton* button;
        QString target;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.bmp"));
    const Case cases[] = {
        {form1->Button4, missingFolder},
        {form1->Button4, Path("taken.bmp")}, // a folder of that name
        {form1->Button5, missingFolder},
        {form1->Button5, Path("taken.bmp")},
    };
    const Flags before = Read(*form1);
    for (const Case& c : cases) {
        messages->shown.clear();
        files->Choose(c.target);
        c.button->setEnabled(true); // Save BMP is reachable only after a Convert
        c.button->click();
        ASSERT_EQ(messages->shown.size(), 1u) << c.target.toStdString();
        EXPECT_EQ(messages->shown[0].text, "Can't save picture!");
        EXPECT_EQ(messages->shown[0].caption, "Save error:");
    }
    form1->Button5->setEnabled(false);
    EXPECT_EQ(Read(*form1), before);
    EXPECT_TRUE(QFileInfo(Path("taken.bmp")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "no stray files";

    // Cancelling either save dialog writes nothing and shows nothing.
    messages->shown.clear();
    files->Cancel();
    form1->Button4->click();
    files->Cancel();
    form1->Button5->setEnabled(true);
    form1->Button5->click();
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(WorkflowTest, DroppedFileLoadsLikeAllFiles) {
    TForm2* dialog = windows->Form2;
    const auto ran = WhenShown(dialog, [dialog] { dialog->Button2->click(); });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(kPhotos + "/chelsea.png")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form1, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "one local file is welcome";
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form1, &drop);
    for (int i = 0; i < 100 && !*ran; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(dialog->FormatIndex, 3);
    EXPECT_EQ(dialog->Label3->text(), "Width: 451");
    EXPECT_TRUE(form1->Button2->isEnabled());
    EXPECT_NE(form1->Image1->Bitmap(), Picture(320, 200, 0xFFFFFFu));
}

// A drop opens the load dialog once the drop has finished. A second drop that comes before
// the first has opened it does not open the dialog a second time inside the first, nor replace
// the picture under it.
TEST_F(WorkflowTest, SecondDropWhileTheFirstLoadsIsIgnored) {
    TForm2* dialog = windows->Form2;
    const QString first = kPhotos + "/coffee.png";
    QString shown;
    int showings = 0;
    const auto ran = WhenShown(dialog, [dialog, &shown, &showings] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        shown = dialog->PictureFileName;
        ++showings;
        dialog->Button1->click();
    });
    for (const QString& name : {first, kPhotos + "/chelsea.png"}) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(name)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form1, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form1, &drop);
    }
    for (int i = 0; i < 100 && !*ran; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(showings, 1);
    EXPECT_EQ(shown.toStdString(), first.toStdString());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(form1->Button2->isEnabled()) << "the load was cancelled";
}

// A dialog that has closed has not yet returned to the handler that showed it; a click on the
// main window in that moment (a quick double click on Done lands there) starts nothing.
TEST_F(WorkflowTest, ClickAfterDoneBeforeTheLoadReturnsIsDropped) {
    TForm2* dialog = windows->Form2;
    Picture confirmed;
    const auto ran = WhenShown(dialog, [this, dialog, &confirmed] {
        dialog->Button2->click();
        confirmed = dialog->Image1->Bitmap();
        files->Choose(kPhotos + "/chelsea.png", 4);
        QTest::mouseClick(form1->Button1, Qt::LeftButton);
    });
    files->Choose(kPhotos + "/coffee.png", 4);
    form1->Button1->click();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(files->asked.size(), 1u) << "the second click asked for a file";
    EXPECT_EQ(form1->Image1->Bitmap(), confirmed);
    EXPECT_TRUE(form1->Button2->isEnabled());
    // Once the load has returned, the main window takes clicks again.
    files->answers.clear();
    QTest::mouseClick(form1->Button1, Qt::LeftButton);
    EXPECT_EQ(files->asked.size(), 2u);
}

} // namespace
} // namespace mosaikon::testing
