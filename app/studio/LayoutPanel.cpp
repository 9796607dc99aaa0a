/*
 * Lets the user set where the logo goes on the screen, which codes its characters take and what
 * fills the rest, and turns these settings into a ScreenLayout and back. The boxes hold their own
 * values, while the reserved codes and the font live in members, as their fields show only text.
 * Edits end in Changed, which emits changed unless setting_ is raised. SetArea and SetLayout raise
 * it while they move several boxes, so that no half-set layout is reported.
 */
#include "app/studio/LayoutPanel.h"

#include "palette/PaletteModel.h"
#include "road/ConverterCommand.h"
#include "widgets/Dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace mosaikon {

namespace {

QSpinBox* SpinBox(QWidget* parent, int low, int high, int value, const QString& tip) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    // Typing 12 reports 12 once, on Enter or on leaving the box, and not 1 and then 12.
    box->setKeyboardTracking(false);
    box->setToolTip(tip);
    return box;
}

} // namespace

LayoutPanel::LayoutPanel(QWidget* parent) : QGroupBox(QStringLiteral("Screen"), parent) {
    auto* form = new QFormLayout(this);
    AreaX = SpinBox(this, 0, kScreenColumns - 1, 0, QStringLiteral("Area: first column"));
    AreaY = SpinBox(this, 0, kScreenRows - 1, 0, QStringLiteral("Area: first row"));
    AreaW = SpinBox(this, 1, kScreenColumns, kScreenColumns, QStringLiteral("Area: columns"));
    AreaH = SpinBox(this, 1, kScreenRows, kScreenRows, QStringLiteral("Area: rows"));
    // Two boxes a row, so that the group is no wider than the others.
    const auto pair = [this, form](const QString& label, QSpinBox* first, QSpinBox* second) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(first);
        layout->addWidget(second);
        form->addRow(label, row);
    };
    pair(QStringLiteral("Area X, Y:"), AreaX, AreaY);
    pair(QStringLiteral("Area W, H:"), AreaW, AreaH);

    FirstCodeBox =
        SpinBox(this, 0, kCodeCount - 1, 0, QStringLiteral("The logo's own characters from here"));
    form->addRow(QStringLiteral("First code:"), FirstCodeBox);
    ReserveEdit = new QLineEdit(this);
    ReserveEdit->setPlaceholderText(QStringLiteral("for example 0-63,96"));
    ReserveEdit->setToolTip(QStringLiteral("Codes the logo's own characters never take"));
    form->addRow(QStringLiteral("Reserved codes:"), ReserveEdit);

    FontLabel = new QLabel(QStringLiteral("No font"), this);
    FontButton = new QPushButton(QStringLiteral("Font..."), this);
    NoFontButton = new QPushButton(QStringLiteral("No font"), this);
    auto* fontRow = new QWidget(this);
    auto* fontLayout = new QHBoxLayout(fontRow);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontLayout->addWidget(FontLabel, 1);
    fontLayout->addWidget(FontButton);
    fontLayout->addWidget(NoFontButton);
    form->addRow(QStringLiteral("Font:"), fontRow);

    FillCodeBox = SpinBox(this, -1, kCodeCount - 1, -1,
                          QStringLiteral("The code every cell outside the area shows"));
    // The lowest value, -1, shows as "empty" and means no fill code: Layout leaves fillChar unset
    // for it.
    FillCodeBox->setSpecialValueText(QStringLiteral("empty"));
    FillColourBox = SpinBox(this, 0, 15, 0, QStringLiteral("Colour RAM outside the area"));
    form->addRow(QStringLiteral("Fill code:"), FillCodeBox);
    form->addRow(QStringLiteral("Fill colour:"), FillColourBox);
    // Item 0 means no pad colour, so each colour sits one index higher than its code: index 7 is
    // colour 6.
    PadBox = new QComboBox(this);
    PadBox->addItem(QStringLiteral("As the pane shows it"));
    for (int code = 0; code < 16; ++code)
        PadBox->addItem(QString::fromStdString(ColorLabel(code)));
    PadBox->setToolTip(QStringLiteral("The area's pixels the picture does not cover"));
    form->addRow(QStringLiteral("Pad:"), PadBox);

    // Connected only after the ranges, values and items are set, so that building the panel emits
    // nothing. The limits are renewed before the signal, so a listener that reads Layout gets an
    // area that fits the screen.
    for (QSpinBox* box : {AreaX, AreaY, AreaW, AreaH})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            KeepAreaOnScreen();
            Changed();
        });
    for (QSpinBox* box : {FirstCodeBox, FillCodeBox, FillColourBox})
        connect(box, &QSpinBox::valueChanged, this, &LayoutPanel::Changed);
    connect(PadBox, &QComboBox::currentIndexChanged, this, &LayoutPanel::Changed);
    connect(ReserveEdit, &QLineEdit::editingFinished, this, [this] {
        std::string error;
        const std::string text = ReserveEdit->text().trimmed().toStdString();
        const auto codes = text.empty()
                               ? std::optional<std::bitset<kCodeCount>>(std::bitset<kCodeCount>())
                               : ParseCodeList(text, error);
        if (!codes) {
            // Not a list: the codes in force come back, and the reason shows as the tip.
            ReserveEdit->setToolTip(QString::fromStdString(error));
            ReserveEdit->setText(QString::fromStdString(CodeListText(reserved_)));
            return;
        }
        ReserveEdit->setToolTip(QStringLiteral("Codes the logo's own characters never take"));
        // The list comes back in the form CodeListText gives it. Setting the text from code does
        // not fire editingFinished, so this handler does not call itself.
        ReserveEdit->setText(QString::fromStdString(CodeListText(*codes)));
        // Editing can also finish with the same set of codes, for example on Enter in an untouched
        // field; only a different set is reported.
        if (*codes == reserved_)
            return;
        reserved_ = *codes;
        Changed();
    });
    connect(FontButton, &QPushButton::clicked, this, [this] {
        FileDialogOptions options;
        options.title = QStringLiteral("Load font:");
        options.filter = QStringLiteral("Charset (*.bin;*.prg;*.64c;*.raw)|*.bin;*.prg;*.64c;*.raw|"
                                        "All files|*.*");
        options.fileMustExist = true;
        options.kind = QStringLiteral("font");
        const FileDialogAnswer answer = RunFileDialog(this, options);
        // OpenFont emits nothing itself, so the signal is sent here, and only after a font was
        // loaded.
        if (answer.accepted && OpenFont(answer.fileName))
            Changed();
    });
    connect(NoFontButton, &QPushButton::clicked, this, [this] {
        if (font_.empty())
            return;
        font_.clear();
        fontFile_.clear();
        ShowFont();
        Changed();
    });
    ShowFont();
}

