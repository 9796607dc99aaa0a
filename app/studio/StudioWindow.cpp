/*
 * Shows a picture on its way to a C64 logo and remakes the logo when a control changes.
 * ChoicesChanged settles the panel's rules, gives the new state to the history and lets Rerun hand
 * Choices() to the worker, whose signals come back to ShowOutput and ShowFigures. While settingUp_
 * is true this path is shut, so that code can set controls silently. Undo and Redo arrive at
 * ApplyState, which shows a kept logo without a run where it can. A logo opened from a file has no
 * source, so Rerun redraws it in the palette instead. The functions at the end open the window
 * with the main window's choices.
 */
#include "app/studio/StudioWindow.h"

#include "app/BestColours.h"
#include "app/Main.h"
#include "app/ViewWindow.h"
#include "app/studio/CharsetView.h"
#include "app/studio/LayoutPanel.h"
#include "app/studio/StudioEdits.h"
#include "app/studio/StudioOpenLogo.h"
#include "app/studio/StudioProject.h"
#include "app/studio/ViewKeys.h"
#include "charimage/CellInfo.h"
#include "formats/AreaExports.h"
#include "load/LoadForm.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "road/ConverterCommand.h"
#include "road/OpenedLogo.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"
#include "widgets/RadioGroup.h"
#include "widgets/Settings.h"
#include "widgets/TrackBar.h"
#include "widgets/UpDown.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosaikon {

namespace {

const char* const kCaptions[] = {"Input Picture", "Work Picture", "Output Picture"};

// The dithering methods in the order of DitherMethod.
const char* const kDitherNames[] = {"None",        "Stevenson-Arce", "Floyd-Steinberg", "Atkinson",
                                    "Sierra Lite", "Bayer 4 x 4",    "Bayer 8 x 8"};

// The colour matches: the Brightness group's two and the perceptual one.
struct Match {
    const char* name;
    int brightnessIndex;
};
// The order is that of the entries in MatchBox. kNormalMatch and kReducedMatch are places in this
// table, so they have to move with it.
const Match kMatches[] = {{"Normal brightness", kBrightnessNormal},
                          {"Reduced brightness", kBrightnessReduced},
                          {"Perceptual (OKLab)", kBrightnessPerceptual}};
constexpr int kNormalMatch = 0;
constexpr int kReducedMatch = 1;

// The palette choice's entries carry what they stand for.
constexpr int kPresetVice = 0;
constexpr int kPresetCcs = 1;
constexpr int kPresetPepto = 2;
// This entry is missing from the box until SetCustomPalette puts it in, so findData may answer -1
// for it.
constexpr int kCustomPalette = 3; // a palette file read, or the main window's own palette
constexpr int kChooseFile = 4;    // "Palette file...": asks for one
constexpr int kAutoPreset = 5;    // "Auto": the preset the picture is made of

// A run that has not shown its output after this long is marked as being redone.
constexpr int kRedoMarkDelay = 150;

constexpr int kMinLimit = 8;

// Turns a stored brightness value into the entry of MatchBox that stands for it. A value that the
// table lacks gives the normal match, so the box still gets a valid entry.
int MatchIndexOf(int brightnessIndex) {
    for (int i = 0; i < static_cast<int>(std::size(kMatches)); ++i)
        if (kMatches[i].brightnessIndex == brightnessIndex)
            return i;
    return kNormalMatch;
}

// Builds one pair of figures for the status line. Until both are there it shows dots, so half a
// pair is not shown. With 3.14159, 2.5, "Difference" and two decimals the text is "Difference:
// 3.14 - work picture: 2.50".
QString FiguresText(const std::optional<double>& output, const std::optional<double>& work,
                    const char* name, int decimals) {
    if (!output || !work)
        return QStringLiteral("%1: ...").arg(QLatin1String(name));
    return QStringLiteral("%1: %2 - work picture: %3")
        .arg(QLatin1String(name))
        .arg(*output, 0, 'f', decimals)
        .arg(*work, 0, 'f', decimals);
}

bool SamePalette(const Palette& a, const Palette& b) {
    return a == b;
}

} // namespace

StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    // Closing deletes the window, and Edits, history and kept logos go with it. OpenStudio then
    // finds no studio under the main window and makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Studio"));
    runner_ = new StudioRunner(this);
    history_ = new StudioHistory(this);
    // Undo and Redo come back to a point through the edit mode (StudioEdits::GoTo), which
    // sets the locks and then the panel.
    connect(runner_, &StudioRunner::OutputReady, this, &StudioWindow::ShowOutput);
    connect(runner_, &StudioRunner::FiguresReady, this, &StudioWindow::ShowFigures);
    connect(runner_, &StudioRunner::Progress, this, &StudioWindow::ShowProgress);
    // The logo shown before stays on the screen. Clearing stale_ and stopping the timer keeps
    // ShowRedoing from writing its own text over this message.
    connect(runner_, &StudioRunner::Failed, this, [this](std::uint64_t) {
        stale_ = false;
        redoTimer_->stop();
        RedoLabel->setText(QStringLiteral("The work picture could not be converted"));
        RedoLabel->show();
        RedoProgress->hide();
    });
    redoTimer_ = new QTimer(this);
    redoTimer_->setSingleShot(true);
    redoTimer_->setInterval(kRedoMarkDelay);
    connect(redoTimer_, &QTimer::timeout, this, &StudioWindow::ShowRedoing);

    // Keeps ChoicesChanged from acting while the panel is being put together: it reads controls of
    // several groups, and some of them do not exist yet.
    settingUp_ = true;
    CreateMenus();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(CreatePanel());
    splitter->addWidget(CreateView());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    CreateStatus();
    // Made last, since it is handed the finished window. Until then Edits is null, which Choices()
    // and eventFilter test for.
    Edits = new StudioEdits(*this);
    settingUp_ = false;
    UpdatePanelRules();
    UpdateStatus();
    UpdateSaveActions();

    // The filter sits on the application, so that the window sees the B key and Undo before the
    // control with the focus does. The destructor has to take it off again.
    qApp->installEventFilter(this);
    resize(1280, 820);
    if (const auto kept = StoredPlace(QStringLiteral("windows/studio")))
        setGeometry(kept->adjusted(0, 0, 0, 0));
}

StudioWindow::~StudioWindow() {
    // A box that takes its typed text when it loses the focus, as the window goes, runs
    // nothing any more.
    settingUp_ = true;
    qApp->removeEventFilter(this);
    // Nor does one whose signal comes while the widgets go, after this destructor: no control
    // talks to the window any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The worker ends at once: the run is stopped, then the thread is waited for.
    runner_->Cancel();
    // Deleted by hand here, ahead of the other children, because its destructor waits for the
    // thread. With the pointer null, Rerun asks for nothing more.
    delete runner_;
    runner_ = nullptr;
}

// The window is deleted a little after it closes, so the run is cancelled here already and does
// not go on working for a window nobody sees.
void StudioWindow::closeEvent(QCloseEvent* event) {
    StorePlace(QStringLiteral("windows/studio"), frameGeometry());
    runner_->Cancel();
    QMainWindow::closeEvent(event);
}

// Building the window -------------------------------------------------------------------------

void StudioWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    OpenAction = file->addAction(QStringLiteral("Open picture..."));
    OpenAction->setShortcut(QKeySequence::Open);
    OpenProjectAction = file->addAction(QStringLiteral("Open project..."));
    OpenProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    SaveProjectAction = file->addAction(QStringLiteral("Save project..."));
    SaveProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Logos = new StudioOpenLogo(*this, file, SaveProjectAction);
    file->addSeparator();
    SavePrgAction = file->addAction(QStringLiteral("Save PRG..."));
    SavePrgAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveRunnableAction = file->addAction(QStringLiteral("Save runnable PRG..."));
    ExportAction = file->addAction(QStringLiteral("Export for assembler..."));
    SavePngAction = file->addAction(QStringLiteral("Save PNG..."));
    SaveBmpAction = file->addAction(QStringLiteral("Save BMP..."));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    connect(OpenAction, &QAction::triggered, this, [this] {
        const QString fileName =
            AskForPicture(this, QStringLiteral("Load input picture:"), pictureFile_);
        if (!fileName.isEmpty())
            OpenPicture(fileName);
    });
    // Each save holds the logo shown when it was asked for, whatever arrives meanwhile. The
    // names come from the picture's, or the opened logo's file, which no save writes over.
    const auto save = [this](void (*command)(const SaveSubject&)) {
        return [this, command] {
            // The copy of the shared pointer keeps the result alive while the command's dialog
            // runs. Events go on meanwhile, and ShowOutput may put another logo into shown_.
            const std::shared_ptr<const RoadResult> shown = shown_;
            if (!shown)
                return;
            // Declared at this level because the command gets a pointer to it, so it has to live
            // until the command returns. A logo without an area passes null.
            std::optional<AreaParts> parts;
            if (const auto& area = shown->area)
                parts = PartsOf(shown->image, area->cells, area->lowCode, area->highCode);
            command({this, &shown->image, &shown->output,
                     opened_ ? opened_->fileName : pictureFile_,
                     [this](const QString& text) {
                         statusBar()->showMessage(text, kSavedMessageMilliseconds);
                     },
                     parts ? &*parts : nullptr});
        };
    };
    connect(SavePrgAction, &QAction::triggered, this, save(&SavePrgCommand));
    connect(SaveRunnableAction, &QAction::triggered, this, save(&SaveRunnablePrgCommand));
    connect(ExportAction, &QAction::triggered, this, save(&ExportForAssemblerCommand));
    connect(SavePngAction, &QAction::triggered, this, save(&SavePngCommand));
    connect(SaveBmpAction, &QAction::triggered, this, save(&SaveBmpCommand));
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(OpenProjectAction, &QAction::triggered, this, [this] {
        const QString fileName = AskForProject(this, projectFile_, pictureFile_);
        if (!fileName.isEmpty())
            OpenProject(fileName);
    });
    connect(SaveProjectAction, &QAction::triggered, this, [this] {
        // Taken before the dialog opens, so the project holds the choices as they were when the
        // command was given.
        const PanelState state = CurrentState();
        const QString saved =
            SaveProjectCommand(this, projectFile_, pictureFile_, state.choices, state.paletteName,
                               state.fontFile, history_->CurrentPoint().edited.get());
        if (!saved.isEmpty())
            SetProjectFile(saved);
    });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The stack keeps the text and the enabled state of these two actions up to date by itself, so
    // UpdateSaveActions leaves them alone.
    UndoAction = history_->Stack()->createUndoAction(this);
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = history_->Stack()->createRedoAction(this);
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addAction(UndoAction);
    edit->addAction(RedoAction);
    edit->addSeparator();
    CopyCommandAction = edit->addAction(QStringLiteral("Copy converter command"));
    connect(CopyCommandAction, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(ConverterCommandText()); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    ZoomInAction = view->addAction(QStringLiteral("Zoom in"));
    // On keyboards where plus needs Shift, Ctrl with the equals key zooms in without it.
    ZoomInAction->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = view->addAction(QStringLiteral("Zoom out"));
    ZoomOutAction->setShortcut(QKeySequence::ZoomOut);
    FitAction = view->addAction(QStringLiteral("Fit"));
    FitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    // A disabled entry that serves as a hint. The key itself is handled in eventFilter, since
    // holding it down matters and a menu shortcut reports no release.
    QAction* before = view->addAction(QStringLiteral("Before: hold B to see the input picture"));
    before->setEnabled(false);
    connect(ZoomInAction, &QAction::triggered, this, [this] { Zoom(1); });
    connect(ZoomOutAction, &QAction::triggered, this, [this] { Zoom(-1); });
    // Setting the entry is enough: the change of the box runs Relayout.
    connect(FitAction, &QAction::triggered, this, [this] { ZoomBox->setCurrentIndex(kFitIndex); });
}

