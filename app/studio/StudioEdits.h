// The studio's edit mode: painting on the output picture with the left button (Shift: the
// shared character itself), the right button picking the colour under the mouse, a picker of
// the cell's four colours, a character dragged onto another in the charset grid merged into
// it, a double click opening a character enlarged, a cell's colour, mode and character, the locks
// shown and cleared, and the edits undone. The edits are LogoEdits; the locked cells go into the
// studio's choices, so that a new run keeps them.
#pragma once

#include "charimage/LogoEdits.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolBar;
class QToolButton;

namespace mosaikon {

class CharEditor;
class StudioWindow;

class StudioEdits : public QObject {
    Q_OBJECT

public:
    explicit StudioEdits(StudioWindow& window);

    // The locked cells for the next run (null when none is locked).
    std::shared_ptr<const std::vector<LockedCell>> Locks() const { return locks_; }
    const EditableLogo& Logo() const { return logo_; }
    PaintColour Colour() const { return colour_; }
    int UndoCount() const { return static_cast<int>(done_.size()); }
    // Forgets the edits and the locks: the logo shown next is none a run makes from them (a
    // logo opened from a file, or a picture after it).
    void StartAfresh();

    QToolBar* Bar;
    QAction* EditAction;       // the edit mode, E
    QAction* LocksAction;      // the locked cells marked on the view
    QAction* UnlockCellAction; // the lock of the cell in the inspector
    QAction* ClearLocksAction;
    QAction* UndoAction;
    QAction* RedoAction;
    // Background, multicolour 1, multicolour 2, own colour of the cell last under the mouse.
    std::array<QToolButton*, 4> ColourButtons{};
    // The cell inspector: the cell last picked with the right button, its own colour and
    // mode; a Ctrl+click in the charset grid points it at that character.
    QLabel* CellLabel;
    QComboBox* CellColourBox;
    QCheckBox* CellMultiBox;
    int Inspected() const { return inspected_; }
    // The character opened enlarged by a double click in the charset grid (null before).
    CharEditor* Editor() const { return charEditor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The output picture's pixel under a point of the canvas, if any.
    std::optional<std::array<int, 2>> OutputPixel(const QPoint& at) const;
    bool CharsetMouse(QEvent* event);
    void OpenChar(int code);
    void CharClicked(int x, int y, bool right);
    void ShowEditor();
    void Paint(const std::array<int, 2>& to, bool shared);
    void Apply(const LogoEdit& edit, bool flash);
    void Step(std::vector<EditStep>& from, std::vector<EditStep>& to, bool again);
    void Show();
    void NewOutput();
    void ShowColours(int cell);
    void ShowLocks();
    void ShowInspected();
    void CellChanged();
    void Tell(const QString& text);

    StudioWindow& window_;
    QObject* canvas_ = nullptr; // the view and the charset grid, whose mouse is watched
    QObject* charset_ = nullptr;
    EditableLogo logo_;
    std::shared_ptr<const std::vector<LockedCell>> locks_;
    std::vector<EditStep> done_;
    std::vector<EditStep> undone_;
    PaintColour colour_ = PaintColour::Own;
    std::optional<std::array<int, 2>> last_; // the pixel a drag painted last
    bool shared_ = false;                    // the drag paints the shared character
    bool showing_ = false;                   // the studio is showing an edited logo
    int colourCell_ = -1;
    int inspected_ = -1;
    bool settingCell_ = false; // the inspector is being set from the logo
    CharEditor* charEditor_ = nullptr;
    // The input picture the figures of the edited logo are measured against, prepared.
    Picture figuresInput_;
    std::vector<Lab> inputLab_;
    StructureSide inputSide_;
    int dragChar_ = -1; // the character a drag in the charset grid started on
};

} // namespace mosaikon