// The font is replaced only after a successful load; on failure the error is shown and the earlier
// font, its name and its label stay.
bool LayoutPanel::OpenFont(const QString& fileName) {
    std::string error;
    const auto font = LoadFontFile(QFile::encodeName(fileName).toStdString(), error);
    if (!font) {
        GetMessageBoxes().ShowError(window(), QStringLiteral("Can't load selected font!"),
                                    QStringLiteral("Load error:"), QString::fromStdString(error));
        return false;
    }
    font_ = *font;
    fontFile_ = fileName;
    ShowFont();
    return true;
}

void LayoutPanel::ShowFont() {
    FontLabel->setText(font_.empty() ? QStringLiteral("No font")
                                     : QStringLiteral("%1 (%2 characters)")
                                           .arg(QFileInfo(fontFile_).fileName())
                                           .arg(font_.size()));
    NoFontButton->setEnabled(!font_.empty());
}

// With X at 10 on the 40-column screen the width can be 30 at most, so a width of 40 is cut to 30.
// That cut makes AreaW fire its own valueChanged; with setting_ raised it stays quiet, and the
// edit of X gives one signal. The earlier value is put back instead of false because SetArea and
// SetLayout call this with setting_ already raised.
void LayoutPanel::KeepAreaOnScreen() {
    const bool was = setting_;
    setting_ = true;
    AreaW->setMaximum(kScreenColumns - AreaX->value());
    AreaH->setMaximum(kScreenRows - AreaY->value());
    setting_ = was;
}

void LayoutPanel::Changed() {
    if (!setting_)
        emit changed();
}

ScreenLayout LayoutPanel::Layout() const {
    ScreenLayout layout;
    layout.area = {AreaX->value(), AreaY->value(), AreaW->value(), AreaH->value()};
    if (FillCodeBox->value() >= 0)
        layout.fillChar = FillCodeBox->value();
    layout.fillColour = FillColourBox->value();
    if (PadBox->currentIndex() > 0)
        layout.pad = PadBox->currentIndex() - 1;
    layout.firstChar = FirstCodeBox->value();
    layout.reserved = reserved_;
    layout.font = font_;
    return layout;
}

void LayoutPanel::SetArea(const CellArea& area) {
    // An owner that answers changed by setting the same area again ends here, without another
    // signal.
    if (Layout().area == area)
        return;
    setting_ = true;
    // Position before size, as the largest width depends on X: going from X 20, W 20 to X 0, W 40,
    // setting W first would leave it at 20.
    AreaX->setValue(area.x);
    AreaY->setValue(area.y);
    KeepAreaOnScreen();
    AreaW->setValue(area.w);
    AreaH->setValue(area.h);
    setting_ = false;
    // The boxes were quiet until now, so this one signal stands for all four.
    Changed();
}

// Unlike SetArea this emits nothing, so the caller has to act on the new layout itself.
void LayoutPanel::SetLayout(const ScreenLayout& layout, const QString& fontFile) {
    setting_ = true;
    AreaX->setValue(layout.area.x);
    AreaY->setValue(layout.area.y);
    KeepAreaOnScreen();
    AreaW->setValue(layout.area.w);
    AreaH->setValue(layout.area.h);
    FirstCodeBox->setValue(layout.firstChar);
    reserved_ = layout.reserved;
    ReserveEdit->setText(QString::fromStdString(CodeListText(reserved_)));
    font_ = layout.font;
    // The characters come from the layout and no file is read here; the name only serves the
    // label, so it is dropped when there is no font.
    fontFile_ = font_.empty() ? QString() : fontFile;
    FillCodeBox->setValue(layout.fillChar.value_or(-1));
    FillColourBox->setValue(layout.fillColour);
    PadBox->setCurrentIndex(layout.pad ? *layout.pad + 1 : 0);
    ShowFont();
    setting_ = false;
}

} // namespace mosaikon
