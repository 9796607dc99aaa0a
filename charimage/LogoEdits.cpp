/*
 * Applies hand edits to a logo and records each as a reversible step. ApplyEdit lets Edit work on
 * a copy, compares the copy with the original to get the step and the changed cells, and only then
 * replaces the logo, so the editing helpers may stop halfway without harm. Undo and redo write the
 * recorded values back. The lock flags set along the way are later read out as cells with their
 * character bytes, and ComposeWithLocks builds a new image from those and a fresh conversion.
 */
#include "charimage/LogoEdits.h"

#include "charimage/CellInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace mosaikon {

namespace {

bool ValidCell(int cell) {
    return cell >= 0 && cell < kCellCount;
}

// The count is clamped to kCellCount so that a code accepted here is also a valid index into the
// charset, even if CharCount is out of range.
bool ValidCode(const C64CharImage& image, int code) {
    return code >= 0 && code < std::clamp(image.CharCount, 0, kCellCount);
}

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

// Bit 3 of the colour RAM value selects the mode; the mask drops the upper four bits, which carry
// no colour.
bool Multicolour(const C64CharImage& image, int cell) {
    return (image.ColorRam[At(cell)] & 15) >= 8;
}

// The bits one pixel occupies in its character's row, and the pattern `colour` gives them.
struct PixelBits {
    std::uint8_t mask = 0;
    std::uint8_t bits = 0;
};

// In multicolour, columns 4 and 5 both give shift 2 and mask 0x0C, and value 2 becomes 0x08. In
// hires, column 5 has the single bit 0x04, and a value other than 0 sets it.
PixelBits BitsFor(bool multicolor, int column, int value) {
    if (multicolor) {
        const int shift = 6 - 2 * (column / 2);
        return {static_cast<std::uint8_t>(3u << shift),
                static_cast<std::uint8_t>((value & 3) << shift)};
    }
    const auto mask = static_cast<std::uint8_t>(0x80u >> column);
    return {mask, static_cast<std::uint8_t>(value ? mask : 0)};
}

// Changes the bits of one character's row; true when they were different.
bool SetBits(C64CharImage& image, int code, int row, PixelBits pixel) {
    std::uint8_t& byte = image.Charset[At(code)][At(row)];
    // Clears the pixel's bits before setting the new ones, so the rest of the row stays: 0xFF with
    // mask 0x0C and bits 0x08 becomes 0xFB.
    const auto changed = static_cast<std::uint8_t>((byte & ~pixel.mask) | pixel.bits);
    if (changed == byte)
        return false;
    byte = changed;
    return true;
}

// Goes by the codes on the screen at the time of the call, so it has to run while the cells still
// carry this code.
void LockCellsOf(EditableLogo& logo, int code) {
    for (const int cell : CellsWithChar(logo.image, code))
        logo.locked[At(cell)] = true;
}

// Takes out of the set a character no cell uses any more.
void DropIfUnused(C64CharImage& image, int code) {
    if (!ValidCode(image, code) || image.CountUses(code) > 0 || image.CharCount < 2)
        return;
    // No cell uses the character, so the merge target only has to be another one in the set: 0, or
    // 1 when 0 itself goes. The check for at least two characters makes sure that it exists.
    image.MergeChar(code, code == 0 ? 1 : 0);
}

std::string FullMessage(const C64CharImage& image) {
    return "The charset is full (" + std::to_string(image.CharCount) + " of " +
           std::to_string(image.MaxChars) +
           " characters): the cell cannot get a character of its own. Paint with Shift to "
           "change the shared character, or raise the budget.";
}

// Paints one point of a line into `logo`; an empty text when done (or nothing to do).
std::string PaintPoint(EditableLogo& logo, int x, int y, PaintColour colour, bool shared) {
    // Points outside the picture are skipped without an error, so a line may start or end beyond
    // the edge.
    const int cell = CellAtPixel(x, y);
    if (cell < 0)
        return {};
    C64CharImage& image = logo.image;
    const bool multi = Multicolour(image, cell);
    // The enum values are the multicolour bit pairs themselves; a hires cell needs them mapped to
    // one bit, Own from 3 to 1.
    int value = static_cast<int>(colour);
    if (!multi) {
        if (colour == PaintColour::Multicolor1 || colour == PaintColour::Multicolor2)
            return "A hires cell has only the background and its own colour.";
        value = colour == PaintColour::Own ? 1 : 0;
    }
    int code = image.ScreenCodes[At(cell)];
    if (!ValidCode(image, code))
        return {};
    const PixelBits pixel = BitsFor(multi, x % 8, value);
    const int row = y % 8;
    // Has to come before the split below: painting a colour that is already there must neither use
    // up a character nor lock the cell.
    if ((image.Charset[At(code)][At(row)] & pixel.mask) == pixel.bits)
        return {};
    if (shared) {
        SetBits(image, code, row, pixel);
        LockCellsOf(logo, code);
        return {};
    }
    // A character used by other cells is copied first, so that only this cell changes. After that
    // the copy has one user, and further points of the line in this cell need no new character.
    if (image.CountUses(code) > 1) {
        // MaxChars is the budget, kCellCount the limit of the index written below; both have to
        // leave room for one more.
        if (image.CharCount >= image.MaxChars || image.CharCount >= kCellCount)
            return FullMessage(image);
        const int own = image.CharCount;
        image.Charset[At(own)] = image.Charset[At(code)];
        image.CharCount = own + 1;
        image.ScreenCodes[At(cell)] = own;
        // From here on the pixel goes into the copy; with the old code it would still change the
        // other cells.
        code = own;
    }
    SetBits(image, code, row, pixel);
    logo.locked[At(cell)] = true;
    return {};
}

// Returns the reason for a refusal, or an empty text. A refusal can come after part of the work is
// done, as when a line runs out of characters in its third cell, so the caller must throw the logo
// away then.
std::string Edit(EditableLogo& logo, const LogoEdit& edit) {
    C64CharImage& image = logo.image;
    switch (edit.kind) {
    case EditKind::PaintLine:
        for (const auto& [x, y] : LinePoints(edit.x, edit.y, edit.x2, edit.y2)) {
            std::string refused = PaintPoint(logo, x, y, edit.colour, edit.shared);
            if (!refused.empty())
                return refused;
        }
        return {};
    case EditKind::CellColour: {
        if (!ValidCell(edit.cell) || edit.value < 0 || edit.value > 7)
            return "No such cell or colour.";
        // The mode flag is added to the colour: 5 is stored as 13 in multicolour and as 5 in
        // hires.
        const auto value = static_cast<std::uint8_t>(edit.value + (edit.multicolor ? 8 : 0));
        std::uint8_t& ram = image.ColorRam[At(edit.cell)];
        if (ram == value)
            return {};
        // ram refers to the stored byte, so the old mode has to be read before the new value is
        // written. The two mode counts move only when the mode really changes.
        const bool wasMulti = (ram & 15) >= 8;
        if (wasMulti != edit.multicolor) {
            (edit.multicolor ? image.MultiCount : image.HiresCount) += 1;
            (edit.multicolor ? image.HiresCount : image.MultiCount) -= 1;
        }
        ram = value;
        logo.locked[At(edit.cell)] = true;
        return {};
    }
    case EditKind::PointCell: {
        if (!ValidCell(edit.cell) || !ValidCode(image, edit.code))
            return "No such cell or character.";
        const int old = image.ScreenCodes[At(edit.cell)];
        if (old == edit.code)
            return {};
        image.ScreenCodes[At(edit.cell)] = edit.code;
        logo.locked[At(edit.cell)] = true;
        // Only after the cell has its new code can the old character count as unused.
        DropIfUnused(image, old);
        return {};
    }
    case EditKind::CharPixel: {
        const int limit = edit.multicolor ? 3 : 1;
        if (!ValidCode(image, edit.code) || edit.x < 0 || edit.x > 7 || edit.y < 0 || edit.y > 7 ||
            edit.value < 0 || edit.value > limit)
            return "No such character or pixel.";
        // The character is changed in place, without a split, so the cells showing it change
        // together. They are locked only if the byte really became different.
        if (SetBits(image, edit.code, edit.y, BitsFor(edit.multicolor, edit.x, edit.value)))
            LockCellsOf(logo, edit.code);
        return {};
    }
    case EditKind::MergeChars: {
        if (!ValidCode(image, edit.code) || !ValidCode(image, edit.target) ||
            edit.code == edit.target)
            return "Two different characters of the set are needed for a merge.";
        // Locking comes before the merge: afterwards these cells carry the target's code and could
        // not be told from those that had it already.
        for (const int cell : CellsWithChar(image, edit.code))
            logo.locked[At(cell)] = true;
        image.MergeChar(edit.code, edit.target);
        return {};
    }
    case EditKind::Unlock:
        if (edit.cell == -1)
            logo.locked.fill(false);
        else if (ValidCell(edit.cell))
            logo.locked[At(edit.cell)] = false;
        else
            return "No such cell.";
        return {};
    }
    return "Unknown edit.";
}

// CountsOf, SetCounts and SameCounts must cover the same fields; one left out of any of them would
// be lost on undo or missed by Empty.
EditStep::Counts CountsOf(const C64CharImage& image) {
    return {image.CharCount, image.SearchIndex, image.HiresCount, image.MultiCount, image.FitsFlag};
}

void SetCounts(C64CharImage& image, const EditStep::Counts& counts) {
    image.CharCount = counts.charCount;
    image.SearchIndex = counts.searchIndex;
    image.HiresCount = counts.hires;
    image.MultiCount = counts.multi;
    image.FitsFlag = counts.fits;
}

bool SameCounts(const EditStep::Counts& a, const EditStep::Counts& b) {
    return a.charCount == b.charCount && a.searchIndex == b.searchIndex && a.hires == b.hires &&
           a.multi == b.multi && a.fits == b.fits;
}

// The integer serves only to tell characters apart, so the machine's byte order does not matter.
std::uint64_t Word(const std::array<std::uint8_t, 8>& bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w;
}

} // namespace

