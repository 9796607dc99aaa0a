/*
 * Runs the palette dialog around two copies of the colours: EditPalette and the texts in the grid.
 * The constructor builds the controls, and FormCreate then loads the presets and fills the grid.
 * Typing changes the grid only, and each edit is checked as the grid reports it; a bad value is
 * replaced from EditPalette. Ok reads the whole grid back into EditPalette, a preset button
 * overwrites both, and Load and Save exchange the grid with a palette file.
 */
#include "palette/PaletteForm.h"

#include "files/FileFailure.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "widgets/Bevel.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"
#include "widgets/Fonts.h"
#include "widgets/ModalRun.h"
#include "widgets/Placement.h"
#include "widgets/StringGrid.h"
#include "widgets/TextConversion.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace mosaikon {

namespace {

const char* const kPaletteFilter = "BIN file|*.bin|All files|*.*";

// Grid columns 1, 2 and 3 stand for red, green and blue; a column other than 1 or 2 gives blue.
int Channel(TColor color, int column) {
    switch (column) {
    case 1:
        return RedOf(color);
    case 2:
        return GreenOf(color);
    default:
        return BlueOf(color);
    }
}

QPushButton* MakeButton(const QString& caption, QWidget* parent, int x, int y, int w) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, 25);
    // QDialog lets Enter press an auto-default button; without this, Enter typed in the grid could
    // set off one of the buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("C64 palette"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(UiFont(11));
    setFixedSize(258, 410);
    setModal(true);

    // Holds the addresses of the member pointers, so that the loop below can create the three
    // column headings and store them in their members.
    struct Header {
        Bevel** bevel;
        QLabel** text;
        const char* caption;
        int bevelX;
        int textX;
        int textWidth;
    };
    const Header headers[] = {
        {&Bevel3, &StaticText1, "R", 68, 91, 16},
        {&Bevel4, &StaticText2, "G", 130, 151, 16},
        {&Bevel5, &StaticText3, "B", 192, 213, 15},
    };
    for (const Header& h : headers) {
        *h.bevel = new Bevel(Bevel::Shape::Box, Bevel::Style::Lowered, this);
        (*h.bevel)->setGeometry(h.bevelX, 2, 59, 25);
        *h.text = new QLabel(QString::fromLatin1(h.caption), this);
        (*h.text)->setFont(UiFont(16, {.bold = true}));
        (*h.text)->setGeometry(h.textX, 3, h.textWidth, 23);
    }

    StringGrid1 = new StringGrid(4, 16, 1, this);
    StringGrid1->setGeometry(5, 31, 249, 308);
    StringGrid1->SetColumnWidth(60);
    StringGrid1->SetRowHeight(18);
    // Connected before FormCreate fills the grid. The handler accepts the numbers 0 to 255
    // silently, so filling in palette values raises no message.
    connect(StringGrid1, &StringGrid::SetEditText, this,
            [this](int column, int row, const QString& value) {
                StringGrid1SetEditText(column, row, value);
            });

    Bevel2 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel2->setGeometry(5, 345, 134, 62);
    Bevel1 = new Bevel(Bevel::Shape::Frame, Bevel::Style::Raised, this);
    Bevel1->setGeometry(141, 345, 113, 62);
    Button1 = MakeButton(QStringLiteral("Ok"), this, 11, 349, 60);
    Button3 = MakeButton(QStringLiteral("Cancel"), this, 11, 377, 60);
    Button6 = MakeButton(QStringLiteral("Load"), this, 74, 349, 60);
    Button7 = MakeButton(QStringLiteral("Save"), this, 74, 377, 60);
    Button2 = MakeButton(QStringLiteral("VICE"), this, 145, 349, 50);
    Button2->setToolTip(QStringLiteral("WinVice 2.3"));
    Button4 = MakeButton(QStringLiteral("CCS"), this, 145, 377, 50);
    Button4->setToolTip(QStringLiteral("CCS64 3.8"));
    Button5 = MakeButton(QStringLiteral("PEPTO"), this, 198, 349, 50);
    Button5->setToolTip(QString::fromUtf8(kPeptoSource));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });

    // Each call continues the chain, so Tab visits Ok, VICE, Cancel, the grid, CCS, PEPTO, Load
    // and Save in this order.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, StringGrid1);
    setTabOrder(StringGrid1, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button6);
    setTabOrder(Button6, Button7);

    // Has to come after the controls are built, because it writes into StringGrid1.
    FormCreate();
}

// The presets are copied into members, which the preset buttons read later.
void TForm3::FormCreate() {
    VicePalette = VicePreset();
    CcsPalette = CcsPreset();
    PeptoPalette = PeptoPreset();
    EditPalette = StartPalette();
    ShowPalette();
}

const Palette& TForm3::StartPalette() {
    return VicePreset();
}

// The grid is refilled from EditPalette before each run, so cell texts left over from a cancelled
// run do not reappear.
int TForm3::ShowModal() {
    FormShow();
    CentreOnParent(this);
    return RunModal(*this);
}

void TForm3::FormShow() {
    ShowPalette();
}

// Writes the three channels of each entry as decimal numbers into columns 1 to 3; column 0 is left
// alone.
void TForm3::ShowPalette() {
    for (int r = 0; r < 16; ++r) {
        const TColor color = EditPalette[static_cast<std::size_t>(r)];
        for (int c = 1; c <= 3; ++c)
            StringGrid1->SetCell(c, r, QString::number(Channel(color, c)));
    }
}