QWidget* StudioWindow::CreatePanel() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    // One slot for signals with different arguments. Qt drops the arguments that a slot does not
    // take.
    const auto changed = [this] { ChoicesChanged(); };

    // The picture and how it is placed.
    auto* load = new QGroupBox(QStringLiteral("Picture"), panel);
    auto* loadLayout = new QFormLayout(load);
    FitButton = new QRadioButton(QStringLiteral("Fit into 320 x 200"), load);
    OriginalButton = new QRadioButton(QStringLiteral("Original size"), load);
    FitButton->setChecked(true);
    auto* sizeGroup = new QButtonGroup(load);
    sizeGroup->addButton(FitButton);
    sizeGroup->addButton(OriginalButton);
    KeepAspectBox = new QCheckBox(QStringLiteral("Keep aspect ratio"), load);
    OffsetXBox = new QSpinBox(load);
    OffsetYBox = new QSpinBox(load);
    for (QSpinBox* box : {OffsetXBox, OffsetYBox}) {
        // Zero is the one value allowed until SetOffsetRanges knows the size of a picture.
        box->setRange(0, 0);
        // The value is reported when typing is finished. Otherwise typing 120 would make a step
        // and a run for 1, for 12 and for 120.
        box->setKeyboardTracking(false);
        box->setToolTip(QStringLiteral("Drag the input picture to move it"));
    }
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(OffsetXBox);
    offsets->addWidget(OffsetYBox);
    loadLayout->addRow(FitButton);
    loadLayout->addRow(KeepAspectBox);
    loadLayout->addRow(OriginalButton);
    loadLayout->addRow(QStringLiteral("Offset X, Y:"), offsets);
    // One click toggles two buttons, the old one off and the new one on. Acting on the one that
    // goes on gives one step and one run.
    connect(sizeGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            ChoicesChanged();
    });
    connect(KeepAspectBox, &QCheckBox::toggled, this, changed);
    connect(OffsetXBox, &QSpinBox::valueChanged, this, changed);
    connect(OffsetYBox, &QSpinBox::valueChanged, this, changed);

    // The colour match.
    auto* colours = new QGroupBox(QStringLiteral("Colours"), panel);
    auto* colourLayout = new QFormLayout(colours);
    PaletteBox = new QComboBox(colours);
    PaletteBox->addItem(QStringLiteral("VICE"), kPresetVice);
    PaletteBox->addItem(QStringLiteral("CCS"), kPresetCcs);
    PaletteBox->addItem(QStringLiteral("PEPTO"), kPresetPepto);
    PaletteBox->addItem(QStringLiteral("Auto"), kAutoPreset);
    PaletteBox->addItem(QStringLiteral("Palette file..."), kChooseFile);
    DitherBox = new QComboBox(colours);
    for (const char* name : kDitherNames)
        DitherBox->addItem(QString::fromLatin1(name));
    StrengthSlider = new QSlider(Qt::Horizontal, colours);
    StrengthSlider->setRange(0, 100);
    StrengthSlider->setValue(100);
    StrengthSlider->setPageStep(10);
    StrengthLabel = new QLabel(QStringLiteral("100 %"), colours);
    StrengthLabel->setMinimumWidth(
        StrengthLabel->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4);
    auto* strength = new QHBoxLayout;
    strength->addWidget(StrengthSlider, 1);
    strength->addWidget(StrengthLabel);
    MatchBox = new QComboBox(colours);
    for (const Match& match : kMatches)
        MatchBox->addItem(QString::fromLatin1(match.name));
    colourLayout->addRow(QStringLiteral("Palette:"), PaletteBox);
    colourLayout->addRow(QStringLiteral("Dithering:"), DitherBox);
    colourLayout->addRow(QStringLiteral("Strength:"), strength);
    colourLayout->addRow(QStringLiteral("Match:"), MatchBox);
    // `activated` comes from the user's pick and not from setCurrentIndex, so code can set the
    // palette without opening a dialog. It also comes when the entry already shown is picked
    // again. The index is remembered so that a cancelled file dialog can return to it.
    connect(PaletteBox, &QComboBox::activated, this, [this](int index) {
        if (PaletteBox->itemData(index).toInt() == kChooseFile)
            ChoosePaletteFile();
        else
            lastPaletteEntry_ = index;
        ChoicesChanged();
    });
    connect(DitherBox, &QComboBox::currentIndexChanged, this, changed);
    connect(StrengthSlider, &QSlider::valueChanged, this, [this](int value) {
        StrengthLabel->setText(QStringLiteral("%1 %").arg(value));
        ChoicesChanged();
    });
    connect(MatchBox, &QComboBox::currentIndexChanged, this, changed);
    // A drag of the slider is one step of the history.
    connect(StrengthSlider, &QSlider::sliderPressed, this, [this] { gesture_ = ++gestures_; });
    connect(StrengthSlider, &QSlider::sliderReleased, this, [this] { gesture_ = 0; });

    // The shared colours.
    auto* registers = new QGroupBox(QStringLiteral("Shared colours"), panel);
    auto* registerLayout = new QFormLayout(registers);
    ProposalButton = new QRadioButton(QStringLiteral("Proposal"), registers);
    ProposalButton->setToolTip(QStringLiteral("The most used colours of the work picture"));
    BestButton = new QRadioButton(QStringLiteral("Best"), registers);
    BestButton->setToolTip(QStringLiteral("Searched for the closest logo"));
    OwnButton = new QRadioButton(QStringLiteral("Own"), registers);
    OwnButton->setToolTip(QStringLiteral("Click the colours below"));
    ProposalButton->setChecked(true);
    auto* modeGroup = new QButtonGroup(registers);
    auto* modes = new QHBoxLayout;
    for (QRadioButton* button : {ProposalButton, BestButton, OwnButton}) {
        modeGroup->addButton(button);
        modes->addWidget(button);
    }
    registerLayout->addRow(modes);
    const char* const rowNames[] = {"$D021:", "$D022:", "$D023:"};
    for (int row = 0; row < 3; ++row) {
        auto* swatches = new SwatchRow(registers);
        swatches->SetPalette(VicePreset());
        // The row is the place of the colour everywhere: 0 the background, 1 and 2 the two
        // multicolours, as in PickRegister and ShowOutput.
        RegisterRows[static_cast<std::size_t>(row)] = swatches;
        registerLayout->addRow(QString::fromLatin1(rowNames[row]), swatches);
        connect(swatches, &SwatchRow::Picked, this,
                [this, row](int code) { PickRegister(row, code); });
    }
    connect(modeGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            ChoicesChanged();
    });

    // The charset.
    auto* charset = new QGroupBox(QStringLiteral("Charset"), panel);
    auto* charsetLayout = new QFormLayout(charset);
    ResolutionBox = new QComboBox(charset);
    ResolutionBox->addItems({QStringLiteral("Multi+hires"), QStringLiteral("Multi only")});
    LimitBox = new QSpinBox(charset);
    LimitBox->setRange(kMinLimit, 256);
    LimitBox->setSingleStep(8);
    LimitBox->setValue(256);
    LimitBox->setKeyboardTracking(false);
    LimitBox->setToolTip(QStringLiteral("Maximal size of C64 charset, in steps of 8"));
    MethodBox = new QComboBox(charset);
    MethodBox->addItems({QStringLiteral("Merge similar chars"), QStringLiteral("Cluster")});
    charsetLayout->addRow(QStringLiteral("Resolution:"), ResolutionBox);
    charsetLayout->addRow(QStringLiteral("Charset limit:"), LimitBox);
    charsetLayout->addRow(QStringLiteral("Reduce by:"), MethodBox);
    QualityBox = new QComboBox(charset);
    QualityBox->addItems({QStringLiteral("As chosen"), QStringLiteral("Best")});
    QualityBox->setToolTip(QStringLiteral(
        "Best: the best logo for the charset limit, whatever the way (exact where the "
        "picture allows it); it chooses the shared colours and the reduction itself"));
    charsetLayout->addRow(QStringLiteral("Quality:"), QualityBox);
    connect(QualityBox, &QComboBox::currentIndexChanged, this, changed);
    connect(ResolutionBox, &QComboBox::currentIndexChanged, this, changed);
    connect(LimitBox, &QSpinBox::valueChanged, this, [this](int value) {
        // Whole steps of 8, as the main window's track bar takes them.
        const int aligned = std::max(kMinLimit, value & ~7);
        if (aligned != value) {
            LimitBox->setValue(aligned);
            return;
        }
        ChoicesChanged();
    });
    connect(MethodBox, &QComboBox::currentIndexChanged, this, changed);

    column->addWidget(load);
    column->addWidget(colours);
    column->addWidget(registers);
    column->addWidget(charset);
    ScreenPanel = new LayoutPanel(panel);
    // The layout's panel reports its changes by one signal, so an area dragged in the view takes
    // the same path as a number typed there.
    connect(ScreenPanel, &LayoutPanel::changed, this, changed);
    column->addWidget(ScreenPanel);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There is no horizontal scroll bar, so the area may not become narrower than the panel needs.
    // Otherwise the right ends of the controls would be cut off and out of reach.
    scroll->setMinimumWidth(panel->sizeHint().width() + 24);
    return scroll;
}

