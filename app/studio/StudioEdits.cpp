/*
 * Turns mouse events on the output picture and the charset grid, together with the bar's controls,
 * into LogoEdit values. They all go through Apply, which changes logo_, shows it through Show and
 * records a step in the window's history. Undo and Redo come back through GoTo, and a finished run
 * comes in through NewOutput. Edits are refused while the window is stale or busy, because the
 * logo on show is then about to be replaced. logo_ holds the edited state and locks_ is the list
 * derived from it for the next run, so the two must change together.
 */
#include "app/studio/StudioEdits.h"

#include "app/ViewWindow.h"
#include "app/studio/CharEditor.h"
#include "app/studio/CharsetView.h"
#include "app/studio/StudioWindow.h"
#include "charimage/CellInfo.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace mosaikon {

namespace {

// The index is cast to PaintColour and back, so the order here must follow the values of that
// enum.
const char* const kColourNames[] = {"Background", "Multicolour 1", "Multicolour 2", "Own colour"};

// How long the cells a shared paint changed stay marked.
constexpr int kFlashMilliseconds = 400;
// How long a refusal or a warning stays in the status line.
constexpr int kMessageMilliseconds = 10000;

// "12,4": a cell by its column and row, as the steps name it.
QString CellName(int cell) {
    // Cells are numbered row by row: with 40 columns, cell 172 gives 172 % 40 = 12 and 172 / 40 =
    // 4, so "12,4".
    return QStringLiteral("%1,%2").arg(cell % kScreenColumns).arg(cell / kScreenColumns);
}

// Turns the list of locks into one flag per cell. A null list locks nothing, a cell number out of
// range is skipped, and a duplicate only sets the same flag again.
std::array<bool, kCellCount> LockedOf(const std::vector<LockedCell>* locks) {
    std::array<bool, kCellCount> locked{};
    if (locks)
        for (const LockedCell& lock : *locks)
            if (lock.cell >= 0 && lock.cell < kCellCount)
                locked[static_cast<std::size_t>(lock.cell)] = true;
    return locked;
}

} // namespace

