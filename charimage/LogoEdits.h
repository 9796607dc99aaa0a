// Finishing a logo by hand: painting pixels, a cell's colour and character, editing and
// merging characters. Every edit locks the cells it touches; the locked cells go through a
// new run of the road unchanged (ComposeWithLocks). Every applied edit gives an EditStep that
// undoes it exactly and does it again.
#pragma once

#include "charimage/C64CharImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mosaikon {

// The four colours a pixel can take. In a multicolour cell they are the bit pairs 00, 01, 10
// and 11; a hires cell has only Background (bit 0) and Own (bit 1).
enum class PaintColour : std::uint8_t { Background = 0, Multicolor1 = 1, Multicolor2 = 2, Own = 3 };

enum class EditKind : std::uint8_t {
    PaintLine,  // pixels (x, y) to (x2, y2) of the 320 x 200 picture in `colour`; `shared`
    CellColour, // cell `cell` takes own colour `value` (0-7), multicolour when `multicolor`
    PointCell,  // cell `cell` takes character `code`
    CharPixel,  // character `code`: pixel (x, y) of the 8 x 8 grid takes bit pattern `value`
    MergeChars, // every cell of character `code` takes character `target`; `code` leaves
    Unlock,     // cell `cell` is no longer locked (cell -1: every cell)
};

// One edit as a plain record, the form a project file stores; the fields an edit's kind does
// not name stay at their defaults. Coordinates: x 0-319, y 0-199 for PaintLine (one point
// when x2, y2 equal x, y); x 0-7, y 0-7 for CharPixel, where `value` is 0-1 for a hires
// pixel (multicolor false) or 0-3 for a double-wide multicolour pixel (x and x | 1 change).
// Edits replay on the logo they were made on; through a new run the locks carry them.
struct LogoEdit {
    EditKind kind = EditKind::PaintLine;
    int cell = 0;
    int x = 0;
    int y = 0;
    int x2 = 0;
    int y2 = 0;
    PaintColour colour = PaintColour::Own;
    bool shared = false; // PaintLine: change the shared character and so every cell using it
    int value = 0;
    bool multicolor = false;
    int code = 0;
    int target = 0;
};

// The logo being edited and which of its cells are locked.
struct EditableLogo {
    C64CharImage image;
    std::array<bool, kCellCount> locked{};
};

// What an applied edit changed, enough to take it back and to do it again byte for byte.
struct EditStep {
    struct Cell {
        int index = 0;
        std::uint8_t colorBefore = 0, colorAfter = 0;
        std::int32_t codeBefore = 0, codeAfter = 0;
        bool lockedBefore = false, lockedAfter = false;
    };
    struct Char {
        int index = 0;
        std::array<std::uint8_t, 8> before{}, after{};
    };
    struct Counts {
        std::int32_t charCount = 0, searchIndex = 0, hires = 0, multi = 0;
        bool fits = false;
    };
    std::vector<Cell> cells;
    std::vector<Char> chars;
    Counts before, after;
    bool Empty() const;
};

struct EditResult {
    bool applied = false;   // false: refused, and the logo is as it was
    std::string message;    // why it was refused; empty when applied
    std::vector<int> cells; // ascending cells whose look or character changed
    EditStep step;
};

// Applies the edit; a refused edit changes nothing and says why. The cells an edit reaches
// are locked (a shared paint or a character's pixel locks every cell of the character, a
// merge every cell that took the kept character).
EditResult ApplyEdit(EditableLogo& logo, const LogoEdit& edit);
void UndoStep(EditableLogo& logo, const EditStep& step);
void RedoStep(EditableLogo& logo, const EditStep& step);
// The difference from one state to the other, as an EditStep (ApplyEdit's own record).
EditStep StepBetween(const EditableLogo& before, const EditableLogo& after);

// Every point of the line from (x0, y0) to (x1, y1), each the 8-neighbour of the one before.
std::vector<std::array<int, 2>> LinePoints(int x0, int y0, int x1, int y1);

// The colour code (0-15) a PaintColour shows in the cell, or -1 where the cell has no such
// colour (Multicolor1 or Multicolor2 in a hires cell).
int PaintColourCode(const C64CharImage& image, int cell, PaintColour colour);
// The PaintColour of pixel (x, y) of the 320 x 200 picture.
PaintColour PaintColourAt(const C64CharImage& image, int x, int y);

// A locked cell as it goes through a new run: its colour RAM value and its character's bytes.
struct LockedCell {
    int cell = 0;
    std::uint8_t colorRam = 0;
    std::array<std::uint8_t, 8> character{};
    bool operator==(const LockedCell&) const = default;
};

std::vector<LockedCell> LockedCells(const EditableLogo& logo);
// How many different characters the locked cells hold: their share of the budget.
int LockedCharCount(const std::vector<LockedCell>& locks);
// The logo made of the locked cells as they are and every other cell of `around`, the locked
// characters first. With `around` within maxChars - LockedCharCount characters the result is
// within maxChars. MaxChars and the registers are taken from `around`.
C64CharImage ComposeWithLocks(const C64CharImage& around, const std::vector<LockedCell>& locks);
// The locked cells that look different under the shared colours of `after` than under those
// of `before`: a cell shows the background, or in multicolour a register, that changed.
std::vector<int> LockedCellsLookChanged(const std::vector<LockedCell>& locks,
                                        const C64CharImage& before, const C64CharImage& after);

} // namespace mosaikon