QWidget* StudioWindow::CreateView() {
    auto* side = new QWidget;
    ZoomBox = new QComboBox(side);
    // Relayout reads entry i as zoom i + 1, and Zoom counts up to kMaxZoom - 1. The entries
    // therefore have to run from 1x without a gap, with Fit behind them.
    for (int z = kMinZoom; z <= kMaxZoom; ++z)
        ZoomBox->addItem(QStringLiteral("%1x").arg(z));
    ZoomBox->addItem(QStringLiteral("Fit"));
    // Set before the signal is connected below, so no layout is tried while the canvas and its
    // scroll area are missing.
    ZoomBox->setCurrentIndex(kFitIndex);
    ZoomBox->setToolTip(QStringLiteral("Ctrl+wheel, Ctrl+plus and Ctrl+minus zoom; Ctrl+0 fits"));
    PalBox = new QCheckBox(QStringLiteral("PAL pixel shape"), side);
    PalBox->setToolTip(QStringLiteral("C64 PAL pixels are 0.936 times as wide as high"));
    GridBox = new QCheckBox(QStringLiteral("Grid of the cells"), side);
    OutputOnlyBox = new QCheckBox(QStringLiteral("Output only"), side);
    OutputOnlyBox->setToolTip(
        QStringLiteral("Shows the output picture alone, as large as it fits"));
    BeforeButton = new QPushButton(QStringLiteral("Before"), side);
    BeforeButton->setToolTip(
        QStringLiteral("Shows the input picture in place of the output picture while held (B)"));
    // A click on the button leaves the focus in the control that had it.
    BeforeButton->setFocusPolicy(Qt::NoFocus);
    RedoLabel = new QLabel(side);
    RedoLabel->hide();
    RedoProgress = new QProgressBar(side);
    RedoProgress->setRange(0, 100);
    RedoProgress->setMaximumWidth(160);
    RedoProgress->hide();

    auto* controls = new QHBoxLayout;
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), side);
    zoomLabel->setBuddy(ZoomBox);
    controls->addWidget(zoomLabel);
    controls->addWidget(ZoomBox);
    controls->addSpacing(12);
    controls->addWidget(PalBox);
    controls->addWidget(GridBox);
    controls->addWidget(OutputOnlyBox);
    controls->addSpacing(12);
    controls->addWidget(BeforeButton);
    controls->addStretch(1);
    controls->addWidget(RedoLabel);
    controls->addWidget(RedoProgress);

    Canvas = new ViewCanvas;
    Scroll = new QScrollArea(side);
    Scroll->setWidget(Canvas);
    // Relayout sizes the canvas itself, to the layout it has worked out. A resizable widget would
    // be stretched to the view instead.
    Scroll->setWidgetResizable(false);
    // Through this filter a resized view is laid out anew and Ctrl with the wheel zooms.
    Scroll->viewport()->installEventFilter(this);
    Canvas->installEventFilter(this);

    Charset = new CharsetView;
    CharsetScroll = new QScrollArea(side);
    CharsetScroll->setWidget(Charset);
    CharsetScroll->setWidgetResizable(true);
    CharsetScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharsetScroll->setMinimumHeight(3 * 32 + 4);
    CharsetScroll->viewport()->installEventFilter(this); // the grid grows with its room

    InfoLabel = new QLabel(ViewWindow::IdleText(), side);

    auto* split = new QSplitter(Qt::Vertical, side);
    split->addWidget(Scroll);
    split->addWidget(CharsetScroll);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({560, 180});
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(controls);
    layout->addWidget(split, 1);
    layout->addWidget(InfoLabel);

    // Zoom leaves the point to hold still in zoomAnchor_, as the signal has no room for it. It is
    // taken and cleared here, so that a later pick from the list holds the middle of the view
    // instead of an old mouse position.
    connect(ZoomBox, &QComboBox::currentIndexChanged, this, [this] {
        const std::optional<QPoint> anchor = zoomAnchor_;
        zoomAnchor_.reset();
        Relayout(anchor);
    });
    connect(PalBox, &QCheckBox::toggled, this, [this] { Relayout(); });
    connect(OutputOnlyBox, &QCheckBox::toggled, this, [this] {
        // The hover counts places among the pictures shown, and these change meaning: place 0 is
        // the input picture with three shown but the output with one. So the hover is dropped
        // before the layout changes.
        ShowHover(std::nullopt);
        Relayout();
    });
    connect(GridBox, &QCheckBox::toggled, Canvas, &ViewCanvas::SetGrid);
    connect(BeforeButton, &QPushButton::pressed, this, [this] { SetBefore(true); });
    connect(BeforeButton, &QPushButton::released, this, [this] { SetBefore(false); });
    connect(Canvas, &ViewCanvas::Hovered, this, [this](int slot, int x, int y) {
        ShowHover(slot < 0 ? std::nullopt : std::optional<ViewHit>(ViewHit{slot, x, y}));
    });
    // A click on a cell marks the cells that show the same character. Clicking a cell of the
    // marked character takes the mark away.
    connect(Canvas, &ViewCanvas::Clicked, this, [this](int slot, int x, int y) {
        if (slot < 0 || !shown_)
            return;
        const int cell = CellAtPixel(x, y);
        if (cell < 0)
            return;
        const int code = shown_->image.ScreenCodes[static_cast<std::size_t>(cell)];
        MarkChar(code == markedChar_ ? -1 : code);
    });
    connect(Charset, &CharsetView::Clicked, this, [this](int code) { MarkChar(code); });
    return side;
}

void StudioWindow::CreateStatus() {
    // Two lines, so that everything stays readable in a narrow window: the picture, the
    // charset and its cells; the two pairs of figures.
    auto* status = new QWidget(this);
    auto* grid = new QGridLayout(status);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setVerticalSpacing(0);
    FileStatus = new QLabel(status);
    CharsetStatus = new QLabel(status);
    ModesStatus = new QLabel(status);
    FiguresStatus = new QLabel(status);
    StructureStatus = new QLabel(status);
    grid->addWidget(FileStatus, 0, 0);
    grid->addWidget(CharsetStatus, 0, 1);
    grid->addWidget(ModesStatus, 0, 2);
    grid->addWidget(FiguresStatus, 1, 0, 1, 2);
    grid->addWidget(StructureStatus, 1, 2);
    // Spare width goes to the column of the file name, which is the text that varies most in
    // length.
    grid->setColumnStretch(0, 1);
    statusBar()->addWidget(status, 1);
    statusBar()->setSizeGripEnabled(true);
}

// Starting --------------------------------------------------------------------------------------