// The window's actions, Canvas, Charset and history are read here, so the window must have made
// them before it makes this object.
StudioEdits::StudioEdits(StudioWindow& window) : QObject(&window), window_(window) {
    Bar = new QToolBar(QStringLiteral("Edit"), &window);
    Bar->setObjectName(QStringLiteral("EditBar"));
    window.addToolBar(Qt::TopToolBarArea, Bar);
    EditAction = Bar->addAction(QStringLiteral("Edit"));
    EditAction->setCheckable(true);
    EditAction->setShortcut(QKeySequence(Qt::Key_E));
    EditAction->setToolTip(QStringLiteral(
        "Paint on the output picture (E): the left button paints, with Shift the shared "
        "character; the right button picks the colour under the mouse"));
    Bar->addSeparator();
    // An action group is exclusive by default, so checking one colour unchecks the one before.
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        QAction* action = Bar->addAction(QString::fromLatin1(kColourNames[i]));
        action->setCheckable(true);
        action->setChecked(i == static_cast<int>(colour_));
        group->addAction(action);
        // Connected to triggered and not toggled: ShowColours calls setChecked on these actions,
        // and that must not count as a choice by the user.
        connect(action, &QAction::triggered, this,
                [this, i] { colour_ = static_cast<PaintColour>(i); });
        ColourButtons[static_cast<std::size_t>(i)] =
            qobject_cast<QToolButton*>(Bar->widgetForAction(action));
    }
    Bar->addSeparator();
    CellLabel = new QLabel(QStringLiteral("Cell: -"), Bar);
    Bar->addWidget(CellLabel);
    CellColourBox = new QComboBox(Bar);
    for (int code = 0; code < 8; ++code)
        CellColourBox->addItem(QStringLiteral("%1 %2").arg(code).arg(
            QString::fromStdString(ColorNames[static_cast<std::size_t>(code)])));
    CellColourBox->setToolTip(
        QStringLiteral("The own colour of the cell picked with the right button"));
    Bar->addWidget(CellColourBox);
    CellMultiBox = new QCheckBox(QStringLiteral("Multicolour"), Bar);
    Bar->addWidget(CellMultiBox);
    // Both stay off until a right click picks a cell; ShowInspected turns them on.
    CellColourBox->setEnabled(false);
    CellMultiBox->setEnabled(false);
    // These signals also fire when code sets the controls, so ShowInspected raises settingCell_ to
    // keep CellChanged from taking that for an edit.
    connect(CellColourBox, &QComboBox::currentIndexChanged, this, &StudioEdits::CellChanged);
    connect(CellMultiBox, &QCheckBox::toggled, this, &StudioEdits::CellChanged);
    Bar->addSeparator();
    LocksAction = Bar->addAction(QStringLiteral("Show locks"));
    LocksAction->setCheckable(true);
    LocksAction->setToolTip(
        QStringLiteral("Marks the cells edited by hand, which a new run keeps"));
    UnlockCellAction = Bar->addAction(QStringLiteral("Unlock cell"));
    UnlockCellAction->setToolTip(QStringLiteral("Clears the lock of the cell in the inspector"));
    UnlockCellAction->setEnabled(false);
    ClearLocksAction = Bar->addAction(QStringLiteral("Clear locks"));
    // One history for the edits and the panel: the bar's Undo and Redo are the Edit menu's.
    UndoAction = window.UndoAction;
    RedoAction = window.RedoAction;
    Bar->addAction(UndoAction);
    Bar->addAction(RedoAction);

    connect(LocksAction, &QAction::toggled, this, [this] { ShowLocks(); });
    connect(UnlockCellAction, &QAction::triggered, this, [this] {
        if (inspected_ >= 0)
            Apply(LogoEdit{.kind = EditKind::Unlock, .cell = inspected_}, false,
                  QStringLiteral("unlock of cell %1").arg(CellName(inspected_)));
    });
    connect(ClearLocksAction, &QAction::triggered, this, [this] {
        Apply(LogoEdit{.kind = EditKind::Unlock, .cell = -1}, false, QStringLiteral("clear locks"));
    });
    connect(window.History(), &StudioHistory::Apply, this, &StudioEdits::GoTo);
    connect(&window, &StudioWindow::OutputShown, this, &StudioEdits::NewOutput);
    // The colours follow the mouse outside edit mode too, and over whichever picture it is on: the
    // pixel's position alone gives the cell of the logo.
    connect(window.Canvas, &ViewCanvas::Hovered, this, [this](int slot, int x, int y) {
        if (slot >= 0)
            ShowColours(CellAtPixel(x, y));
    });
    canvas_ = window.Canvas;
    charset_ = window.Charset;
    canvas_->installEventFilter(this);
    charset_->installEventFilter(this);
}

// In edit mode a character dragged onto another in the charset grid is merged into it: its
// cells take the other, and it leaves the set.
bool StudioEdits::CharsetMouse(QEvent* event) {
    // The cast holds because eventFilter passes on only presses, releases and double clicks.
    // Returning true keeps the event from the grid.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int code = window_.Charset->CharAt(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (code >= 0)
            OpenChar(code);
        return code >= 0;
    }
    // Tested before the plain press, so a Ctrl+click never starts a drag. It is swallowed even
    // when there is no cell to point at the character.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        (mouse->modifiers() & Qt::ControlModifier)) {
        if (code >= 0 && inspected_ >= 0)
            Apply(LogoEdit{.kind = EditKind::PointCell, .cell = inspected_, .code = code}, false,
                  QStringLiteral("character of cell %1").arg(CellName(inspected_)));
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        dragChar_ = code;
        return false; // the click marks the character too
    }
    if (event->type() != QEvent::MouseButtonRelease || mouse->button() != Qt::LeftButton)
        return false;
    // The start is cleared before any check, so no way out leaves an old one for the next release.
    // A press on 5 and a release on 9 merges 5 into 9; a release on 5 again is a plain click and
    // goes on to the grid.
    const int from = dragChar_;
    dragChar_ = -1;
    if (from < 0 || code < 0 || code == from)
        return false;
    if (window_.Stale() || window_.Busy()) {
        Tell(QStringLiteral("The logo is being made again: merge when it is shown."));
        return true;
    }
    Apply(LogoEdit{.kind = EditKind::MergeChars, .code = from, .target = code}, false,
          QStringLiteral("merge of character %1 into %2").arg(from).arg(code));
    return true;
}