// An applied edit can still give an empty step, for instance a line painted in the colour that is
// already there.
bool EditStep::Empty() const {
    return cells.empty() && chars.empty() && SameCounts(before, after);
}

// One loop serves cells and character slots, as both run to kCellCount. Slots past CharCount are
// compared too, so bytes left there are restored as well. The registers and MaxChars are not
// compared, and a step does not carry them.
EditStep StepBetween(const EditableLogo& before, const EditableLogo& after) {
    EditStep step;
    const C64CharImage& a = before.image;
    const C64CharImage& b = after.image;
    for (int i = 0; i < kCellCount; ++i) {
        const std::size_t n = At(i);
        if (a.ColorRam[n] != b.ColorRam[n] || a.ScreenCodes[n] != b.ScreenCodes[n] ||
            before.locked[n] != after.locked[n])
            step.cells.push_back({i, a.ColorRam[n], b.ColorRam[n], a.ScreenCodes[n],
                                  b.ScreenCodes[n], before.locked[n], after.locked[n]});
        if (a.Charset[n] != b.Charset[n])
            step.chars.push_back({i, a.Charset[n], b.Charset[n]});
    }
    step.before = CountsOf(a);
    step.after = CountsOf(b);
    return step;
}

namespace {

// Puts the step's record of one side (before or after) into the logo.
void PutSide(EditableLogo& logo, const EditStep& step, bool after) {
    // The step holds values rather than differences, so it fits only the state it was recorded
    // from: several steps have to be undone newest first and redone oldest first.
    for (const EditStep::Cell& c : step.cells) {
        logo.image.ColorRam[At(c.index)] = after ? c.colorAfter : c.colorBefore;
        logo.image.ScreenCodes[At(c.index)] = after ? c.codeAfter : c.codeBefore;
        logo.locked[At(c.index)] = after ? c.lockedAfter : c.lockedBefore;
    }
    for (const EditStep::Char& c : step.chars)
        logo.image.Charset[At(c.index)] = after ? c.after : c.before;
    SetCounts(logo.image, after ? step.after : step.before);
}

} // namespace

