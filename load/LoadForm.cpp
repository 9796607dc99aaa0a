/*
 * Runs a modal dialog that shows a picture file in a 320 x 200 pane, fitted to it or at its own
 * size with offsets. ShowModal first loads the file that PictureFileName and FormatIndex describe,
 * so both must be set before it is called. After that the handlers change a control and call
 * DrawPicture, which reads the mode, the aspect choice and the offsets back from the controls. The
 * offsets that count are the positions of the two UpDown controls, while the edits hold text for
 * them. Once closed, the dialog may give up a large picture, and released_ then holds back
 * redrawing until a load succeeds.
 */
#include "load/LoadForm.h"

#include "load/InputPicture.h"
#include "palette/PicturePane.h"
#include "widgets/Bevel.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"
#include "widgets/Fonts.h"
#include "widgets/ModalRun.h"
#include "widgets/Placement.h"
#include "widgets/RadioGroup.h"
#include "widgets/Settings.h"
#include "widgets/TextConversion.h"
#include "widgets/UpDown.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>
#include <exception>

namespace mosaikon {

namespace {

constexpr int kPaneWidth = Picture::kWidth;
constexpr int kPaneHeight = Picture::kHeight;
constexpr int kEnterKey = 13;
// Pictures up to this many pixels (64 MiB) are kept between uses of the dialog.
constexpr std::int64_t kKeptPicturePixels = 16 * 1024 * 1024;

// The format hint handed to the kit for each entry of the open dialog's filter.
constexpr int kFormatHints[] = {kFormatBmp, kFormatJpeg, kFormatGif, kFormatNone};

// Starts disabled because the dialog opens in the fitted mode; DrawPicture enables the edit for
// "Original". The parent owns the widget.
QLineEdit* MakeOffsetEdit(const QString& hint, QWidget* parent, int x) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setGeometry(x, 218, 41, 21);
    edit->setToolTip(hint);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setEnabled(false);
    return edit;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Load input picture:"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(UiFont(11));
    setFixedSize(337, 332);
    setModal(true);

    Bevel1 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel1->setGeometry(4, 4, 328, 208);
    Image1 = new PicturePane(this);
    Image1->setGeometry(8, 8, kPaneWidth, kPaneHeight);
    Image1->setCursor(Qt::PointingHandCursor);
    // Moves are also reported with no button down, which keeps LastMouseX and LastMouseY current
    // before a drag starts.
    Image1->setMouseTracking(true);
    connect(Image1, &PictureBox::MouseMove, this,
            [this](Qt::MouseButtons buttons, int x, int y) { Image1MouseMove(buttons, x, y); });

    Bevel2 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel2->setGeometry(4, 214, 145, 75);
    Label1 = new QLabel(QStringLiteral("Input Picture"), this);
    Label1->setFont(UiFont(16, {.underline = true}));
    Label1->move(8, 218);
    Label1->adjustSize();
    Label3 = new QLabel(QStringLiteral("Width:"), this);
    Label3->setFont(UiFont(13));
    Label3->move(8, 243);
    Label3->adjustSize();
    Label4 = new QLabel(QStringLiteral("Height:"), this);
    Label4->setFont(UiFont(13));
    Label4->move(8, 265);
    Label4->adjustSize();
    Label2 = new QLabel(QStringLiteral("Offset:"), this);
    Label2->setFont(UiFont(13));
    Label2->move(165, 219);
    Label2->adjustSize();

    Edit1 = MakeOffsetEdit(QStringLiteral("offset X"), this, 206);
    UpDown1 = new UpDown(Qt::Horizontal, this);
    UpDown1->setGeometry(247, 218, 19, 21);
    UpDown1->SetBuddy(Edit1);
    UpDown1->setEnabled(false);
    Edit2 = MakeOffsetEdit(QStringLiteral("offset Y"), this, 272);
    UpDown2 = new UpDown(Qt::Vertical, this);
    UpDown2->setGeometry(313, 218, 19, 21);
    UpDown2->SetBuddy(Edit2);
    UpDown2->setEnabled(false);
    for (UpDown* upDown : {UpDown1, UpDown2})
        upDown->SetRange(0, 0);
    // Enter and the loss of focus in either edit arrive in eventFilter, which passes them to the
    // handlers.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(UpDown1, &UpDown::Click, this, [this] { UpDown1Click(); });
    connect(UpDown2, &UpDown::Click, this, [this] { UpDown2Click(); });