bool StudioWindow::Begin(const StudioStart& start) {
    // The source is filled first, and a picture that fails to load returns before a member is
    // touched, so the window keeps what it showed. A decoded picture in the start goes before the
    // file name, and the name before the pane.
    RoadSource source;
    if (start.picture) {
        source.picture = start.picture;
    } else if (!start.pictureFile.isEmpty()) {
        auto picture = std::make_shared<KitImage>();
        bool loaded = false;
        {
            // An exception from loading counts as a failed load. Since it is caught inside, the
            // wait cursor is taken back either way, and before the error box appears.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            try {
                loaded = picture->Load(QFile::encodeName(start.pictureFile).toStdString(),
                                       start.formatHint) &&
                         picture->IsValid();
            } catch (const std::exception&) {
                loaded = false;
            }
            QApplication::restoreOverrideCursor();
        }
        if (!loaded) {
            ShowFileFailure(this, QStringLiteral("Can't load selected picture!"),
                            QStringLiteral("Load error:"));
            return false;
        }
        source.picture = std::move(picture);
    } else {
        source.pane = start.pane;
    }

    // The edits of a logo opened from a file are that logo's.
    if (std::exchange(opened_, std::nullopt))
        Edits->StartAfresh();
    settingUp_ = true;
    // In place before SetPanel, which takes the ranges of the offsets from this source. With the
    // old picture's ranges the boxes would clamp the new offsets wrongly.
    source_ = source;
    pictureFile_ = start.pictureFile;
    const RoadChoices& c = start.choices;
    structureWeight_ = c.structureWeight;
    SetPanel(c,
             start.paletteName.isEmpty() ? QStringLiteral("Palette of the main window")
                                         : start.paletteName,
             start.fontFile, start.autoPalette);
    settingUp_ = false;

    shown_.reset();
    figures_ = {};
    MarkChar(-1);
    UpdatePanelRules();
    ShowArea();
    if (Edits)
        Edits->Start(start.edited, start.choices.locks);
    // CurrentState() reads the locks through Edits and the match that UpdatePanelRules may have
    // moved, so both steps come first. Otherwise the history would begin with a state that the
    // panel does not show.
    history_->Reset(CurrentState(), start.edited);
    // The name is cleared for whatever is begun. OpenProject sets it again after Begin has
    // succeeded.
    SetProjectFile(QString());
    Relayout();
    // The charset view was given pointers into the logo that shown_ held, so it is emptied until
    // ShowOutput brings the next one.
    Charset->SetImage(nullptr, nullptr, 0);
    UpdateStatus();
    UpdateSaveActions();
    Rerun();
    return true;
}

void StudioWindow::SetPanel(const RoadChoices& c, const QString& paletteName,
                            const QString& fontFile, bool autoPalette) {
    // Begin calls with settingUp_ already true. Restoring the value found, rather than false,
    // keeps the path shut for the rest of that caller's work.
    const bool wasSettingUp = std::exchange(settingUp_, true);
    structureWeight_ = c.structureWeight;
    ScreenPanel->SetLayout(c.layout, fontFile);
    (c.sizeIndex == kSizeOriginal ? OriginalButton : FitButton)->setChecked(true);
    KeepAspectBox->setChecked(c.keepAspect);
    // The ranges come before the values, because a spin box clamps a value to the range it has at
    // that moment.
    SetOffsetRanges();
    OffsetXBox->setValue(c.offsetX);
    OffsetYBox->setValue(c.offsetY);
    int entry = -1;
    // The place in this list is also the data of the entry, looked up by findData(i). The order
    // therefore has to match kPresetVice, kPresetCcs and kPresetPepto.
    const Palette* presets[] = {&VicePreset(), &CcsPreset(), &PeptoPreset()};
    for (int i = 0; i < 3; ++i)
        if (SamePalette(c.palette, *presets[i]))
            entry = PaletteBox->findData(i);
    // Comes after the search, so that Auto shows even when the palette equals one of the presets.
    if (autoPalette)
        entry = PaletteBox->findData(kAutoPreset);
    if (entry < 0)
        SetCustomPalette(c.palette, paletteName);
    else
        PaletteBox->setCurrentIndex(entry);
    lastPaletteEntry_ = PaletteBox->currentIndex();
    DitherBox->setCurrentIndex(static_cast<int>(c.process.dither));
    StrengthSlider->setValue(c.process.strength);
    StrengthLabel->setText(QStringLiteral("%1 %").arg(c.process.strength));
    // Cleared, since it belongs to the panel as it was. ApplyState puts back the one of its own
    // state afterwards.
    savedMatch_ = -1;
    MatchBox->setCurrentIndex(MatchIndexOf(c.process.brightnessIndex));
    // Taken over in the other modes as well, so the user's own colours are still there when Own is
    // chosen later.
    own_ = c.chosen;
    switch (c.registerMode) {
    case RegisterMode::Proposal:
        ProposalButton->setChecked(true);
        break;
    case RegisterMode::Best:
        BestButton->setChecked(true);
        break;
    case RegisterMode::Chosen:
        OwnButton->setChecked(true);
        break;
    }
    ResolutionBox->setCurrentIndex(c.resolutionIndex == kResolutionMultiOnly ? 1 : 0);
    // A budget of every free code (the converter's without --max-chars) is the limit at its
    // top: the panel's choices then give it again.
    const int freeCodes = static_cast<int>(FreeCodes(c.layout).size());
    LimitBox->setValue(
        c.maxChars == std::min(256, freeCodes) ? 256 : std::clamp(c.maxChars & ~7, kMinLimit, 256));
    MethodBox->setCurrentIndex(c.reduceMethod == ReduceMethod::Cluster ? 1 : 0);
    QualityBox->setCurrentIndex(c.bestQuality ? 1 : 0);
    settingUp_ = wasSettingUp;
}

bool StudioWindow::OpenProject(const QString& fileName) {
    const std::optional<StudioStart> start = ProjectStart(this, fileName);
    if (!start || !Begin(*start))
        return false;
    // Comes after Begin, which has cleared the name. When the start or its picture fails, the old
    // name stays in the title.
    SetProjectFile(fileName);
    return true;
}

void StudioWindow::SetProjectFile(const QString& fileName) {
    projectFile_ = fileName;
    setWindowTitle(fileName.isEmpty()
                       ? QStringLiteral("Studio")
                       : QStringLiteral("Studio - %1").arg(QFileInfo(fileName).fileName()));
}

PanelState StudioWindow::CurrentState() const {
    return {Choices(), paletteFile_, savedMatch_, ScreenPanel->FontFile()};
}

void StudioWindow::ApplyState(const PanelState& state) {
    SetPanel(state.choices, state.paletteName, state.fontFile);
    // SetPanel has cleared it. A state with Stevenson-Arce shows the reduced match already, so
    // UpdatePanelRules would not save the normal one anew, and leaving the method later would not
    // bring it back.
    savedMatch_ = state.savedMatch;
    UpdatePanelRules();
    ShowArea();
    // The logo this state showed, when it is still kept; else the road makes it again. The
    // locks are the point's already (StudioEdits::GoTo), and Choices() holds them.
    const KeptLogo* kept = history_->Find(Choices());
    // Without a source there is no road to compare with: Rerun then redraws the opened logo in the
    // palette of this state.
    if (!kept || source_.Empty()) {
        Rerun();
        return;
    }
    // Copied out because ShowOutput calls Keep, which changes the list that the pointer leads
    // into.
    const KeptLogo logo = *kept;
    // A run still going belongs to the choices just left. Its output would replace the kept logo.
    runner_->Cancel();
    // Has to be set before the two calls below: ShowOutput and ShowFigures file what they get
    // under requested_. The 0 they are given stands in for a run's number, which neither of them
    // reads.
    requested_ = logo.choices;
    ShowOutput(0, logo.result);
    if (logo.figures)
        ShowFigures(0, *logo.figures);
}

void StudioWindow::ShowOpenedLogo(const QString& fileName, const C64CharImage& logo,
                                  const CellArea& area) {
    // The run and the timer are stopped first, so that no output of the old picture arrives over
    // the opened logo.
    runner_->Cancel();
    redoTimer_->stop();
    source_ = {};
    pictureFile_.clear();
    opened_ = OpenedLogo{fileName, logo};
    Edits->StartAfresh();
    // With no logo shown, ShowOutput finds no equal cells and drops the mark, and Rerun has
    // nothing to redraw until the new logo is in place.
    shown_.reset();
    figures_ = {};
    MarkChar(-1);
    // The ranges shrink to zero, which can change the offsets and so call ChoicesChanged. Rerun
    // then finds neither a logo nor a source and does nothing, and the Reset below drops a step
    // made this way.
    SetOffsetRanges();
    UpdatePanelRules();
    requested_ = Choices();
    // Reset empties the list of kept logos, so it comes before ShowOutput, which keeps the opened
    // logo under requested_.
    history_->Reset(CurrentState());
    SetProjectFile(QString());
    ShowOutput(
        0, std::make_shared<const RoadResult>(OpenedLogoResult(logo, area, requested_.palette)));
    // An opened logo's area is read from the result, so the frame can be set once ShowOutput has
    // taken it.
    ShowArea();
}

bool StudioWindow::OpenPicture(const QString& fileName) {
    // The new picture starts with the choices as the panel has them. The palette's name and the
    // Auto entry are passed along because the choices hold the colours alone.
    StudioStart start;
    start.pictureFile = fileName;
    start.choices = Choices();
    start.choices.locks = nullptr; // the cells finished by hand belong to the picture before
    start.paletteName = paletteFile_;
    start.autoPalette = PaletteBox->currentData().toInt() == kAutoPreset;
    return Begin(start);
}

void StudioWindow::SetOffsetRanges() {
    // A picture that is drawn already cannot be moved, so without a decoded one both ranges are
    // zero and the boxes go back to 0.
    const bool placed = source_.picture != nullptr;
    const OffsetRange x =
        placed ? OffsetBounds(source_.picture->Width(), Picture::kWidth) : OffsetRange{0, 0};
    const OffsetRange y =
        placed ? OffsetBounds(source_.picture->Height(), Picture::kHeight) : OffsetRange{0, 0};
    OffsetXBox->setRange(x.low, x.high);
    OffsetYBox->setRange(y.low, y.high);
}

void StudioWindow::ChoosePaletteFile() {
    const PaletteFileAnswer answer = AskForPaletteFile(this);
    // The box shows "Palette file..." by now. Without a palette it returns to the entry that was
    // in use, silently.
    if (!answer.palette) {
        QSignalBlocker block(PaletteBox);
        PaletteBox->setCurrentIndex(lastPaletteEntry_);
        return;
    }
    SetCustomPalette(*answer.palette, QFileInfo(answer.fileName).fileName());
    lastPaletteEntry_ = PaletteBox->currentIndex();
}