// The hit's slot is an index into the pictures shown now, so it is checked against that list
// first. Only a slot that holds the output gives a pixel; the others cannot be painted on.
std::optional<std::array<int, 2>> StudioEdits::OutputPixel(const QPoint& at) const {
    const auto hit = HitTest(window_.Canvas->Layout(), at.x(), at.y());
    if (!hit || hit->slot < 0 || hit->slot >= static_cast<int>(window_.ShownPictures().size()) ||
        window_.ShownPictures()[static_cast<std::size_t>(hit->slot)] != StudioWindow::kOutput)
        return std::nullopt;
    return std::array<int, 2>{hit->x, hit->y};
}

bool StudioEdits::eventFilter(QObject* watched, QEvent* event) {
    // Only the mouse is looked at, and the window not before: the events of the window's
    // end come while it is no longer a studio.
    const QEvent::Type type = event->type();
    // Despite its name this is also true for releases and double clicks, which the charset grid
    // needs for its drags and for opening a character.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    if (!EditAction->isChecked() || (!press && type != QEvent::MouseMove))
        return QObject::eventFilter(watched, event);
    if (watched == charset_ && press)
        return CharsetMouse(event) || QObject::eventFilter(watched, event);
    if (watched != canvas_ || window_.Before() || type == QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto pixel = OutputPixel(mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
        if (!pixel)
            return QObject::eventFilter(watched, event);
        if (mouse->button() == Qt::RightButton) {
            // colour_ is set before ShowColours, which checks the button that matches it, and
            // inspected_ before ShowInspected, which reads that cell.
            const int cell = CellAtPixel((*pixel)[0], (*pixel)[1]);
            colour_ = PaintColourAt(logo_.image, (*pixel)[0], (*pixel)[1]);
            ShowColours(cell);
            inspected_ = cell;
            ShowInspected();
            return true;
        }
        if (mouse->button() != Qt::LeftButton)
            return QObject::eventFilter(watched, event);
        // Shift is read once at the press, so letting go of it halfway does not change what the
        // stroke paints.
        shared_ = mouse->modifiers() & Qt::ShiftModifier;
        last_.reset();
        // Each stroke gets a fresh number, counted from 1 since 0 means none. The history merges
        // steps that share it, so one Undo takes back the whole stroke.
        stroke_ = ++strokes_;
        // The name is fixed at the press, by the cell the stroke starts in. Steps merge only while
        // their names are equal, so naming each by its own cell would split a stroke that crosses
        // cells.
        strokeName_ = (shared_ ? QStringLiteral("paint the character of cell %1")
                               : QStringLiteral("paint in cell %1"))
                          .arg(CellName(CellAtPixel((*pixel)[0], (*pixel)[1])));
        Paint(*pixel, shared_);
        return true;
    }
    if (type == QEvent::MouseMove) {
        // last_ is empty when no stroke has begun or an edit was refused; the moves that follow
        // are then left to the canvas until the next press.
        if (!last_ || !(mouse->buttons() & Qt::LeftButton))
            return QObject::eventFilter(watched, event);
        // Off the output nothing is painted but last_ stays, so a drag that comes back is joined
        // by a line from the last pixel inside.
        if (pixel)
            Paint(*pixel, shared_);
        return true;
    }
    // Only a release gets this far. It is swallowed when it ends a stroke and otherwise passed on.
    const bool painting = last_.has_value();
    last_.reset();
    stroke_ = 0;
    return painting || QObject::eventFilter(watched, event);
}

void StudioEdits::Paint(const std::array<int, 2>& to, bool shared) {
    if (window_.Stale() || window_.Busy() || !window_.Shown()) {
        Tell(QStringLiteral("The logo is being made again: paint when it is shown."));
        return;
    }
    // Moves can skip pixels, so each paint is a line from the last one: a jump from 10,4 to 14,4
    // fills the gap between them. The first paint of a stroke runs from the pixel to itself.
    const std::array<int, 2> from = last_.value_or(to);
    // Set before Apply, which resets last_ when the edit is refused; set afterwards, it would
    // bring the ended drag back to life.
    last_ = to;
    Apply(LogoEdit{.kind = EditKind::PaintLine,
                   .x = from[0],
                   .y = from[1],
                   .x2 = to[0],
                   .y2 = to[1],
                   .colour = colour_,
                   .shared = shared},
          shared, strokeName_, stroke_);
}

// The one way by which an edit reaches logo_ and the history.
void StudioEdits::Apply(const LogoEdit& edit, bool flash, const QString& name, int stroke) {
    if (!window_.Shown())
        return;
    // A lock cleared while a run is going on would come back with the run's logo.
    if (window_.Stale() || window_.Busy()) {
        Tell(QStringLiteral("The logo is being made again: edit when it is shown."));
        return;
    }
    // Copied first, as ApplyEdit changes logo_ in place; this copy is what Undo returns to.
    auto before = std::make_shared<const EditableLogo>(logo_);
    EditResult result = ApplyEdit(logo_, edit);
    if (!result.applied) {
        last_.reset(); // a refused paint ends the drag
        Tell(QString::fromStdString(result.message));
        return;
    }
    // An edit that changes nothing, such as painting a pixel in the colour it has, leaves no step
    // behind.
    if (result.step.Empty())
        return;
    // Show comes before the state is recorded because it renews locks_ from the edited logo; the
    // other way round the step would carry the old locks.
    Show();
    PanelState now = window_.History()->Current();
    now.choices.locks = locks_;
    window_.History()->Edited(name, now, std::move(before),
                              std::make_shared<const EditableLogo>(logo_), stroke);
    if (flash && !result.cells.empty()) {
        window_.Canvas->SetMarkedCells(result.cells);
        // Given this object as context, the timer does not fire once the object is gone. The flash
        // takes the place of the lock marks, so they are put back when they are switched on.
        QTimer::singleShot(kFlashMilliseconds, this, [this] {
            if (LocksAction->isChecked())
                ShowLocks();
            else
                window_.Canvas->SetMarkedCells({});
        });
    }
}

// Shows the edited logo in the studio, with its figures against the input picture.
void StudioEdits::Show() {
    const RoadResult* shown = window_.Shown();
    if (!shown)
        return;
    // The result on show is const, so the edited characters and the picture drawn from them go
    // into a copy.
    auto result = std::make_shared<RoadResult>(*shown);
    result->image = logo_.image;
    DrawCharImage(result->image, result->output, window_.Choices().palette);
    RoadFigures figures = window_.Figures();
    // Preparing the input for the comparison is kept from edit to edit and done again only when
    // its pixels or width differ, since Show runs for every move of a stroke.
    if (figuresInput_.pixels != result->input.pixels ||
        figuresInput_.width != result->input.width) {
        figuresInput_ = result->input;
        inputLab_ = BlurredLab(result->input);
        inputSide_ = PrepareStructure(result->input);
    }
    figures.difference = PictureDifference(inputLab_, result->output);
    figures.structure = PictureStructure(inputSide_, result->output);
    SetLocks(LockedCells(logo_));
    // If ShowEdited signals OutputShown, NewOutput would call Show again without end; this flag
    // makes it return at once.
    showing_ = true;
    window_.ShowEdited(result, figures);
    showing_ = false;
    ShowColours(colourCell_);
    ShowLocks();
    ShowInspected();
    ShowEditor();
}

void StudioEdits::SetLocks(const std::vector<LockedCell>& locks) {
    // No locks is always a null pointer, never an empty list; NewOutput tests only the pointer.
    locks_ = locks.empty() ? nullptr : std::make_shared<const std::vector<LockedCell>>(locks);
}

void StudioEdits::Start(std::shared_ptr<const EditableLogo> edited,
                        std::shared_ptr<const std::vector<LockedCell>> locks) {
    // An edited logo brings its own lock flags. Without one the image stays empty until a run's
    // output arrives, and the flags come from the list.
    logo_ = edited ? *edited : EditableLogo{};
    if (!edited)
        logo_.locked = LockedOf(locks.get());
    // The list is moved from here, so LockedOf above has to read it first.
    locks_ = locks && !locks->empty() ? std::move(locks) : nullptr;
    inspected_ = -1;
    colourCell_ = -1;
    if (charEditor_)
        charEditor_->close();
}

void StudioEdits::GoTo(const StudioPoint& point) {
    // The locks first: the panel's choices take them for a run.
    locks_ = point.panel.choices.locks;
    logo_.locked = point.edited ? point.edited->locked : LockedOf(locks_.get());
    // The logo can be shown at once only if the point holds one and the output on show was made
    // from the same choices. Locks are left out of the comparison because an edit can change them
    // without needing a run: undoing the first paint in a cell takes its lock back and nothing
    // else in the panel.
    const bool here = point.edited && window_.Shown() && !window_.Stale() && !window_.Busy() &&
                      SameChoicesBesideLocks(window_.Choices(), point.panel.choices);
    if (!here) {
        // The panel as it was; its logo (kept, or made again) is shown by NewOutput.
        window_.ApplyState(point.panel);
        return;
    }
    logo_ = *point.edited;
    Show();
}

// A new logo from a run: the edits so far are in it through the locks. Where the history
// stands at a logo edited by hand on these choices, that logo is shown in its place.
void StudioEdits::NewOutput() {
    // Skips the signal that Show itself causes.
    if (showing_ || !window_.Shown())
        return;
    const StudioPoint& point = window_.History()->CurrentPoint();
    if (point.edited && SameChoicesBesideLocks(point.panel.choices, window_.Choices())) {
        // With another number of characters, the code open in the editor may no longer mean the
        // same character.
        if (charEditor_ && point.edited->image.CharCount != logo_.image.CharCount)
            charEditor_->close();
        logo_ = *point.edited;
        Show();
        return;
    }
    const C64CharImage& image = window_.Shown()->image;
    if (locks_) {
        // Compares the old image with the new one, so it must run before logo_.image is
        // overwritten below.
        const auto changed = LockedCellsLookChanged(*locks_, logo_.image, image);
        if (!changed.empty())
            Tell(QStringLiteral("The new shared colours change how %1 locked cells look")
                     .arg(changed.size()));
    }
    // Only the image is replaced; the lock flags stay as they were.
    logo_.image = image;
    if (charEditor_)
        charEditor_->close(); // the run numbers the characters anew
    ShowColours(colourCell_);
    ShowLocks();
    ShowInspected();
}

// The picker shows the four colours of the cell; those it does not have are off.
void StudioEdits::ShowColours(int cell) {
    if (cell < 0 || !window_.Shown())
        return;
    // Remembered so that Show and NewOutput can refresh the picker while the mouse rests.
    colourCell_ = cell;
    const Palette palette = window_.Choices().palette;
    for (int i = 0; i < 4; ++i) {
        QToolButton* button = ColourButtons[static_cast<std::size_t>(i)];
        const int code = PaintColourCode(logo_.image, cell, static_cast<PaintColour>(i));
        button->setEnabled(code >= 0);
        QPixmap swatch(16, 16);
        // A colour the cell lacks has a negative code; max keeps the index valid, and the swatch
        // is then filled transparent instead.
        const TColor c = palette[static_cast<std::size_t>(std::max(code, 0))];
        swatch.fill(code >= 0 ? QColor(RedOf(c), GreenOf(c), BlueOf(c)) : QColor(Qt::transparent));
        button->defaultAction()->setIcon(QIcon(swatch));
        button->defaultAction()->setChecked(i == static_cast<int>(colour_));
    }
}

void StudioEdits::OpenChar(int code) {
    // On an area (or at chosen codes) the grid shows every code, also those no cell shows.
    const std::vector<int> cells =
        code < logo_.image.CharCount ? CellsWithChar(logo_.image, code) : std::vector<int>{};
    if (cells.empty()) {
        Tell(QStringLiteral("No cell shows character %1.").arg(code));
        return;
    }
    // Made on the first use and then kept, so the connection is made only once.
    if (!charEditor_) {
        charEditor_ = new CharEditor(&window_);
        connect(charEditor_, &CharEditor::Clicked, this, &StudioEdits::CharClicked);
    }
    // Show fills the editor with the character, seen through the first cell that uses it; show
    // below makes the window visible.
    charEditor_->Show(logo_.image, code, cells.front(), window_.Choices().palette);
    charEditor_->show();
    charEditor_->raise();
}

// The character editor follows the edits; a character that left the set closes it.
void StudioEdits::ShowEditor() {
    if (!charEditor_ || !charEditor_->isVisible())
        return;
    // Looked up again after each edit, because a merge or a cell pointed elsewhere can leave the
    // character without any cell.
    const int code = charEditor_->Code();
    const std::vector<int> cells =
        code < logo_.image.CharCount ? CellsWithChar(logo_.image, code) : std::vector<int>{};
    if (cells.empty()) {
        charEditor_->close();
        return;
    }
    charEditor_->Show(logo_.image, code, cells.front(), window_.Choices().palette);
}

void StudioEdits::CharClicked(int x, int y, bool right) {
    if (window_.Stale() || window_.Busy()) {
        Tell(QStringLiteral("The logo is being made again: paint when it is shown."));
        return;
    }
    const bool multi = charEditor_->Multicolor();
    // The value is the pixel's bits. In multicolour it is the index of the chosen colour, 0 to 3;
    // in hires only 0 and 1 exist, so the own colour gives 3 in the one and 1 in the other. The
    // right button gives 0, the background, in both.
    int value = right ? 0 : static_cast<int>(colour_);
    if (!multi && !right) {
        if (colour_ == PaintColour::Multicolor1 || colour_ == PaintColour::Multicolor2) {
            Tell(QStringLiteral("A hires character has only the background and its own colour."));
            return;
        }
        value = colour_ == PaintColour::Own ? 1 : 0;
    }
    Apply(LogoEdit{.kind = EditKind::CharPixel,
                   .x = x,
                   .y = y,
                   .value = value,
                   .multicolor = multi,
                   .code = charEditor_->Code()},
          true, QStringLiteral("pixel of character %1").arg(charEditor_->Code()));
}

void StudioEdits::ShowInspected() {
    const bool on = inspected_ >= 0 && window_.Shown();
    CellColourBox->setEnabled(on);
    CellMultiBox->setEnabled(on);
    // The test of on comes first, as inspected_ may be -1 and no index.
    UnlockCellAction->setEnabled(on && logo_.locked[static_cast<std::size_t>(inspected_)]);
    if (!on)
        return;
    settingCell_ = true;
    const std::uint8_t ram = logo_.image.ColorRam[static_cast<std::size_t>(inspected_)];
    CellLabel->setText(QStringLiteral("Cell %1, %2:")
                           .arg(inspected_ % kScreenColumns)
                           .arg(inspected_ / kScreenColumns));
    // The low three bits are the colour and bit 3 is the mode: 13 gives 13 & 7 = 5 and, being 8 or
    // more, multicolour. The mask 15 drops the upper half of the byte.
    CellColourBox->setCurrentIndex(ram & 7);
    CellMultiBox->setChecked((ram & 15) >= 8);
    settingCell_ = false;
}

void StudioEdits::CellChanged() {
    if (settingCell_ || inspected_ < 0)
        return;
    if (window_.Stale() || window_.Busy()) {
        Tell(QStringLiteral("The logo is being made again: change the cell when it is shown."));
        // Puts the controls back to what the logo holds, since the change was not made.
        ShowInspected();
        return;
    }
    const std::uint8_t ram = logo_.image.ColorRam[static_cast<std::size_t>(inspected_)];
    // Serves only to name the step. With 13 in the colour RAM, choosing 2 differs from 5 and is a
    // colour change; ticking the box leaves 5 and is a mode change.
    const bool colour = (ram & 7) != CellColourBox->currentIndex();
    Apply(LogoEdit{.kind = EditKind::CellColour,
                   .cell = inspected_,
                   .value = CellColourBox->currentIndex(),
                   .multicolor = CellMultiBox->isChecked()},
          false,
          (colour ? QStringLiteral("colour of cell %1") : QStringLiteral("mode of cell %1"))
              .arg(CellName(inspected_)));
}

void StudioEdits::ShowLocks() {
    if (!LocksAction->isChecked())
        return;
    std::vector<int> cells;
    for (int i = 0; i < kCellCount; ++i)
        if (logo_.locked[static_cast<std::size_t>(i)])
            cells.push_back(i);
    window_.Canvas->SetMarkedCells(cells);
}

void StudioEdits::StartAfresh() {
    // Start resets inspected_ but leaves the controls alone, so ShowInspected follows to turn them
    // off.
    Start(nullptr, nullptr);
    ShowInspected();
    if (LocksAction->isChecked())
        window_.Canvas->SetMarkedCells({});
}

void StudioEdits::Tell(const QString& text) {
    window_.statusBar()->showMessage(text);
}

} // namespace mosaikon