// Converts cell by cell and gives up at the first one that is no integer. The range is not checked
// here: MakeColor keeps the low 8 bits, so 300 would become 44.
std::optional<Palette> TForm3::ReadGrid() const {
    Palette palette{};
    for (int r = 0; r < 16; ++r) {
        int channels[3] = {};
        for (int c = 1; c <= 3; ++c) {
            const std::optional<int> value = ParseInteger(StringGrid1->Cell(c, r).toStdString());
            if (!value)
                return std::nullopt;
            channels[c - 1] = *value;
        }
        palette[static_cast<std::size_t>(r)] = MakeColor(channels[0], channels[1], channels[2]);
    }
    return palette;
}

void TForm3::Button1Click() {
    // Keystrokes not yet checked are checked first, as if Ok had come a moment later.
    StringGrid1->ReportPendingEdits();
    // Every cell is read before anything is stored: a cell that does not convert keeps the
    // dialog open with EditPalette as it was.
    const std::optional<Palette> palette = ReadGrid();
    if (!palette) {
        ShowErrorMessage(this, QStringLiteral("Not Integer value!"), QStringLiteral("Input Error"));
        return;
    }
    EditPalette = *palette;
    accept();
}

// EditPalette changes together with the grid, so a bad value typed afterwards falls back to the
// preset's number.
void TForm3::ShowPreset(const Palette& preset) {
    EditPalette = preset;
    ShowPalette();
}

void TForm3::Button2Click() {
    ShowPreset(VicePalette);
}
void TForm3::Button4Click() {
    ShowPreset(CcsPalette);
}
void TForm3::Button5Click() {
    ShowPreset(PeptoPalette);
}

// Called for each reported edit with the cell's new text. The column and row check also protects
// the index into EditPalette further down.
void TForm3::StringGrid1SetEditText(int ACol, int ARow, const QString& Value) {
    if (ACol < 1 || ACol > 3 || ARow < 0 || ARow > 15)
        return;
    // An empty cell is let through, since a user often clears a cell before typing the new number.
    // Ok and Save look at it again through ReadGrid.
    if (Value.isEmpty())
        return;
    const std::optional<int> number = ParseInteger(Value.toStdString());
    if (number && *number >= 0 && *number < 256)
        return;
    // A number that converts but lies outside the range, such as 256, gets a different message
    // from text that is no number.
    if (number)
        ShowErrorMessage(this, QStringLiteral("Type number in range 0-255!"),
                         QStringLiteral("Input Error"));
    else
        ShowErrorMessage(this, QStringLiteral("Not Integer value!"), QStringLiteral("Input Error"));
    // The replacement comes from EditPalette, not from the cell's previous text, so earlier
    // accepted edits of this cell since the last Ok or preset are lost.
    StringGrid1->SetCell(
        ACol, ARow, QString::number(Channel(EditPalette[static_cast<std::size_t>(ARow)], ACol)));
    // Typing goes on in the cell's editor once the box is closed.
    if (StringGrid1->isVisible())
        StringGrid1->EditCell(ACol, ARow);
}

// There are three outcomes: chosen is false after a cancel; chosen is true without a palette when
// reading failed, with the message already shown; otherwise the palette is filled in.
PaletteFileAnswer AskForPaletteFile(QWidget* parent) {
    FileDialogOptions options;
    options.title = QStringLiteral("Load palette:");
    options.kind = QStringLiteral("palette");
    options.filter = QString::fromLatin1(kPaletteFilter);
    options.defaultExtension = QStringLiteral("bin");
    options.fileMustExist = true;
    const FileDialogAnswer answer = RunFileDialog(parent, options);
    PaletteFileAnswer result;
    if (!answer.accepted)
        return result;
    result.chosen = true;
    result.fileName = answer.fileName;
    // encodeName turns the Qt string into the byte form that the file system calls expect.
    result.palette = LoadPaletteFile(QFile::encodeName(answer.fileName).toStdString());
    if (!result.palette)
        ShowFileFailure(parent, QStringLiteral("Can't load selected palette!"),
                        QStringLiteral("Load error:"));
    return result;
}

void TForm3::Button6Click() {
    const PaletteFileAnswer answer = AskForPaletteFile(this);
    if (!answer.chosen)
        return;
    // The user has already seen the failure message. The grid goes back to EditPalette, which
    // drops cell edits not yet confirmed with Ok.
    if (!answer.palette) {
        ShowPalette();
        return;
    }
    const Palette& loaded = *answer.palette;
    // Only the grid receives the loaded colours; EditPalette takes them over when Ok is pressed,
    // so Cancel leaves it as it was.
    for (int r = 0; r < 16; ++r) {
        const TColor color = loaded[static_cast<std::size_t>(r)];
        for (int c = 1; c <= 3; ++c)
            StringGrid1->SetCell(c, r, QString::number(Channel(color, c)));
    }
}

// Saves what the grid shows at this moment, not EditPalette, so a palette can be written without
// pressing Ok first.
void TForm3::Button7Click() {
    FileDialogOptions options;
    options.title = QStringLiteral("Save palette:");
    options.kind = QStringLiteral("palette");
    options.namedAfterPicture = false; // a palette is no picture's
    options.filter = QString::fromLatin1(kPaletteFilter);
    options.defaultExtension = QStringLiteral("bin");
    options.save = true;
    options.overwritePrompt = true;
    const FileDialogAnswer answer = RunFileDialog(this, options);
    if (!answer.accepted)
        return;
    // An empty cell has no file to blame; a refused file tells why.
    ClearFileFailure();
    // A cell that does not convert stops the save before the file is touched, and the same message
    // box reports it without a file reason.
    const std::optional<Palette> palette = ReadGrid();
    if (!palette || !SavePaletteFile(QFile::encodeName(answer.fileName).toStdString(), *palette))
        ShowFileFailure(this, QStringLiteral("Can't save selected palette!"),
                        QStringLiteral("Save error:"));
}

} // namespace mosaikon