void UndoStep(EditableLogo& logo, const EditStep& step) {
    PutSide(logo, step, false);
}

void RedoStep(EditableLogo& logo, const EditStep& step) {
    PutSide(logo, step, true);
}

EditResult ApplyEdit(EditableLogo& logo, const LogoEdit& edit) {
    EditResult result;
    EditableLogo work = logo;
    result.message = Edit(work, edit);
    if (!result.message.empty())
        return result;
    result.applied = true;
    // Has to be taken while both states exist, before work is moved into logo.
    result.step = StepBetween(logo, work);
    // A cell's look changes with its colour, its code's character or the character itself.
    std::set<int> changedChars;
    for (const EditStep::Char& c : result.step.chars)
        changedChars.insert(c.index);
    for (int i = 0; i < kCellCount; ++i) {
        const std::size_t n = At(i);
        // Compares the characters' bytes, not the codes: a cell that goes from code 7 to code 3
        // with the same eight bytes is not listed, nor is one that was merely locked. The clamp
        // keeps a code out of range from indexing outside the charset.
        const bool own =
            logo.image.ColorRam[n] != work.image.ColorRam[n] ||
            logo.image.Charset[At(std::clamp(logo.image.ScreenCodes[n], 0, kCellCount - 1))] !=
                work.image.Charset[At(std::clamp(work.image.ScreenCodes[n], 0, kCellCount - 1))];
        if (own)
            result.cells.push_back(i);
    }
    logo = std::move(work);
    return result;
}