void StudioWindow::SetCustomPalette(const Palette& palette, const QString& name) {
    filePalette_ = palette;
    paletteFile_ = name;
    // Inserting and selecting would otherwise send signals for a change that the caller reports
    // itself.
    QSignalBlocker block(PaletteBox);
    // One entry serves for whichever custom palette is in use. It is renamed when it exists, else
    // put in front of "Palette file...", behind the other entries, so an index held in
    // lastPaletteEntry_ stays right.
    const int custom = PaletteBox->findData(kCustomPalette);
    if (custom >= 0)
        PaletteBox->setItemText(custom, name);
    else
        PaletteBox->insertItem(PaletteBox->findData(kChooseFile), name, kCustomPalette);
    PaletteBox->setCurrentIndex(PaletteBox->findData(kCustomPalette));
}

// The choices -----------------------------------------------------------------------------------

RoadChoices StudioWindow::Choices() const {
    // Read from the controls anew at each call. What has no control of its own, such as the
    // structure weight and the user's own colours, comes from members that SetPanel fills, so a
    // state survives the way through the panel and back.
    RoadChoices c;
    c.sizeIndex = OriginalButton->isChecked() ? kSizeOriginal : kSizeFit;
    c.keepAspect = KeepAspectBox->isChecked();
    c.offsetX = OffsetXBox->value();
    c.offsetY = OffsetYBox->value();
    switch (PaletteBox->currentData().toInt()) {
    case kPresetCcs:
        c.palette = CcsPreset();
        break;
    case kPresetPepto:
        c.palette = PeptoPreset();
        break;
    case kCustomPalette:
        c.palette = filePalette_;
        break;
    case kAutoPreset:
        // The choice of the preset is handed c as filled so far. The size, the aspect and the
        // offsets are therefore read before this switch.
        c.palette = autoPalette_.For(source_, c).palette;
        break;
    default:
        c.palette = VicePreset();
        break;
    }
    // A box without a current entry answers -1, which counts as the first method.
    c.process.dither = static_cast<DitherMethod>(std::max(0, DitherBox->currentIndex()));
    c.process.strength = StrengthSlider->value();
    c.process.brightnessIndex =
        kMatches[std::clamp(MatchBox->currentIndex(), 0, static_cast<int>(std::size(kMatches)) - 1)]
            .brightnessIndex;
    c.registerMode = BestButton->isChecked()  ? RegisterMode::Best
                     : OwnButton->isChecked() ? RegisterMode::Chosen
                                              : RegisterMode::Proposal;
    c.chosen = own_;
    c.resolutionIndex =
        ResolutionBox->currentIndex() == 1 ? kResolutionMultiOnly : kResolutionMultiHires;
    c.maxChars = LimitBox->value();
    c.reduce = true;
    c.reduceMethod = MethodBox->currentIndex() == 1 ? ReduceMethod::Cluster : ReduceMethod::Merge;
    c.structureWeight = structureWeight_;
    c.bestQuality = QualityBox->currentIndex() == 1;
    c.layout = ScreenPanel->Layout();
    // The budget counts the logo's own characters: at most the codes left free.
    c.maxChars = std::min(c.maxChars, static_cast<int>(FreeCodes(c.layout).size()));
    // Null while the window is being built, when the edit mode does not exist yet.
    c.locks = Edits ? Edits->Locks() : nullptr;
    return c;
}

QString StudioWindow::ConverterCommandText() const {
    // An opened logo is not made from choices, so its command names the file and nothing else.
    if (opened_)
        return QString::fromLocal8Bit(
            ShellLine("mosaikon-cli",
                      {"--logo", QFile::encodeName(opened_->fileName).toStdString()})
                .c_str());
    ConverterFiles files;
    // A picture taken from the main window may have no file name. The word PICTURE then marks the
    // place where the user puts one.
    files.picture = pictureFile_.isEmpty() ? std::string("PICTURE")
                                           : QFile::encodeName(pictureFile_).toStdString();
    files.paletteFile = QFile::encodeName(paletteFile_).toStdString();
    files.fontFile = QFile::encodeName(ScreenPanel->FontFile()).toStdString();
    const ConverterCommand command = ConverterCommandFor(Choices(), files);
    return QString::fromLocal8Bit(ShellLine("mosaikon-cli", command.args).c_str());
}

void StudioWindow::ChoicesChanged() {
    if (settingUp_)
        return;
    // The order matters. UpdatePanelRules may move the match, so it runs before the history takes
    // the state: the change and what follows from it are then one step. Rerun comes last and reads
    // the settled choices.
    ShowArea();
    UpdatePanelRules();
    history_->Changed(CurrentState(), gesture_);
    Rerun();
}

void StudioWindow::UpdatePanelRules() {
    // Placing needs the decoded picture. For one that is drawn already the size and offset
    // controls are off.
    const bool placed = source_.picture != nullptr;
    const bool original = OriginalButton->isChecked();
    FitButton->setEnabled(placed);
    OriginalButton->setEnabled(placed);
    KeepAspectBox->setEnabled(placed && !original);
    OffsetXBox->setEnabled(placed && original);
    OffsetYBox->setEnabled(placed && original);
    StrengthSlider->setEnabled(DitherBox->currentIndex() != static_cast<int>(DitherMethod::None));
    // Best chooses the shared colours and the reduction itself, for a logo on the whole screen
    // at codes 0 up; on an area (or at chosen codes) the logo takes the road of these choices.
    const bool wholeScreen = ScreenPanel->Layout().IsDefault();
    // Best makes its own choices for a logo on the whole screen. With an area or chosen codes it
    // does not apply, so the controls of the shared colours and the reduction stay usable.
    const bool asChosen = QualityBox->currentIndex() != 1 || !wholeScreen;
    QualityBox->setToolTip(wholeScreen ? QString()
                                       : QStringLiteral("Best makes a logo for the whole screen "
                                                        "at codes 0 up; on this area the logo "
                                                        "takes the choices below."));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ProposalButton, BestButton, OwnButton, MethodBox})
        w->setEnabled(asChosen && !opened_);
    for (SwatchRow* row : RegisterRows)
        row->setEnabled(asChosen && !opened_);
    // A logo opened from a file has no picture to convert: of the choices only the palette,
    // which draws it, acts on it.
    for (QWidget* w : std::initializer_list<QWidget*>{DitherBox, MatchBox, ResolutionBox, LimitBox,
                                                      QualityBox, ScreenPanel}) {
        w->setEnabled(!opened_);
        w->setStatusTip(opened_ ? StudioOpenLogo::NoPictureTip() : QString());
    }
    // The dithering method alone decided above, so the slider is switched off again for an opened
    // logo.
    if (opened_)
        StrengthSlider->setEnabled(false);

    // Stevenson-Arce spreads the brightness-weighted error: it runs with the reduced
    // brightness (or the perceptual match), as the main window holds it.
    auto* model = qobject_cast<QStandardItemModel*>(MatchBox->model());
    const bool stevensonArce =
        DitherBox->currentIndex() == static_cast<int>(DitherMethod::StevensonArce);
    // A disabled entry stops the user from picking it but leaves it selected when it was. The
    // lines below therefore move the box as well.
    if (model)
        model->item(kNormalMatch)->setEnabled(!stevensonArce);
    // Changing the match here would call ChoicesChanged, which calls this method, and the history
    // would get a second step.
    const bool wasSettingUp = settingUp_;
    settingUp_ = true;
    // Choosing Stevenson-Arce with the normal match saves 0 and shows entry 1. Leaving the method
    // finds entry 1 and goes back to 0. If the user picked the perceptual match meanwhile, the box
    // is at neither, so that pick stays and the saved one is forgotten.
    if (stevensonArce && MatchBox->currentIndex() == kNormalMatch) {
        savedMatch_ = kNormalMatch;
        MatchBox->setCurrentIndex(kReducedMatch);
    } else if (!stevensonArce && savedMatch_ >= 0) {
        if (MatchBox->currentIndex() == kReducedMatch)
            MatchBox->setCurrentIndex(savedMatch_);
        savedMatch_ = -1;
    }
    settingUp_ = wasSettingUp;

    const Palette palette = Choices().palette;
    for (SwatchRow* row : RegisterRows)
        row->SetPalette(palette);
    // In the other modes the rows show the colours that the latest result came out with, which
    // ShowOutput sets.
    if (OwnButton->isChecked() && !opened_) {
        RegisterRows[0]->SetChosen(own_.background);
        RegisterRows[1]->SetChosen(own_.multicolor1);
        RegisterRows[2]->SetChosen(own_.multicolor2);
    }
}

void StudioWindow::PickRegister(int row, int code) {
    // Picking a colour makes the three shown the user's own, with the picked one changed.
    if (!OwnButton->isChecked())
        own_ = {RegisterRows[0]->Chosen(), RegisterRows[1]->Chosen(), RegisterRows[2]->Chosen()};
    (row == 0 ? own_.background : row == 1 ? own_.multicolor1 : own_.multicolor2) = code;
    // Checking the button calls ChoicesChanged through its group, so own_ has to be complete by
    // now. The return avoids a second run for the same click.
    if (!OwnButton->isChecked()) {
        OwnButton->setChecked(true); // runs the road
        return;
    }
    ChoicesChanged();
}

void StudioWindow::ShowArea() {
    // For an opened logo the area comes from the result, otherwise from the layout's panel. An
    // area that is the whole screen gives no frame.
    const CellArea area = !opened_                 ? ScreenPanel->Layout().area
                          : shown_ && shown_->area ? shown_->area->cells
                                                   : CellArea{};
    Canvas->SetArea(area.Whole() ? std::nullopt : std::optional<CellArea>(area));
}

