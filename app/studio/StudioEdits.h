// The studio's edit mode: painting on the output picture with the left button (Shift: the
// shared character itself), the right button picking the colour under the mouse, a picker of
// the cell's four colours, a character dragged onto another in the charset grid merged into
// it, a double click opening a character enlarged, a cell's colour, mode and character, the locks
// shown and cleared. The edits are LogoEdits, each a step of the studio's history beside the
// panel's choices (one Undo for both); the locked cells go into the studio's choices, so that
// a new run keeps them.
#pragma once

#include "app/studio/StudioHistory.h"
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
    // Starts again (a new picture or project) with the locks given (a project's), and the
    // logo edited by hand that a project holds, to be shown in place of the road's once it is
    // there (null for none).
    void Start(std::shared_ptr<const EditableLogo> edited,
               std::shared_ptr<const std::vector<LockedCell>> locks);
    // Forgets the edits and the locks: the logo shown next is none a run makes from them (a
    // logo opened from a file, or a picture after it).
    void StartAfresh();

    QToolBar* Bar;
    QAction* EditAction;       // the edit mode, E
    QAction* LocksAction;      // the locked cells marked on the view
    QAction* UnlockCellAction; // the lock of the cell in the inspector
    QAction* ClearLocksAction;
    QAction* UndoAction; // the studio's Undo and Redo, of the edits and the panel alike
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
    // Applies the edit as a step of the history named `name` (of the stroke, 0 for none).
    void Apply(const LogoEdit& edit, bool flash, const QString& name, int stroke = 0);
    // Undo or Redo came back to the point: its locks, then its panel and logo.
    void GoTo(const StudioPoint& point);
    void SetLocks(const std::vector<LockedCell>& locks);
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
    int stroke_ = 0; // the stroke of paint going on, 0 for none
    int strokes_ = 0;
    QString strokeName_;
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