// Bresenham's line with dy held negative, so one error term serves all directions. From (0, 0) to
// (3, 1) the error starts at 2 and the points are (0, 0), (1, 0), (2, 1), (3, 1). The end is
// tested after a point is stored, so equal ends give one point.
std::vector<std::array<int, 2>> LinePoints(int x0, int y0, int x1, int y1) {
    std::vector<std::array<int, 2>> points;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        points.push_back({x0, y0});
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use the error from before either step; when both pass, the line moves
        // diagonally.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    return points;
}

int PaintColourCode(const C64CharImage& image, int cell, PaintColour colour) {
    if (!ValidCell(cell))
        return -1;
    const bool multi = Multicolour(image, cell);
    switch (colour) {
    case PaintColour::Background:
        return image.BackgroundColor & 15;
    case PaintColour::Multicolor1:
        return multi ? image.Multicolor1 & 15 : -1;
    case PaintColour::Multicolor2:
        return multi ? image.Multicolor2 & 15 : -1;
    case PaintColour::Own:
        // The mask removes the mode bit: colour RAM 13 in a multicolour cell shows colour 5.
        return image.ColorRam[At(cell)] & 7;
    }
    return -1;
}

PaintColour PaintColourAt(const C64CharImage& image, int x, int y) {
    const int cell = CellAtPixel(x, y);
    // A point outside the picture or a cell with an invalid code reads as background rather than
    // failing.
    if (cell < 0 || !ValidCode(image, image.ScreenCodes[At(cell)]))
        return PaintColour::Background;
    const unsigned bits = image.Charset[At(image.ScreenCodes[At(cell)])][At(y % 8)];
    // The inverse of BitsFor: x = 10 is column 2, so the pair is at shift 4, and its value is the
    // enum value.
    if (Multicolour(image, cell))
        return static_cast<PaintColour>((bits >> (6 - 2 * ((x % 8) / 2))) & 3u);
    return (bits & (0x80u >> (x % 8))) ? PaintColour::Own : PaintColour::Background;
}

