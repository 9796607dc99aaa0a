/*
 * Takes a picture through loading, colour reduction, charset conversion and, when the charset is
 * too large, charset reduction. The load dialog's bitmap goes to Image1, Process reduces it to the
 * colours of WorkPalette in Image2, and Convert turns that into CharImage and draws Image3. Reduce
 * then changes CharImage itself and redraws Image3 from it. WorkPalette and CharImage are the
 * state these steps share, so the handlers lock controls while they work and afterwards enable
 * what has become possible. Load, Process, Convert and Reduce end by emitting PicturesChanged.
 */
#include "app/Main.h"

#include "about/About.h"
#include "app/AppWindows.h"
#include "app/BestColours.h"
#include "app/ExportCommands.h"
#include "app/LogoCommands.h"
#include "app/QualityTools.h"
#include "app/ViewWindow.h"
#include "app/studio/StudioWindow.h"
#include "charimage/CellConversion.h"
#include "formats/BmpFile.h"
#include "load/LoadForm.h"
#include "load/ResourceImages.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "widgets/Bevel.h"
#include "widgets/Clipboard.h"
#include "widgets/ColorLists.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"
#include "widgets/Fonts.h"
#include "widgets/ModalRun.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/StringGrid.h"
#include "widgets/TrackBar.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