void StudioWindow::Rerun() {
    // An opened logo is drawn again in the palette, its edits kept.
    if (opened_ && shown_) {
        // The result shown is const and may be in the hands of a save, so a copy is redrawn and
        // takes its place. The history's list and the figures are left as they are.
        auto result = std::make_shared<RoadResult>(*shown_);
        RedrawOpenedLogo(*result, opened_->logo, Choices().palette);
        shown_ = result;
        ShowCharset();
        Relayout();
        return;
    }
    // The runner is null while the window is being destroyed.
    if (source_.Empty() || runner_ == nullptr)
        return;
    // Remembered because results come back without their choices: ShowOutput and ShowFigures file
    // them under requested_.
    requested_ = Choices();
    // "Auto" tells which preset it took.
    const int autoEntry = PaletteBox->findData(kAutoPreset);
    PaletteBox->setItemText(
        autoEntry,
        PaletteBox->currentIndex() == autoEntry
            ? QStringLiteral("Auto (%1)")
                  .arg(QString::fromStdString(autoPalette_.For(source_, requested_).name).toUpper())
            : QStringLiteral("Auto"));
    // A new request stops the run before it, so requests may follow each other as fast as a slider
    // moves.
    runner_->Request(source_, requested_);
    stale_ = true;
    // A timer already running is not started again. In a drag with a change every 50 ms a restart
    // would put the mark off until the drag ended; this way it comes 150 ms after the first
    // change.
    if (!redoTimer_->isActive())
        redoTimer_->start();
}

// Results ---------------------------------------------------------------------------------------

void StudioWindow::ShowOutput(std::uint64_t, const std::shared_ptr<const RoadResult>& result) {
    // Compared before shown_ is replaced. When the count and the screen codes are the same, a
    // marked character still stands for the same cells and the mark may stay.
    const bool sameCells = shown_ && result->image.CharCount == shown_->image.CharCount &&
                           result->image.ScreenCodes == shown_->image.ScreenCodes;
    shown_ = result;
    // A logo edited by hand is no logo of the road: the one kept for the choices stays.
    if (!showingEdited_)
        history_->Keep(requested_, result);
    // Kept beyond this call, since the road's figures may arrive later and ShowFigures has to know
    // which logo they meet.
    edited_ = showingEdited_;
    stale_ = false;
    // The figures come by a separate call after this one. Until then the status shows dots instead
    // of the last logo's numbers.
    figures_ = {};
    ++outputsShown_;
    redoTimer_->stop();
    RedoLabel->hide();
    RedoProgress->hide();
    // In the Own mode the rows hold the user's picks, which a result must not change. An opened
    // logo shows its own colours whatever the mode.
    if (!OwnButton->isChecked() || opened_) {
        RegisterRows[0]->SetChosen(result->registers.background);
        RegisterRows[1]->SetChosen(result->registers.multicolor1);
        RegisterRows[2]->SetChosen(result->registers.multicolor2);
    }
    ShowCharset();
    if (!sameCells)
        MarkChar(-1);
    else
        MarkChar(markedChar_);
    // Hands the canvas the pictures of the new result. The old result may be gone, as shown_ may
    // have been its last owner.
    Relayout();
    // The mouse may not have moved, yet the cell under it can hold another character now.
    ShowHover(lastHover_);
    UpdateStatus();
    UpdateSaveActions();
    emit OutputShown();
}

void StudioWindow::ShowCharset() {
    // The logo shown answers the latest change: its palette is the panel's. On an area (or at
    // chosen codes) every code shows, the font's marked as kept.
    Charset->SetImage(&shown_->image, &shown_->output,
                      Choices().palette[static_cast<std::size_t>(shown_->registers.background)],
                      shown_->area ? shown_->area->fontCodes : 0, shown_->area.has_value());
}

void StudioWindow::ShowEdited(const std::shared_ptr<const RoadResult>& result,
                              const RoadFigures& figures) {
    // Raised for this one call. It keeps the edited logo from being stored as the road's logo for
    // these choices, and it makes edited_ true.
    showingEdited_ = true;
    ShowOutput(0, result);
    showingEdited_ = false;
    // Set after ShowOutput, which clears the figures.
    figures_ = figures;
    UpdateStatus();
}

void StudioWindow::ShowFigures(std::uint64_t, const RoadFigures& figures) {
    // The worker delivers nothing for a run that is no longer the latest, so requested_ still
    // names the choices these figures belong to.
    history_->KeepFigures(requested_, figures);
    if (edited_) {
        // The road's figures of the logo under the edited one: those of the work picture
        // hold; the output's are the edited logo's.
        figures_.workDifference = figures.workDifference;
        figures_.workStructure = figures.workStructure;
    } else {
        figures_ = figures;
    }
    UpdateStatus();
}

void StudioWindow::ShowProgress(std::uint64_t, RoadStep step, double done) {
    // Best comes first because its search can report steps whose usual names would not tell what
    // is going on.
    RedoLabel->setText(QualityBox->currentIndex() == 1 ? QStringLiteral("Making the best logo...")
                       : step == RoadStep::Registers   ? QStringLiteral("Searching the colours...")
                                                     : QStringLiteral("Clustering the charset..."));
    RedoLabel->show();
    // The worker reports 0 to 1 and the bar counts to 100: 0.42 gives 42.
    RedoProgress->setValue(static_cast<int>(std::lround(done * 100)));
    RedoProgress->show();
    // While the timer still runs, its timeout updates the caption. After that, this call does.
    if (!redoTimer_->isActive())
        ShowRedoing();
}

void StudioWindow::ShowRedoing() {
    if (!stale_)
        return;
    // A visible bar means that ShowProgress has put its own, more exact text beside it, which
    // stays.
    if (!RedoProgress->isVisible()) {
        RedoLabel->setText(QStringLiteral("Being redone..."));
        RedoLabel->show();
    }
    Relayout(); // the output's caption says so
}

void StudioWindow::SetBefore(bool on) {
    // The button, the key and the loss of the keyboard may each ask for the end of Before. A
    // repeated wish costs no new layout.
    if (on == before_)
        return;
    before_ = on;
    Relayout();
}

void StudioWindow::Relayout(std::optional<QPoint> anchor) {
    // The content's point at the anchor, before the layout changes.
    const QSize viewport = Scroll->viewport()->size();
    // Without an anchor the middle of the view holds still.
    const QPoint at = anchor.value_or(QPoint(viewport.width() / 2, viewport.height() / 2));
    const QPoint scrolled(Scroll->horizontalScrollBar()->value(),
                          Scroll->verticalScrollBar()->value());
    const ViewAnchor kept = AnchorAt(layout_, at.x() + scrolled.x(), at.y() + scrolled.y());

    // Holds which picture stands at which place. The places reported by hit tests are looked up
    // here, so it changes together with the layout.
    shownPictures_ = OutputOnlyBox->isChecked() ? std::vector<int>{kOutput}
                                                : std::vector<int>{kInput, kWork, kOutput};
    std::vector<PictureSize> sizes;
    std::vector<const Picture*> pictures;
    std::vector<QString> captions;
    if (shown_) {
        // Before swaps the picture but not its place: the output's place then shows the input, in
        // the input's own size.
        const Picture* shown[] = {&shown_->input, &shown_->work,
                                  before_ ? &shown_->input : &shown_->output};
        for (const int i : shownPictures_) {
            sizes.push_back({shown[i]->width, shown[i]->height});
            pictures.push_back(shown[i]);
            QString caption = QString::fromLatin1(kCaptions[i]);
            if (i == kOutput && before_)
                caption = QStringLiteral("Input Picture (before)");
            else if (i == kOutput && stale_ && !redoTimer_->isActive())
                caption += QStringLiteral(" - being redone");
            captions.push_back(caption);
        }
    }
    // Fit takes the rows that show the pictures largest in the view, and a zoom keeps them:
    // the output, alone in the grid's lower row, stays in the middle however large.
    // The arrangement is chosen for the room with no scroll bars, so that one coming or going
    // never changes it.
    const bool fit = ZoomBox->currentIndex() == kFitIndex;
    // The rectangle inside the frame does not depend on scroll bars, unlike the viewport, which
    // shrinks when one appears.
    const QSize room = Scroll->contentsRect().size();
    const FittedView fitted = ChooseFit(sizes, PalBox->isChecked(), room.width(), room.height());
    perRow_ = fitted.perRow;
    scale_ = fit ? fitted.scale : ZoomScale(ZoomBox->currentIndex() + 1, PalBox->isChecked());
    // Centred where it is smaller than the view; a larger one scrolls.
    const QSize around = fit ? room : viewport; // Fit has no scroll bars
    layout_ =
        CentreLayout(LayOutPictureRows(sizes, scale_, perRow_), around.width(), around.height());
    Scroll->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Scroll->setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Canvas->SetContent(layout_, pictures, captions);
    // The scroll bars take their ranges from the size of the canvas, so it is resized before they
    // are set below. A bar that comes or goes here resizes the viewport, and eventFilter then runs
    // Relayout again.
    Canvas->resize(layout_.width, layout_.height);

    const ViewPoint point = AnchorPoint(layout_, kept);
    // Read again, since scroll bars may have changed the viewport since the top of the method.
    const QSize shown = Scroll->viewport()->size();
    Scroll->horizontalScrollBar()->setValue(
        ScrollFor(point.x, at.x(), layout_.width, shown.width()));
    Scroll->verticalScrollBar()->setValue(
        ScrollFor(point.y, at.y(), layout_.height, shown.height()));
}