    CheckBox1 = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
    CheckBox1->setFont(UiFont(13));
    CheckBox1->setLayoutDirection(Qt::RightToLeft);
    CheckBox1->setGeometry(205, 246, 124, 17);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    RadioGroup5 = new RadioGroup(QStringLiteral("Image size"),
                                 {QStringLiteral("Original"), QStringLiteral("200 * 320")}, this);
    RadioGroup5->setFont(UiFont(13));
    RadioGroup5->SetRightToLeft(true);
    RadioGroup5->setGeometry(232, 269, 100, 62);
    // Set before Click is connected, so RadioGroup5Click cannot run yet: DrawPicture dereferences
    // SourceImage, which FormCreate makes only at the end of the constructor.
    RadioGroup5->SetItemIndex(kSizeFit);
    connect(RadioGroup5, &RadioGroup::Click, this, [this] { RadioGroup5Click(); });

    Button2 = new QPushButton(QStringLiteral("Done"), this);
    Button2->setGeometry(4, 299, 72, 25);
    Button2->setToolTip(QStringLiteral("Confirm input picture"));
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setGeometry(77, 299, 72, 25);
    Button1->setToolTip(QStringLiteral("Cancel load"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one.
    for (QPushButton* button : {Button1, Button2})
        button->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    CutOffLabel = new QLabel(QString::fromLatin1(kCutOffText), this);
    CutOffLabel->setGeometry(151, 266, 80, 65);
    CutOffLabel->setWordWrap(true);
    CutOffLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CutOffLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    CutOffLabel->setToolTip(CutOffLabel->text());
    CutOffLabel->hide();

    // Each call places its second widget after its first, so the chain has to be built in this
    // order.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, RadioGroup5->Button(0));
    setTabOrder(RadioGroup5->Button(0), RadioGroup5->Button(1));
    setTabOrder(RadioGroup5->Button(1), CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Edit2);

    FormCreate();
}

TForm2::~TForm2() {
    FormDestroy();
}

void TForm2::FormCreate() {
    // SourceImage exists from here until the destructor, so the other methods use it without a
    // null test.
    SourceImage = std::make_unique<KitImage>();
}

void TForm2::FormDestroy() {
    SourceImage.reset();
}

void TForm2::PreparePane() {
    Image1->PrepareBlank();
}

// The dialog opens even when the load fails; LoadPicture then leaves shownFileName_ and the pane's
// drawing from the last successful load.
int TForm2::ShowModal() {
    FormShow();
    CentreOnParent(this);
    const int result = RunModal(*this);
    // Saved files are named after the picture that Done hands over.
    if (result == QDialog::Accepted && !shownFileName_.isEmpty())
        SetPictureFile(shownFileName_);
    // A large picture's memory goes back once the dialog has closed. The pane keeps its
    // drawing, which Done after a failed load hands over as before; only redrawing it in
    // another size mode needs the picture, and then the pane stays as it is.
    if (SourceImage->IsValid() &&
        static_cast<std::int64_t>(SourceImage->Width()) * SourceImage->Height() >
            kKeptPicturePixels) {
        // A picture of 5000 x 4000 has 20,000,000 pixels and is released; one of 4096 x 4096 has
        // exactly the 16,777,216 allowed and is kept.
        SourceImage->Release();
        // The free DrawPicture fills the pane with the background before it tests for a valid
        // picture, so a redraw without one would wipe the drawing. This flag prevents that.
        released_ = true;
    }
    return result;
}

void TForm2::FormShow() {
    LoadPicture();
}

void TForm2::LoadPicture() {
    // An index outside the table falls back to kFormatNone, so the table is never read out of
    // bounds.
    const int hint = FormatIndex >= 0 && FormatIndex < static_cast<int>(std::size(kFormatHints))
                         ? kFormatHints[FormatIndex]
                         : kFormatNone;
    bool loaded = false;
    try {
        loaded = SourceImage->Load(QFile::encodeName(PictureFileName).toStdString(), hint) &&
                 SourceImage->IsValid();
    } catch (const std::exception&) {
        // An exception, running out of memory included, is reported like any other failed load.
        loaded = false;
    }
    if (!loaded) {
        ShowFileFailure(this, QStringLiteral("Can't load selected picture!"),
                        QStringLiteral("Load error:"));
        return;
    }
    shownFileName_ = PictureFileName;
    // Cleared before DrawPicture is called below, which would otherwise return without drawing the
    // new picture.
    released_ = false;
    CutOffLabel->setVisible(SourceImage->CutOff());
    const int width = SourceImage->Width();
    const int height = SourceImage->Height();
    // Back to 0 so that no offset carries over from the previous picture. A width of 1000 then
    // gives the bounds 0 and 680, and a width of 200 gives 0 and -120, where a negative offset
    // moves the picture right.
    UpDown1->SetPosition(0);
    UpDown1->SetRange(0, static_cast<std::int16_t>(width - kPaneWidth));
    UpDown2->SetPosition(0);
    UpDown2->SetRange(0, static_cast<std::int16_t>(height - kPaneHeight));
    RadioGroup5->SetItemIndex(kSizeFit);
    DrawPicture();
    Label3->setText(QStringLiteral("Width: ") + QString::number(width));
    Label3->adjustSize();
    Label4->setText(QStringLiteral("Height: ") + QString::number(height));
    Label4->adjustSize();
}

// The controls follow the mode even when the picture has been released: the aspect choice counts
// only when fitted, the offsets only in "Original". The drawing call is qualified because this
// method hides the free function of the same name.
void TForm2::DrawPicture() {
    const bool original = RadioGroup5->ItemIndex() == kSizeOriginal;
    CheckBox1->setEnabled(!original);
    Edit1->setEnabled(original);
    UpDown1->setEnabled(original);
    Edit2->setEnabled(original);
    UpDown2->setEnabled(original);
    if (released_)
        return; // the pane keeps the released picture's drawing
    ::mosaikon::DrawPicture(*SourceImage, Image1->Bitmap(), RadioGroup5->ItemIndex(),
                            CheckBox1->isChecked(), UpDown1->Position(), UpDown2->Position());
    // Paints at once instead of queueing an update, so the picture keeps up with a drag.
    Image1->repaint();
}

// Only the UpDown position reaches the drawing. Text that is not a number is therefore replaced by
// the current position, or the edit would show an offset that is not in use.
void TForm2::OffsetEntered(QLineEdit* edit, UpDown* upDown) {
    const std::optional<int> value = ParseInteger(edit->text().toStdString());
    if (value)
        upDown->SetPosition(*value);
    else
        edit->setText(QString::number(upDown->Position()));
    DrawPicture();
}

// Other keys change nothing yet; typed text takes effect on Enter or on leaving the edit.
void TForm2::Edit1KeyDown(int key) {
    if (key == kEnterKey)
        OffsetEntered(Edit1, UpDown1);
}

void TForm2::Edit1Exit() {
    OffsetEntered(Edit1, UpDown1);
}

// The opposite direction to OffsetEntered: the position is already new and the text is brought in
// line with it.
void TForm2::UpDown1Click() {
    Edit1->setText(QString::number(UpDown1->Position()));
    DrawPicture();
}

void TForm2::Edit2KeyDown(int key) {
    if (key == kEnterKey)
        OffsetEntered(Edit2, UpDown2);
}

void TForm2::Edit2Exit() {
    OffsetEntered(Edit2, UpDown2);
}

void TForm2::UpDown2Click() {
    Edit2->setText(QString::number(UpDown2->Position()));
    DrawPicture();
}

// The offset falls as the pointer moves right, since the picture is drawn at minus the offset.
// From position 50, a move from x = 100 to 110 gives 40, and the picture shifts 10 pixels right
// with the pointer.
void TForm2::Image1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    if ((buttons & Qt::LeftButton) && RadioGroup5->ItemIndex() == kSizeOriginal) {
        UpDown1->SetPosition(static_cast<std::int16_t>(UpDown1->Position() - (x - LastMouseX)));
        UpDown2->SetPosition(static_cast<std::int16_t>(UpDown2->Position() - (y - LastMouseY)));
        DrawPicture();
    }
    // Stored on every move, dragging or not, so that a drag continues from the pointer's latest
    // place and does not jump.
    LastMouseX = x;
    LastMouseY = y;
}

void TForm2::RadioGroup5Click() {
    DrawPicture();
}

// With the box checked, a 640 x 320 picture has the ratio 2 and is drawn 320 x 160 at y = 20;
// unchecked, it is stretched over the whole pane.
void TForm2::CheckBox1Click() {
    DrawPicture();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    const bool x = watched == Edit1;
    if (x || watched == Edit2) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main Enter key and the keypad one as different keys; both reach the
            // handlers as kEnterKey.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                x ? Edit1KeyDown(kEnterKey) : Edit2KeyDown(kEnterKey);
                return true; // Enter stays with the edit
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the edit for another control; not the window losing the focus.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching windows or opening a context menu leaves half-typed text alone, where
            // OffsetEntered might replace it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                x ? Edit1Exit() : Edit2Exit();
        }
    }
    // A focus loss goes on from here too, so the edit still gets the event after its text has been
    // taken.
    return QDialog::eventFilter(watched, event);
}

} // namespace mosaikon