std::vector<LockedCell> LockedCells(const EditableLogo& logo) {
    std::vector<LockedCell> locks;
    for (int i = 0; i < kCellCount; ++i) {
        if (!logo.locked[At(i)])
            continue;
        const int code = logo.image.ScreenCodes[At(i)];
        LockedCell lock{i, logo.image.ColorRam[At(i)], {}};
        // A cell with an invalid code keeps the eight zero bytes it was given above.
        if (ValidCode(logo.image, code))
            lock.character = logo.image.Charset[At(code)];
        locks.push_back(lock);
    }
    return locks;
}

// Counts by bytes alone, so a hires and a multicolour cell with the same eight bytes share one
// character.
int LockedCharCount(const std::vector<LockedCell>& locks) {
    std::set<std::uint64_t> words;
    for (const LockedCell& lock : locks)
        words.insert(Word(lock.character));
    return static_cast<int>(words.size());
}

C64CharImage ComposeWithLocks(const C64CharImage& around, const std::vector<LockedCell>& locks) {
    C64CharImage image;
    image.SetRegisters(around.BackgroundColor, around.Multicolor1, around.Multicolor2);
    image.SetMaxChars(around.MaxChars);
    // Marks the cells already added from the locks, so that the second loop does not put the
    // surrounding logo's version over them.
    std::array<bool, kCellCount> locked{};
    for (const LockedCell& lock : locks) {
        if (!ValidCell(lock.cell))
            continue;
        locked[At(lock.cell)] = true;
        image.AddCell(lock.colorRam, lock.character.data(), lock.cell);
    }
    static constexpr std::array<std::uint8_t, 8> kEmpty{};
    for (int i = 0; i < kCellCount; ++i) {
        if (locked[At(i)])
            continue;
        const int code = around.ScreenCodes[At(i)];
        // An invalid code in the surrounding logo becomes an empty character instead of a read
        // outside its set.
        const auto& character = ValidCode(around, code) ? around.Charset[At(code)] : kEmpty;
        image.AddCell(around.ColorRam[At(i)], character.data(), i);
    }
    image.Fits();
    return image;
}

std::vector<int> LockedCellsLookChanged(const std::vector<LockedCell>& locks,
                                        const C64CharImage& before, const C64CharImage& after) {
    const bool background = (before.BackgroundColor & 15) != (after.BackgroundColor & 15);
    const bool first = (before.Multicolor1 & 15) != (after.Multicolor1 & 15);
    const bool second = (before.Multicolor2 & 15) != (after.Multicolor2 & 15);
    std::vector<int> cells;
    for (const LockedCell& lock : locks) {
        bool shows = false;
        for (const std::uint8_t row : lock.character) {
            if ((lock.colorRam & 15) < 8) {
                // A hires row shows the background wherever a bit is 0, which is any row but 0xFF;
                // the multicolour registers do not matter here.
                shows = shows || (background && row != 0xFF);
                continue;
            }
            for (int shift = 0; shift < 8; shift += 2) {
                const unsigned pair = (row >> shift) & 3u;
                // Pair 3 is missing on purpose: it shows the cell's own colour, which is locked
                // with it. A row of 0x1B holds all four pairs, so a change in any of the three
                // shared colours marks the cell.
                shows = shows || (pair == 0 && background) || (pair == 1 && first) ||
                        (pair == 2 && second);
            }
        }
        if (shows)
            cells.push_back(lock.cell);
    }
    // The locks may come in any order; the result is ascending.
    std::sort(cells.begin(), cells.end());
    return cells;
}

} // namespace mosaikon