void StudioWindow::UpdateStatus() {
    // An opened logo has no work picture and no budget, so its status has texts of its own.
    if (opened_ && shown_) {
        ShowOpenedStatus();
        return;
    }
    FileStatus->setText(pictureFile_.isEmpty()
                            ? (source_.Empty() ? QStringLiteral("No picture")
                                               : QStringLiteral("Input picture of the main window"))
                            : QFileInfo(pictureFile_).fileName());
    if (source_.picture && source_.picture->CutOff())
        FileStatus->setText(FileStatus->text() + QStringLiteral(" - ") +
                            QString::fromLatin1(kCutOffText));
    FileStatus->setToolTip(pictureFile_);
    // Without a logo the limit is still shown, and the fields that would hold old numbers are
    // emptied.
    if (!shown_) {
        CharsetStatus->setText(QStringLiteral("Charset: - / %1").arg(LimitBox->value()));
        ModesStatus->clear();
        FiguresStatus->clear();
        StructureStatus->clear();
        return;
    }
    const C64CharImage& image = shown_->image;
    // On an area the logo's own characters are counted against the budget of Choices(), which is
    // already cut to the codes that the layout leaves free.
    if (const auto& area = shown_->area) {
        CharsetStatus->setText(QStringLiteral("Own chars: %1 / %2 (%3 before Reduce)")
                                   .arg(area->ownChars)
                                   .arg(Choices().maxChars)
                                   .arg(shown_->charsBefore));
        ModesStatus->setText(
            QStringLiteral("Hires: %1 - multicolour: %2").arg(area->hires).arg(area->multi));
        FiguresStatus->setText(
            FiguresText(figures_.difference, figures_.workDifference, "Difference", 2));
        StructureStatus->setText(
            FiguresText(figures_.structure, figures_.workStructure, "Structure", 4));
        return;
    }
    CharsetStatus->setText(QStringLiteral("Charset: %1 / %2 (%3 before Reduce)")
                               .arg(image.GetCharCount())
                               .arg(image.GetMaxChars())
                               .arg(shown_->charsBefore));
    ModesStatus->setText(QStringLiteral("Hires: %1 - multicolour: %2")
                             .arg(image.GetHiresCount())
                             .arg(image.GetMultiCount()));
    FiguresStatus->setText(
        FiguresText(figures_.difference, figures_.workDifference, "Difference", 2));
    StructureStatus->setText(
        FiguresText(figures_.structure, figures_.workStructure, "Structure", 4));
}

void StudioWindow::ShowOpenedStatus() {
    const C64CharImage& image = shown_->image;
    FileStatus->setText(QStringLiteral("%1 - opened logo, no picture to convert")
                            .arg(QFileInfo(opened_->fileName).fileName()));
    FileStatus->setToolTip(opened_->fileName);
    const CellArea area = shown_->area ? shown_->area->cells : CellArea{};
    CharsetStatus->setText(area.Whole()
                               ? QStringLiteral("Charset: %1 / 256").arg(image.GetCharCount())
                               : QStringLiteral("Charset: %1 / 256 - area %2, %3, %4 x %5")
                                     .arg(image.GetCharCount())
                                     .arg(area.x)
                                     .arg(area.y)
                                     .arg(area.w)
                                     .arg(area.h));
    ModesStatus->setText(QStringLiteral("Hires: %1 - multicolour: %2")
                             .arg(image.GetHiresCount())
                             .arg(image.GetMultiCount()));
    // The edits are measured against the logo as it was opened.
    const auto figure = [](const std::optional<double>& value, const char* name, int decimals) {
        // ShowOutput clears the figures and ShowEdited sets them, so a value is there once an
        // edited logo is shown. Before that the text says that there is no picture.
        return value ? QStringLiteral("%1 from the logo as opened: %2")
                           .arg(QLatin1String(name))
                           .arg(*value, 0, 'f', decimals)
                     : QStringLiteral("%1: no picture").arg(QLatin1String(name));
    };
    FiguresStatus->setText(figure(figures_.difference, "Difference", 2));
    StructureStatus->setText(figure(figures_.structure, "Structure", 4));
}

void StudioWindow::UpdateSaveActions() {
    // The C64 formats need a logo that keeps within its characters. With an area the result says
    // so itself, otherwise the count is compared with the limit. PNG and BMP hold the picture and
    // need no such test.
    const bool fits =
        shown_ && (shown_->area ? shown_->area->fits
                                : shown_->image.GetCharCount() <= shown_->image.GetMaxChars());
    for (QAction* action : {SavePrgAction, SaveRunnableAction, ExportAction})
        action->setEnabled(fits);
    SavePngAction->setEnabled(shown_ != nullptr);
    // A project names its picture's file: a picture drawn already has none.
    const bool named = source_.picture != nullptr && !pictureFile_.isEmpty();
    SaveProjectAction->setEnabled(named);
    SaveProjectAction->setToolTip(
        named ? QString()
              : QStringLiteral("A project names its picture's file: open a picture first"));
    SaveBmpAction->setEnabled(shown_ != nullptr);
}

void StudioWindow::ShowHover(std::optional<ViewHit> hit) {
    // Remembered even when nothing is shown for it, so that ShowOutput can describe the same spot
    // in the next logo.
    lastHover_ = hit;
    // A remembered place may lie beyond the pictures shown now, for example place 2 when the
    // output stands alone.
    if (!hit || !shown_ || hit->slot < 0 || hit->slot >= static_cast<int>(shownPictures_.size())) {
        InfoLabel->setText(ViewWindow::IdleText());
        Canvas->SetHoveredCell(-1);
        Charset->SetLit(-1);
        return;
    }
    const int cell = CellAtPixel(hit->x, hit->y);
    Canvas->SetHoveredCell(cell);
    if (cell < 0) {
        Charset->SetLit(-1);
        return;
    }
    // Lights the character of this cell in the charset view, so the two views point at the same
    // thing.
    Charset->SetLit(shown_->image.ScreenCodes[static_cast<std::size_t>(cell)]);
    QString text = QStringLiteral("%1: pixel %2, %3 - ")
                       .arg(QString::fromLatin1(
                           kCaptions[shownPictures_[static_cast<std::size_t>(hit->slot)]]))
                       .arg(hit->x)
                       .arg(hit->y);
    InfoLabel->setText(text +
                       QString::fromStdString(CellInfoText(DescribeCell(shown_->image, cell))));
}

void StudioWindow::MarkChar(int charCode) {
    // A code outside the logo's charset clears the mark, as -1 does. When a new logo has fewer
    // characters, a mark left from the old one disappears this way.
    if (!shown_ || charCode < 0 || charCode >= shown_->image.GetCharCount())
        charCode = -1;
    markedChar_ = charCode;
    Canvas->SetMarkedCells(charCode < 0 ? std::vector<int>{}
                                        : CellsWithChar(shown_->image, charCode));
    Charset->SetMarked(charCode);
}

void StudioWindow::Zoom(int steps, std::optional<QPoint> anchor) {
    // Set before the box changes, because the box runs its slot, and with it Relayout, inside
    // setCurrentIndex.
    zoomAnchor_ = anchor;
    int index = ZoomBox->currentIndex();
    // From Fit the steps start at the nearest whole zoom. At a scale of 2.4 that is 2x, entry 1.
    // Zooming in gives entry 2, which is 3x. Zooming out adds 1 first and takes it off again,
    // which gives 2x, the whole zoom below.
    if (index == kFitIndex)
        index = std::clamp(static_cast<int>(std::lround(scale_.x)) - 1, 0, kMaxZoom - 1) +
                (steps < 0 ? 1 : 0);
    ZoomBox->setCurrentIndex(std::clamp(index + steps, 0, kMaxZoom - 1));
    zoomAnchor_.reset(); // no change of zoom: none to anchor
}