namespace mosaikon {

namespace {

// Pairs of a description and its patterns, parted by bars. Entries are counted from 1, so "All
// files" is the fourth; kAllFilesFilterIndex must follow when entries are added or moved.
const char* const kPictureFilter =
    "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|All files|*.*";

// The hourglass over the whole screen for as long as it lives.
class HourglassCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // sees to that even when an exception leaves the scope.
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take an outer override off the stack.
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// The parent owns the label and deletes it with itself, so callers keep a plain pointer.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(x, y);
    // Must follow setFont, because the size is worked out from the text in the label's current
    // font.
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(const QString& caption, const QString& hint, QWidget* parent, int x, int y,
                        int w = 68, int h = 25) {
    auto* button = new QPushButton(caption, parent);
    button->setFont(UiFont(13));
    button->setToolTip(hint);
    button->setGeometry(x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

Bevel* MakeBevel(Bevel::Shape shape, QWidget* parent, int x, int y, int w, int h) {
    auto* bevel = new Bevel(shape, Bevel::Style::Raised, parent);
    bevel->setGeometry(x, y, w, h);
    return bevel;
}

RadioGroup* MakeOptionGroup(const QString& caption, const QStringList& items, QWidget* parent,
                            int x, int y) {
    auto* group = new RadioGroup(caption, items, parent);
    group->setFont(UiFont(13));
    group->SetRightToLeft(true);
    group->setGeometry(x, y, 92, 62);
    return group;
}

} // namespace

// The order matters: FormCreate fills ListView1 and reads TrackBar1, so the controls come first,
// and the helpers come last because they hook into finished controls, as Quality does with
// PopupMenu2.
TForm1::TForm1(AppWindows& windows) : QWidget(nullptr), windows_(windows) {
    setWindowTitle(QStringLiteral("MOSAIKON converter"));
    // CustomizeWindowHint switches off the default title bar set, so each wanted part is named.
    // The maximize button is left out, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(UiFont(11));
    setFixedSize(740, 545);
    setAcceptDrops(true);
    CreateControls();
    FormCreate();
    AttachViewWindow(*this);
    Quality = new QualityTools(*this);
    Best = new BestColours(*this);
    Exports = new ExportCommands(*this);
    Logos = new LogoCommands(*this);
    AttachStudio(*this);
}

// The char image and the clipboard object are released here, before the base class deletes the
// child objects, so a child's destructor must not use them.
TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::CreateControls() {
    const QFont captionFont = UiFont(16);

    // Picture panes; each frame is made before its pane so that the pane lies on top.
    Bevel1 = MakeBevel(Bevel::Shape::Frame, this, 8, 8, 328, 208);
    Image1 = new PicturePane(this);
    Image1->setGeometry(12, 12, 320, 200);
    Bevel4 = MakeBevel(Bevel::Shape::BottomLine, this, 8, 218, 100, 29);
    Label1 = MakeLabel(QStringLiteral("Input Picture"), this, 12, 222, captionFont);

    Bevel2 = MakeBevel(Bevel::Shape::Frame, this, 8, 257, 328, 208);
    Image2 = new PicturePane(this);
    Image2->setGeometry(12, 261, 320, 200);
    Bevel5 = MakeBevel(Bevel::Shape::BottomLine, this, 8, 466, 100, 29);
    Label2 = MakeLabel(QStringLiteral("Work Picture"), this, 13, 471, captionFont);

    Bevel3 = MakeBevel(Bevel::Shape::Frame, this, 353, 8, 328, 208);
    Image3 = new PicturePane(this);
    Image3->setGeometry(357, 12, 320, 200);
    Bevel6 = MakeBevel(Bevel::Shape::BottomLine, this, 349, 218, 110, 29);
    Label3 = MakeLabel(QStringLiteral("Output Picture"), this, 353, 222, captionFont);

    // Context menus of the work and output panes; neither opens before it is switched on.
    PopupMenu1 = new PopupMenu(this);
    Copybmptoclipboard1 = PopupMenu1->addAction(QStringLiteral("Copy bmp to clipboard"));
    connect(Copybmptoclipboard1, &QAction::triggered, this, [this] { Copybmptoclipboard1Click(); });
    Image2->SetPopupMenu(PopupMenu1);
    PopupMenu2 = new PopupMenu(this);
    MenuItem1 = PopupMenu2->addAction(QStringLiteral("Copy bmp to clipboard"));
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    Image3->SetPopupMenu(PopupMenu2);

    // Command buttons.
    Button1 =
        MakeButton(QStringLiteral("Load"), QStringLiteral("Load input picture"), this, 268, 222);
    Button2 = MakeButton(QStringLiteral("Process"), QStringLiteral("Process input picture"), this,
                         268, 471);
    Button7 =
        MakeButton(QStringLiteral("Palette"), QStringLiteral("Edit C64 palette"), this, 198, 471);
    Button3 = MakeButton(QStringLiteral("Convert"), QStringLiteral("Convert to C64 charset"), this,
                         525, 222);
    Button6 =
        MakeButton(QStringLiteral("Reduce"), QStringLiteral("Merge similar chars"), this, 595, 222);
    Button4 = MakeButton(QStringLiteral("Save PRG"),
                         QStringLiteral("Save output picture in C64 format"), this, 665, 222);
    Button5 = MakeButton(QStringLiteral("Save BMP"),
                         QStringLiteral("Save output picture as Win bmp"), this, 665, 250);
    // These open step by step: LoadPictureFile enables Process, Button2Click enables Convert, and
    // Button3Click enables Save BMP and either Save PRG or Reduce.
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button6->setEnabled(false);
    Button4->setEnabled(false);
    Button5->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(ResourceIcon(QStringLiteral(":/mosaikon/about.png")));
    SpeedButton1->setIconSize(QSize(16, 16));
    SpeedButton1->setToolTip(QStringLiteral("About..."));
    SpeedButton1->setGeometry(701, 286, 31, 25);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    // Option groups.
    RadioGroup4 =
        MakeOptionGroup(QStringLiteral("Dithering"),
                        {QStringLiteral("Stev. Arce"), QStringLiteral("None")}, this, 641, 323);
    // Chosen before Click is connected, so that this call cannot reach RadioGroup4Click, which
    // uses RadioGroup6 before that group exists.
    RadioGroup4->SetItemIndex(kDitherNone);
    connect(RadioGroup4, &RadioGroup::Click, this, [this] { RadioGroup4Click(); });
    RadioGroup6 =
        MakeOptionGroup(QStringLiteral("Brightness"),
                        {QStringLiteral("Reduced"), QStringLiteral("Normal")}, this, 641, 391);
    RadioGroup6->SetItemIndex(kBrightnessNormal);
    // RadioGroup6Click is not connected yet, so the hint for Normal is set by hand; keep it equal
    // to the text there.
    RadioGroup6->setToolTip(QStringLiteral("R = G = B = 1"));
    connect(RadioGroup6, &RadioGroup::Click, this, [this] { RadioGroup6Click(); });
    RadioGroup5 = MakeOptionGroup(QStringLiteral("Resolution"),
                                  {QStringLiteral("Multi+hires"), QStringLiteral("Multi only")},
                                  this, 641, 459);
    // No Click handler is connected: the choice is simply read by the next Convert.
    RadioGroup5->SetItemIndex(kResolutionMultiHires);

    // The colour panel; positions inside it are counted from the inner edge of its border.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(353, 257, 253, 265);
    // With a plain box and line width 1 this is 1, so ListView1, for instance, starts 1 + 8 = 9
    // pixels from the panel's outer edge.
    const int inner = Panel1->frameWidth();
    Bevel7 = MakeBevel(Bevel::Shape::BottomLine, Panel1, inner + 9, inner - 4, 84, 29);
    Label4 = MakeLabel(QStringLiteral("Pixel count"), Panel1, inner + 11, inner + 4, captionFont);
    const QString countHint = QStringLiteral("Count of colors in work picture");
    ListView1 = new ColorList(14, Panel1);
    ListView1->setGeometry(inner + 8, inner + 29, 78, 248);
    ListView1->setToolTip(countHint);
    ListBox1 = new CountList(14, Panel1);
    ListBox1->setGeometry(inner + 85, inner + 29, 46, 248);
    ListBox1->setToolTip(countHint);
    // Empty captions give one bare button for each colour, so the item index of a register group
    // is the colour number that Convert receives.
    const QStringList sixteen(16, QString());
    struct RegisterGroup {
        // Address of the window's member that the loop below fills with the new group.
        RadioGroup** group;
        const char* caption;
        const char* hint;
        int x;
    };
    const RegisterGroup registers[] = {
        {&RadioGroup1, "D021", "Background color $D021", 141},
        {&RadioGroup2, "D022", "Multicolor1 $D022", 178},
        {&RadioGroup3, "D023", "Multicolor2 $D023", 214},
    };
    for (const RegisterGroup& r : registers) {
        auto* group = new RadioGroup(QString::fromLatin1(r.caption), sixteen, Panel1);
        group->setFont(UiFont(11));
        group->setToolTip(QString::fromLatin1(r.hint));
        group->setGeometry(inner + r.x, inner + 14, 33, 246);
        // Stays off until Process has counted the colours and made a first choice for the
        // registers.
        group->setEnabled(false);
        *r.group = group;
    }

    // Charset size.
    Bevel8 = MakeBevel(Bevel::Shape::Frame, this, 683, 8, 50, 208);
    TrackBar1 = new TrackBar(Qt::Vertical, this);
    TrackBar1->setRange(128, 256);
    // Set before Change is connected: TrackBar1Change writes to Label5 and CharImage, and neither
    // exists yet.
    TrackBar1->setValue(256);
    TrackBar1->setSingleStep(8);
    TrackBar1->setPageStep(8);
    TrackBar1->setTickInterval(8);
    TrackBar1->setToolTip(QStringLiteral("Maximal size of C64 charset"));
    TrackBar1->setGeometry(690, 12, 26, 153);
    connect(TrackBar1, &TrackBar::Change, this, [this] { TrackBar1Change(); });
    Label6 = new QLabel(QStringLiteral("Charset size:"), this);
    Label6->setWordWrap(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label6->setGeometry(690, 167, 38, 26);
    Label5 = new QLabel(this);
    Label5->setFont(UiFont(13));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setGeometry(690, 196, 37, 16);

    StatusBar1 = new StatusBar({500}, this);
    StatusBar1->setGeometry(0, 526, 740, 19);
}

void TForm1::FormCreate() {
    // The qualified name is the table of the namespace; the bare name in the loop body is the
    // member. The names are appended, so a second run would double the list.
    for (const char* name : mosaikon::ColorNames)
        ColorNames.emplace_back(name);
    CharImage = std::make_unique<C64CharImage>();
    ClipboardObject = std::make_unique<Clipboard>();
    // Each row starts with the colour number as one upper-case hex digit: 10 gives " A : " and
    // then the name.
    for (int i = 0; i < 16; ++i) {
        ListView1->AddItem(QStringLiteral(" ") + QString::number(i, 16).toUpper() +
                               QStringLiteral(" : ") +
                               QString::fromStdString(ColorNames[static_cast<std::size_t>(i)]),
                           i);
    }
    // The Change handler has not run so far, so the label gets its first number here.
    Label5->setText(QString::number(TrackBar1->Position()));
}

// Brings panes, palette and swatches to their starting state. It would blank the pictures and
// replace WorkPalette if it ran again, which is why showEvent lets it through only once.
void TForm1::FormShow() {
    Image1->PrepareBlank();
    Image2->PrepareBlank();
    Image3->PrepareBlank();
    // A dialog not made yet gets its blank pane and colour names when it is made.
    if (windows_.Form2.Made())
        windows_.Form2->PreparePane();
    // Gives RadioGroup4Click a valid choice to restore, even if "None" is clicked before dithering
    // was ever switched on.
    SavedBrightness = RadioGroup6->ItemIndex();
    if (windows_.Form3.Made()) {
        NameColours(*windows_.Form3);
        WorkPalette = windows_.Form3->EditPalette;
    } else {
        // A static call, so the starting palette is had without making the dialog.
        WorkPalette = TForm3::StartPalette();
    }
    UpdateSwatches();
}

// Row 10 becomes "A : " and the name, as in ListView1 but without the leading blank. ColorNames
// must have been filled by FormCreate.
void TForm1::NameColours(TForm3& dialog) const {
    for (int i = 0; i < 16; ++i) {
        dialog.StringGrid1->SetCell(
            0, i,
            QString::number(i, 16).toUpper() + QStringLiteral(" : ") +
                QString::fromStdString(ColorNames[static_cast<std::size_t>(i)]));
    }
}

void TForm1::FormDestroy() {
    CharImage.reset();
    ClipboardObject.reset();
}

// Has to be called after each change of WorkPalette, because the list shows stored images and not
// the palette itself. Clearing first keeps one swatch for each palette entry.
void TForm1::UpdateSwatches() {
    ImageList1.clear();
    for (TColor color : WorkPalette)
        ImageList1.push_back(MakeSwatch(color));
    ListView1->SetImages(ImageList1);
    ListView1->repaint();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt can send further show events, for instance after the window was hidden. The flag keeps
    // them from resetting pictures and palette.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Load ---------------------------------------------------------------------------------------

void TForm1::Button1Click() {
    FileDialogOptions options;
    options.title = QStringLiteral("Load input picture:");
    options.filter = QString::fromLatin1(PictureFilter());
    options.fileMustExist = true;
    options.kind = QStringLiteral("picture");
    const FileDialogAnswer answer = RunFileDialog(this, options);
    if (!answer.accepted)
        return;
    LoadPictureFile(answer.fileName, answer.filterIndex);
}

// The common path of the Load button, a dropped file and the command line. If the load dialog is
// cancelled, the pictures, figures and buttons stay as they were.
void TForm1::LoadPictureFile(const QString& fileName, int filterIndex) {
    TForm2& dialog = *windows_.Form2;
    dialog.PictureFileName = fileName;
    // The filter index counts from 1 and FormatIndex from 0, so "All files" with index 4 becomes
    // 3.
    dialog.FormatIndex = filterIndex - 1;
    if (dialog.ShowModal() != QDialog::Accepted)
        return;
    Image1->SetBitmap(dialog.Image1->Bitmap());
    Image1->repaint();
    // The figures compare against the old input. This also drops the prepared input data, which
    // ShowFigures would otherwise go on using. The work and output panes keep their old pictures
    // until Process and Convert run.
    Quality->ClearFigures();
    Button2->setEnabled(true);
    emit PicturesChanged();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    // Dropping follows the same lock as the Load button, which ReduceWith switches off while it
    // works. Two files at once, or a remote address, are refused.
    if (Button1->isEnabled() && mime->hasUrls() && mime->urls().size() == 1 &&
        mime->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    // Tested again because the button's state may have changed since the drag entered the window.
    if (!Button1->isEnabled() || !mime->hasUrls() || mime->urls().size() != 1 ||
        !mime->urls().constFirst().isLocalFile())
        return;
    // Taken out now and captured by value, since the event and its data no longer exist when the
    // timer fires.
    const QString fileName = mime->urls().constFirst().toLocalFile();
    event->acceptProposedAction();
    // The load dialog is modal; it opens once the drop itself has finished, unless a dialog
    // (another drop's, or one the user opened meanwhile) is already open.
    QTimer::singleShot(0, this, [this, fileName] {
        if (Button1->isEnabled() && !ModalRunning())
            LoadPictureFile(fileName, kAllFilesFilterIndex);
    });
}

// Process ------------------------------------------------------------------------------------

void TForm1::Button2Click() {
    // Holds the settings of this pass still until its results are shown.
    RadioGroup4->setEnabled(false);
    RadioGroup6->setEnabled(false);
    Button7->setEnabled(false);

    const PixelCounts counts = ReduceColors(Image1->Bitmap(), Image2->Bitmap(), WorkPalette,
                                            RadioGroup4->ItemIndex(), RadioGroup6->ItemIndex());
    Image2->repaint();
    // ShowFigures fills in work figures only when they are missing, so those of the previous work
    // picture must go.
    Quality->ClearFigures();
    // Queued input is delivered in the middle of the handler. The dithering, brightness and
    // Palette controls are still disabled at this point, so clicks made on them during the pass
    // have no effect.
    QCoreApplication::processEvents();
    ShowColorCounts(counts);
    ChooseRegisterColors(counts);

    RadioGroup1->setEnabled(true);
    RadioGroup2->setEnabled(true);
    RadioGroup3->setEnabled(true);
    Button3->setEnabled(true);
    RadioGroup4->setEnabled(true);
    Button7->setEnabled(true);
    PopupMenu1->SetAutoPopup(true);
    // Not simply switched on: with Stevenson-Arce dithering the brightness is tied to Reduced and
    // has to stay locked, as RadioGroup4Click left it.
    RadioGroup6->setEnabled(RadioGroup4->ItemIndex() == kDitherNone);
    emit PicturesChanged();
}

// Line i holds the count of colour i and so belongs to row i of ListView1.
void TForm1::ShowColorCounts(const PixelCounts& counts) {
    ListBox1->Clear();
    for (int count : counts)
        ListBox1->Add(QString::number(count));
}

void TForm1::ChooseRegisterColors(const PixelCounts& counts) {
    // The qualifier selects the free function; the bare name would mean this method. The result is
    // only a proposal, since Convert reads the three groups and the user may change them first.
    const RegisterChoice choice = mosaikon::ChooseRegisterColors(counts);
    RadioGroup1->SetItemIndex(choice.background);
    RadioGroup2->SetItemIndex(choice.multicolor1);
    RadioGroup3->SetItemIndex(choice.multicolor2);
}

const char* PictureFilter() {
    return kPictureFilter;
}

// Convert ------------------------------------------------------------------------------------

void TForm1::Button3Click() {
    // Logos has to hear of the conversion first, because ShowFigures at the end asks it whether an
    // opened logo is shown.
    Logos->ConvertStarts();
    RadioGroup1->setEnabled(false);
    RadioGroup2->setEnabled(false);
    RadioGroup3->setEnabled(false);
    RadioGroup5->setEnabled(false);
    Button7->setEnabled(false);
    Button2->setEnabled(false);
    TrackBar1->setEnabled(false);

    const RegisterChoice registers{RadioGroup1->ItemIndex(), RadioGroup2->ItemIndex(),
                                   RadioGroup3->ItemIndex()};
    // The result goes to two places: CharImage, which Reduce works on later, and the bitmap of the
    // output pane.
    Convert(Image2->Bitmap(), WorkPalette, registers, RadioGroup5->ItemIndex(), *CharImage,
            Image3->Bitmap());
    Image3->repaint();

    // Exactly one of Save PRG and Reduce is open after this: a charset above the limit has to be
    // reduced before it can be saved as PRG.
    const bool fits = CharImage->Fits();
    Button4->setEnabled(fits);
    Button6->setEnabled(!fits);

    Button5->setEnabled(true);
    Button7->setEnabled(true);
    Button2->setEnabled(true);
    TrackBar1->setEnabled(true);
    PopupMenu2->SetAutoPopup(true);
    RadioGroup1->setEnabled(true);
    RadioGroup2->setEnabled(true);
    RadioGroup3->setEnabled(true);
    RadioGroup5->setEnabled(true);

    StatusBar1->SetPanelText(0, QString::fromStdString(ProcessedCharsText(*CharImage)));
    StatusBar1->SetPanelText(1, QString::fromStdString(CharsetSizeText(*CharImage)));
    // Comes after Image3 is filled, since the figures are measured on its bitmap.
    Quality->ShowFigures();
    emit PicturesChanged();
}

// Reduce -------------------------------------------------------------------------------------

void TForm1::Button6Click() {
    ReduceWith(ReduceMethod::Merge);
}

// Reduces CharImage in place to the size set on the track bar and redraws the output from it. The
// unreduced conversion is not kept, so getting it back takes a new Convert.
void TForm1::ReduceWith(ReduceMethod method) {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button5->setEnabled(false);
    RadioGroup1->setEnabled(false);
    RadioGroup2->setEnabled(false);
    RadioGroup3->setEnabled(false);
    RadioGroup5->setEnabled(false);
    TrackBar1->setEnabled(false);
    {
        // The inner block ends the hourglass before PicturesChanged is emitted, so its receivers
        // run under the normal cursor.
        const HourglassCursor hourglass;

        ReduceWithMethod(method, *CharImage, TrackBar1->Position(), Image1->Bitmap(), WorkPalette);

        // Switched over without asking Fits(), as the reduction was given the current limit as its
        // target.
        Button4->setEnabled(true);
        Button6->setEnabled(false);

        // The reduction changed only CharImage, so the pane's bitmap must be drawn anew before it
        // is repainted and measured.
        DrawCharImage(*CharImage, Image3->Bitmap(), WorkPalette);
        Image3->repaint();

        // Panel 0 keeps its text from Convert; only the charset size is renewed.
        StatusBar1->SetPanelText(1, QString::fromStdString(CharsetSizeText(*CharImage)));
        Quality->ShowFigures();

        Button1->setEnabled(true);
        Button2->setEnabled(true);
        Button3->setEnabled(true);
        Button5->setEnabled(true);
        RadioGroup1->setEnabled(true);
        RadioGroup2->setEnabled(true);
        RadioGroup3->setEnabled(true);
        RadioGroup5->setEnabled(true);
        TrackBar1->setEnabled(true);
    }
    emit PicturesChanged();
}

// Saving and copying -------------------------------------------------------------------------

void TForm1::Button4Click() {
    SavePrgCommand(MainWindowSaveSubject(*this));
}

void TForm1::Button5Click() {
    SaveBmpCommand(MainWindowSaveSubject(*this));
}

void TForm1::Copybmptoclipboard1Click() {
    ClipboardObject->Assign(Image2->Image());
}

void TForm1::MenuItem1Click() {
    ClipboardObject->Assign(Image3->Image());
}

// Palette and About --------------------------------------------------------------------------

void TForm1::Button7Click() {
    // The dialog edits its own EditPalette. Accepting copies it to WorkPalette; cancelling copies
    // WorkPalette back, so that the next opening starts from the palette in use and not from the
    // dropped edits.
    TForm3& dialog = *windows_.Form3;
    if (dialog.ShowModal() == QDialog::Accepted) {
        // The work and output panes are not redrawn here; the new colours count from the next
        // command that uses WorkPalette.
        WorkPalette = dialog.EditPalette;
        UpdateSwatches();
    } else {
        dialog.EditPalette = WorkPalette;
    }
}

void TForm1::SpeedButton1Click() {
    windows_.AboutBox->ShowModal();
}

// Options and the charset size ---------------------------------------------------------------

void TForm1::RadioGroup4Click() {
    // Stevenson-Arce forces Reduced brightness and locks the group. If Normal was set, it is saved
    // here, and choosing "None" later brings it back and unlocks the group.
    if (RadioGroup4->ItemIndex() == kDitherStevensonArce) {
        SavedBrightness = RadioGroup6->ItemIndex();
        RadioGroup6->SetItemIndex(kBrightnessReduced);
        RadioGroup6->setEnabled(false);
    } else {
        RadioGroup6->SetItemIndex(SavedBrightness);
        RadioGroup6->setEnabled(true);
    }
}

void TForm1::RadioGroup6Click() {
    // Keeps the hint in step with the choice; an index that is neither of the two leaves the old
    // text.
    if (RadioGroup6->ItemIndex() == kBrightnessNormal)
        RadioGroup6->setToolTip(QStringLiteral("R = G = B = 1"));
    else if (RadioGroup6->ItemIndex() == kBrightnessReduced)
        RadioGroup6->setToolTip(QStringLiteral("R = 0.299\nG = 0.587\nB = 0.114"));
}

void TForm1::TrackBar1Change() {
    const int position = TrackBar1->Position();
    // Clears the three lowest bits and so rounds down to a multiple of 8: 203 becomes 200. The
    // range of 128 to 256 lies well within the mask.
    const int aligned = position & 0xFF8;
    if (aligned != position)
        TrackBar1->SetPosition(aligned); // runs this handler again at once
    // After a correction the nested run has already done all this. The position is read again
    // instead of using the local value, so the outer run repeats it with the aligned number.
    Label5->setText(QString::number(TrackBar1->Position()));
    // The limit must be set before Fits() is asked. A higher limit can make the charset fit
    // without Reduce, and a lower one can close Save PRG again.
    CharImage->SetMaxChars(TrackBar1->Position());
    const bool fits = CharImage->Fits();
    Button4->setEnabled(fits);
    Button6->setEnabled(!fits);
}

} // namespace mosaikon
