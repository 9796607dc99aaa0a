/*
 * Builds the fixed-size modal dialog that names the product and lists the C64 addresses of a saved
 * picture's parts. The constructor creates the controls as children of the dialog, which therefore
 * destroys them, and ends by calling FormCreate to fill in the address text. ShowModal then
 * centres the dialog and runs it until it closes; the Close button ends it through accept.
 */
#include "about/About.h"

#include "load/ResourceImages.h"
#include "widgets/Bevel.h"
#include "widgets/Fonts.h"
#include "widgets/ModalRun.h"
#include "widgets/Placement.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace mosaikon {

namespace {

constexpr const char* kFamily = "MS Sans Serif";

QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(UiFont(11, {}, kFamily));
    setFixedSize(240, 303);
    setModal(true);

    // Made before the controls that lie on it: later siblings are stacked above earlier ones, so
    // the frame would cover them if it came last.
    Bevel1 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel1->setGeometry(5, 4, 231, 103);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setGeometry(13, 14, 65, 61);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(
        QPixmap::fromImage(ResourceImage(QStringLiteral(":/mosaikon/mosaikon.png"))));
    ProductName = MakeLabel(QStringLiteral("MOSAIKON"), this, 88, 14, 104, 20,
                            UiFont(16, {.bold = true}, kFamily));
    Version =
        MakeLabel(QStringLiteral("Version: 1.0"), this, 88, 40, 69, 16, UiFont(13, {}, kFamily));
    Copyright = MakeLabel(QStringLiteral("The MOSAIKON team"), this, 13, 81, 144, 16,
                          UiFont(13, {}, kFamily));
    Copyright->setLayoutDirection(Qt::RightToLeft);
    Copyright->setAlignment(Qt::AlignRight | Qt::AlignTop);
    OKButton = new QPushButton(QStringLiteral("Close"), this);
    OKButton->setGeometry(170, 72, 57, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    Bevel2 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel2->setGeometry(5, 110, 231, 188);
    Label2 = MakeLabel(QStringLiteral("Format Description:"), this, 13, 117, 116, 16,
                       UiFont(13, {.underline = true}, kFamily));
    // Takes the dialog's own font, set above, and stays empty here; it must exist before
    // FormCreate, which writes its text.
    Label1 = MakeLabel(QString(), this, 13, 146, 214, 145, font());
    Label1->setWordWrap(true);

    FormCreate();
}

QString TAboutBox::FormatSummary() {
    static const char* const pieces[] = {
        "Load address : $3C00\n\n",
        "$D021 : $3FE8\n",
        "$D022 : $3FE9\n",
        "$D023 : $3FEA\n\n",
        "Color RAM : $3C00 - $3FE7\n\n",
        "Charset : $4000 - $47FF\n\n",
        "Video RAM : $4800 - $4BE7",
    };
    QString text;
    // Seven pieces, four of them ending in a double line feed, give seven lines of text and four
    // blank ones.
    for (const char* piece : pieces)
        text += QString::fromLatin1(piece);
    return text;
}

void TAboutBox::FormCreate() {
    Label1->setText(FormatSummary());
}

int TAboutBox::ShowModal() {
    // Done at each call, so that the box follows a parent moved since the last time.
    CentreOnParent(this);
    return RunModal(*this);
}

void TAboutBox::OKButtonClick() {
    accept();
}

} // namespace mosaikon