bool StudioWindow::eventFilter(QObject* watched, QEvent* event) {
    // As a filter on the application this sees events of other windows too, so the branches test
    // whose event it is before they act.
    const QEvent::Type type = event->type();
    // Undo and Redo in a number field take the panel's step back, not the field's typing.
    if (type == QEvent::ShortcutOverride && isActiveWindow()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* field = qobject_cast<QWidget*>(watched);
        // Ctrl+Y is tested by itself because the platform's Redo keys need not include it, while
        // the menu action takes it.
        const bool history = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                             key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
        // The focus is in the spin box or in the line edit inside it, so the parent is looked at
        // as well.
        if (history && field && isAncestorOf(field) &&
            (qobject_cast<QAbstractSpinBox*>(field) ||
             qobject_cast<QAbstractSpinBox*>(field->parentWidget()))) {
            // A field claims its keys by accepting this event. Ending it here, ignored, leaves the
            // key to the shortcuts, and the menu's Undo or Redo gets it.
            event->ignore();
            return true;
        }
    }
    // B held shows the input picture in place of the output, wherever the focus is in this
    // window (an open list of it included), unless a field takes the letter as typed text.
    // Its repeats while held are the view's too: none reaches the control with the focus.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && InputWindow(watched) == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsBeforeKey(*key)) {
            // The key may start Before unless the focus is in a field that would take it as text.
            // In that case the event goes on to the field below.
            const bool typed = TakesTypedText(QApplication::focusWidget(), *key);
            // Let go in a field that took the focus meanwhile, B still ends Before.
            if (type == QEvent::KeyPress && !key->isAutoRepeat() && !typed)
                SetBefore(true);
            else if (type == QEvent::KeyRelease && !key->isAutoRepeat() && !BeforeButton->isDown())
                SetBefore(false);
            if (!typed)
                return true;
        }
    }
    // Letting go of B outside the window (it lost the keyboard meanwhile) ends Before too.
    if (watched == this && type == QEvent::WindowDeactivate && !BeforeButton->isDown())
        SetBefore(false);
    // The height available to the grid is passed on, so it can lay itself out for the room it has.
    if (watched == CharsetScroll->viewport() && type == QEvent::Resize)
        Charset->SetRoom(static_cast<QResizeEvent*>(event)->size().height());
    if (watched == Scroll->viewport()) {
        if (type == QEvent::Resize)
            Relayout();
        if (type == QEvent::Wheel &&
            (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
            // A wheel that moves sideways gives 0 here and does not zoom. The event ends here all
            // the same, so the view does not scroll while Ctrl is held.
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0)
                Zoom(delta > 0 ? 1 : -1,
                     static_cast<QWheelEvent*>(event)->position().toPoint()); // under the mouse
            return true;
        }
    }
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                            type == QEvent::MouseButtonRelease;
    // In edit mode the left button paints, also at the edges of the area. An opened logo's
    // area is its map's, not the screen group's.
    const bool editing = Edits != nullptr && Edits->EditAction->isChecked();
    // The edge of the area is offered the mouse first. What it does not take may still drag the
    // picture below.
    if (watched == Canvas && mouseEvent && !editing && !opened_ &&
        AreaMouse(static_cast<QMouseEvent*>(event), type))
        return true;
    if (watched == Canvas && mouseEvent && source_.picture && OriginalButton->isChecked()) {
        // Dragging the input picture moves the offset, the picture following the mouse.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            const auto hit = HitTest(layout_, at.x(), at.y());
            // A press on the work or output picture starts no drag, so dragFrom_ stays empty and
            // the moves that follow are ignored.
            if (hit && shownPictures_[static_cast<std::size_t>(hit->slot)] == kInput) {
                gesture_ = ++gestures_; // the drag is one step of the history
                dragFrom_ = at;
                dragOffset_ = QPoint(OffsetXBox->value(), OffsetYBox->value());
            }
        } else if (type == QEvent::MouseMove && dragFrom_ && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint moved = mouse->position().toPoint() - *dragFrom_;
            // Counted from where the drag began and not from the last move, so rounding does not
            // add up. At scale 2, with the offset at 10, a move of 30 view pixels to the right
            // gives 10 - 15 = -5. The box holds the result within its range.
            OffsetXBox->setValue(dragOffset_.x() -
                                 static_cast<int>(std::lround(moved.x() / scale_.x)));
            OffsetYBox->setValue(dragOffset_.y() -
                                 static_cast<int>(std::lround(moved.y() / scale_.y)));
        } else if (type == QEvent::MouseButtonRelease) {
            // Ends the drag and its gesture, so the next change is a step of its own.
            dragFrom_.reset();
            gesture_ = 0;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool StudioWindow::AreaMouse(QMouseEvent* mouse, QEvent::Type type) {
    const QPoint at = mouse->position().toPoint();
    const CellArea area = ScreenPanel->Layout().area;
    // A grip in areaGrip_ means that a drag is going on. Its moves and its release are answered
    // with true, so they reach neither the canvas nor the dragging of the picture.
    if (type == QEvent::MouseButtonRelease && areaGrip_.Any()) {
        areaGrip_ = {};
        return true;
    }
    if (type == QEvent::MouseMove && areaGrip_.Any() && (mouse->buttons() & Qt::LeftButton)) {
        const QPoint moved = at - areaFrom_;
        // The distance since the press is turned into picture pixels and applied to the area as it
        // was then: 32 view pixels at scale 2 are 16. Applying it to the current area would add
        // the same distance again with each move.
        ScreenPanel->SetArea(DragArea(areaStart_, areaGrip_,
                                      static_cast<int>(std::lround(moved.x() / scale_.x)),
                                      static_cast<int>(std::lround(moved.y() / scale_.y))));
        return true;
    }
    // Near an edge of the area (a few view pixels, at least two picture pixels) the mouse
    // takes hold of it, the cursor saying which way it drags.
    const auto hit = HitTest(layout_, at.x(), at.y());
    // At scale 1 the edge is caught within 4 picture pixels, at scale 0.5 within 8. At scale 4 it
    // would be 1, which the lower bound raises to 2.
    const int reach = std::max(2, static_cast<int>(std::lround(4.0 / scale_.x)));
    const AreaGrip grip =
        hit && hit->slot <= kOutput ? GripAt(area, hit->x, hit->y, reach) : AreaGrip{};
    if (type == QEvent::MouseMove) {
        // Opposite corners drag along the same diagonal, so two of the corners share each diagonal
        // cursor.
        const bool diagonal = (grip.left && grip.top) || (grip.right && grip.bottom);
        const bool other = (grip.left && grip.bottom) || (grip.right && grip.top);
        Canvas->setCursor(diagonal                  ? Qt::SizeFDiagCursor
                          : other                   ? Qt::SizeBDiagCursor
                          : grip.left || grip.right ? Qt::SizeHorCursor
                          : grip.top || grip.bottom ? Qt::SizeVerCursor
                                                    : Qt::ArrowCursor);
        // A move without a drag sets the cursor and goes on to the canvas, which still has to
        // report the hovered cell.
        return false;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && grip.Any()) {
        areaGrip_ = grip;
        areaFrom_ = at;
        areaStart_ = area;
        return true;
    }
    return false;
}

// The main window's side ------------------------------------------------------------------------

StudioWindow* OpenStudio(TForm1& form) {
    // A main window has one studio. Asking again brings the open one to the front with its choices
    // and history as they are, and takes nothing new from the main window.
    if (auto* studio = form.findChild<StudioWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        studio->show();
        studio->raise();
        studio->activateWindow();
        return studio;
    }
    StudioStart start;
    RoadChoices& c = start.choices;
    // Null when there is no load dialog. The placement then keeps its defaults.
    const auto* load = form.findChild<TForm2*>();
    if (load) {
        c.sizeIndex = load->RadioGroup5->ItemIndex() == kSizeOriginal ? kSizeOriginal : kSizeFit;
        c.keepAspect = load->CheckBox1->isChecked();
        c.offsetX = load->UpDown1->Position();
        c.offsetY = load->UpDown2->Position();
    }
    // The main window's input picture: the loaded picture with the load dialog's choices
    // when they still draw it, else the picture itself, as it is.
    const Picture& input = form.Image1->Bitmap();
    if (load && (form.Button2->isEnabled() || form.Button3->isEnabled())) {
        start.pictureFile = load->PictureFileName;
        if (load->SourceImage && load->SourceImage->IsValid()) {
            // A copy of its own, so the studio's picture does not depend on what the load dialog
            // does with its image later.
            auto picture = std::make_shared<KitImage>(*load->SourceImage);
            Picture drawn;
            // Offsets count for the original size alone, held within the bounds of this picture.
            // Otherwise the picture is drawn at 0, 0.
            const int x = c.sizeIndex == kSizeOriginal
                              ? ClampOffset(c.offsetX, OffsetBounds(picture->Width(), 320))
                              : 0;
            const int y = c.sizeIndex == kSizeOriginal
                              ? ClampOffset(c.offsetY, OffsetBounds(picture->Height(), 200))
                              : 0;
            DrawPicture(*picture, drawn, c.sizeIndex, c.keepAspect, x, y);
            // The decoded picture is taken over when drawing it with these choices gives the main
            // window's input pixel for pixel. A picture changed since it was loaded fails this
            // test.
            if (drawn.pixels == input.pixels)
                start.picture = std::move(picture);
        }
        if (!start.picture)
            start.pane = std::make_shared<Picture>(input);
    }
    c.palette = form.WorkPalette;
    // The main window's choice is reduced to these two: whatever is not Stevenson-Arce starts the
    // studio without dithering.
    c.process.dither = form.RadioGroup4->ItemIndex() == kDitherStevensonArce
                           ? DitherMethod::StevensonArce
                           : DitherMethod::None;
    c.process.brightnessIndex = form.RadioGroup6->ItemIndex();
    // After Process the register groups hold the colours the user sees (proposed or clicked).
    if (form.RadioGroup1->isEnabled()) {
        c.registerMode = RegisterMode::Chosen;
        c.chosen = {form.RadioGroup1->ItemIndex(), form.RadioGroup2->ItemIndex(),
                    form.RadioGroup3->ItemIndex()};
    }
    c.resolutionIndex = form.RadioGroup5->ItemIndex();
    c.maxChars = form.TrackBar1->Position();
    // The way to reduce that was last used with the best colours, or merging when that part of the
    // main window does not exist.
    c.reduceMethod = form.Best ? form.Best->LastReduceMethod : ReduceMethod::Merge;

    // As a child of the main window it is found by the search above, and it is deleted with the
    // main window at the latest.
    auto* studio = new StudioWindow(&form);
    // The panel is filled and the first run requested before the window shows, so its empty
    // defaults do not appear first.
    studio->Begin(start);
    studio->show();
    studio->raise();
    studio->activateWindow();
    return studio;
}

void AttachStudio(TForm1& form) {
    const QString text = QStringLiteral("Studio...");
    const QKeySequence keys(Qt::CTRL | Qt::Key_T);
    for (PopupMenu* menu : {form.PopupMenu1, form.PopupMenu2}) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut); // shown in the menu; the key is below
        QObject::connect(action, &QAction::triggered, &form, [&form] { OpenStudio(form); });
    }
    // The key hangs on this one shortcut. If the entries of both menus listened for it across the
    // window, Qt would find the keys ambiguous and would not trigger either as usual.
    auto* shortcut = new QShortcut(keys, &form);
    QObject::connect(shortcut, &QShortcut::activated, &form, [&form] { OpenStudio(form); });
}

} // namespace mosaikon
