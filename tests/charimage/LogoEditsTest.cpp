// Edits by hand: a paint reaches only its cell (or, shared, exactly the cells of the
// character), a refused edit changes nothing and says why, every edit is undone to the
// byte-identical logo, a merge removes the character, a line of paint has no gaps, and the
// locked cells come out of ComposeWithLocks as they went in.
#include "TestSupport.h"

#include "charimage/CellInfo.h"
#include "charimage/LogoEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace mosaikon {
namespace {

using testing::Char;

// Columns 0-19 hires in colour 5, columns 20-39 multicolour in colour 6 (RAM 14). Cells
// take character (cell % 3) of three shared ones, except cell 999, which has one of its own.
EditableLogo SmallLogo() {
    // Character 0 is blank, so a set bit shows at once. Character 1 alternates its bits:
    // multicolour reads 0xAA as four pairs 10 and 0x55 as four pairs 01. The lower rows of
    // character 2 hold all four pairs, as 0xE4 is 11 10 01 00 and 0x1B the reverse.
    const Char shared[3] = {Char{}, Char{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                            Char{0xF0, 0xF0, 0x0F, 0x0F, 0xE4, 0xE4, 0x1B, 0x1B}};
    // By 999 % 3 the last cell would show character 0; these bytes make it the one user of code 3
    // instead. The tests count on the four characters this gives, codes 0 to 3.
    const Char own{1, 2, 3, 4, 5, 6, 7, 8};
    EditableLogo logo;
    logo.image.SetRegisters(0, 2, 7);
    for (int cell = 0; cell < kCellCount; ++cell) {
        // Bit 3 of the colour RAM value switches a cell to multicolour and leaves three bits for
        // its colour: 14 is 8 + 6.
        const auto ram = static_cast<std::uint8_t>(cell % kScreenColumns < 20 ? 5 : 14);
        logo.image.AddCell(ram, (cell == 999 ? own : shared[cell % 3]).data(), cell);
    }
    // Twelve places stay free beside the four characters. Tests that need a full set, or a new
    // character for many cells, set their own limit on the copy they edit.
    logo.image.SetMaxChars(16);
    logo.image.Fits();
    return logo;
}

// The cells whose 8 x 8 pixels differ between the two logos' pictures.
std::set<int> CellsLookingDifferent(const C64CharImage& a, const C64CharImage& b) {
    // Both logos are drawn and compared pixel by pixel, so what counts is the look: a cell given
    // another code for the same bytes is not reported. The set folds up to 64 differing pixels of
    // a cell into one entry.
    Picture pa, pb;
    DrawCharImage(a, pa, testing::PlainPalette());
    DrawCharImage(b, pb, testing::PlainPalette());
    std::set<int> cells;
    for (int y = 0; y < Picture::kHeight; ++y)
        for (int x = 0; x < Picture::kWidth; ++x)
            if (pa.ScanLine(y)[x] != pb.ScanLine(y)[x])
                cells.insert(CellAtPixel(x, y));
    return cells;
}

// Compares the raw arrays, counters, fit flag and locks, not only the look, so an undo that leaves
// a renumbered charset or a stale count fails here. The program images are built from copies,
// which leaves both logos as they were given.
void ExpectSameLogo(const EditableLogo& a, const EditableLogo& b) {
    EXPECT_EQ(a.image.ColorRam, b.image.ColorRam);
    EXPECT_EQ(a.image.Charset, b.image.Charset);
    EXPECT_EQ(a.image.ScreenCodes, b.image.ScreenCodes);
    EXPECT_EQ(a.image.CharCount, b.image.CharCount);
    EXPECT_EQ(a.image.HiresCount, b.image.HiresCount);
    EXPECT_EQ(a.image.MultiCount, b.image.MultiCount);
    EXPECT_EQ(a.image.FitsFlag, b.image.FitsFlag);
    EXPECT_EQ(a.locked, b.locked);
    C64CharImage ia = a.image, ib = b.image;
    EXPECT_EQ(ia.BuildPrgImage(), ib.BuildPrgImage());
}

// A single point is a line whose two ends coincide. Tests that want a longer line take this edit
// and move x2 and y2.
LogoEdit Paint(int x, int y, PaintColour colour, bool shared = false) {
    LogoEdit edit;
    edit.kind = EditKind::PaintLine;
    edit.x = edit.x2 = x;
    edit.y = edit.y2 = y;
    edit.colour = colour;
    edit.shared = shared;
    return edit;
}

int LockedCount(const EditableLogo& logo) {
    return static_cast<int>(std::count(logo.locked.begin(), logo.locked.end(), true));
}

// Each case paints one point on a fresh logo and compares it with a copy taken before: the look,
// the number of characters, the lock and the count of changed pixels must all agree on that one
// cell.
TEST(LogoEdits, APaintChangesOnlyItsCellGivingItACharacterOfItsOwn) {
    struct Case {
        const char* name;
        int x, y;
        PaintColour colour;
        int newChars; // 1: the cell's character was shared, 0: it was the cell's own
        int pixels;   // picture pixels that change: 1 hires, 2 multicolour
    };
    // The points are chosen so that the colour there really changes. In the second, x = 8 is the
    // leftmost bit of 0xAA in cell 1, which is set. In the last, x = 314, y = 199 is cell 999,
    // whose bottom row 8 is 00 00 10 00; the second pair goes from background to the cell's own
    // colour.
    const Case cases[] = {
        {"hires cell, own colour on the blank character", 3, 3, PaintColour::Own, 1, 1},
        {"hires cell, background over a set bit", 8 * 1 + 0, 0, PaintColour::Background, 1, 1},
        {"multicolour cell, multicolour 2", 8 * 21 + 5, 6, PaintColour::Multicolor2, 1, 2},
        {"multicolour cell, background", 8 * 22 + 0, 0, PaintColour::Background, 1, 2},
        {"the cell with a character of its own", 8 * 39 + 2, 8 * 24 + 7, PaintColour::Own, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableLogo logo = SmallLogo();
        const EditableLogo before = logo;
        const int cell = CellAtPixel(c.x, c.y);
        // If the point already had the colour, the checks for a changed cell and changed pixels
        // below could not hold, so the case itself is checked first.
        ASSERT_NE(PaintColourAt(logo.image, c.x, c.y), c.colour);
        const EditResult result = ApplyEdit(logo, Paint(c.x, c.y, c.colour));
        ASSERT_TRUE(result.applied) << result.message;
        EXPECT_EQ(result.cells, std::vector<int>{cell});
        EXPECT_EQ(CellsLookingDifferent(before.image, logo.image), std::set<int>{cell});
        EXPECT_EQ(PaintColourAt(logo.image, c.x, c.y), c.colour);
        EXPECT_EQ(logo.image.CharCount, before.image.CharCount + c.newChars);
        // A painted cell ends as the only user of its character, whether it was given a copy or
        // had its own from the start.
        EXPECT_EQ(DescribeCell(logo.image, cell).sharingCells, 1);
        EXPECT_TRUE(logo.locked[static_cast<std::size_t>(cell)]);
        EXPECT_EQ(LockedCount(logo), 1);
        // Exactly the pixel (a double-wide one in multicolour) changed.
        Picture pa, pb;
        DrawCharImage(before.image, pa, testing::PlainPalette());
        DrawCharImage(logo.image, pb, testing::PlainPalette());
        int changed = 0;
        for (std::size_t i = 0; i < pa.pixels.size(); ++i)
            changed += pa.pixels[i] != pb.pixels[i];
        EXPECT_EQ(changed, c.pixels);
    }
}

// A shared paint rewrites the character in place. Screen codes and the number of characters must
// therefore stay the same, while every user of the code changes its look and becomes locked.
TEST(LogoEdits, ASharedPaintChangesExactlyTheCellsOfTheCharacter) {
    const struct {
        // Both points set a bit that was clear: 0xAA becomes 0xEA in character 1, and 0x0F becomes
        // 0x1F in character 2. This shows in hires and multicolour cells alike, so all users can
        // be expected to look different.
        int x, y;
        PaintColour colour;
    } cases[] = {{8 * 1 + 1, 0, PaintColour::Own},           // character 1 from a hires cell
                 {8 * 20 + 2, 2, PaintColour::Multicolor1}}; // character 2 from a multicolour one
    for (const auto& c : cases) {
        EditableLogo logo = SmallLogo();
        const EditableLogo before = logo;
        const int cell = CellAtPixel(c.x, c.y);
        const int code = logo.image.ScreenCodes[static_cast<std::size_t>(cell)];
        // The users are listed before the edit, so the expected cells do not depend on what the
        // edit does to the codes.
        const std::vector<int> users = CellsWithChar(logo.image, code);
        const EditResult result = ApplyEdit(logo, Paint(c.x, c.y, c.colour, true));
        ASSERT_TRUE(result.applied) << result.message;
        EXPECT_EQ(result.cells, users);
        const std::set<int> expected(users.begin(), users.end());
        EXPECT_EQ(CellsLookingDifferent(before.image, logo.image), expected);
        EXPECT_EQ(logo.image.CharCount, before.image.CharCount);
        EXPECT_EQ(logo.image.ScreenCodes, before.image.ScreenCodes);
        EXPECT_EQ(LockedCount(logo), static_cast<int>(users.size()));
        for (const int user : users)
            EXPECT_TRUE(logo.locked[static_cast<std::size_t>(user)]);
    }
}

TEST(LogoEdits, ARefusedEditChangesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        LogoEdit edit;
        int maxChars;
        const char* says;
    };
    // Only 0 to 7 fit a cell's own colour, since the next bit of colour RAM is the multicolour
    // switch; 8 is the first value refused.
    const LogoEdit badColour{.kind = EditKind::CellColour, .cell = 5, .value = 8};
    const LogoEdit selfMerge{.kind = EditKind::MergeChars, .code = 1, .target = 1};
    // The small logo's codes end at 3, so 4 is the first one outside.
    const LogoEdit farCode{.kind = EditKind::PointCell, .cell = 3, .code = 4};
    // A line whose second cell would need a new character when only one place is left.
    LogoEdit line = Paint(0, 0, PaintColour::Own);
    line.x2 = 15;
    // With a limit of 4 the set is full from the start, and cell 0 shares its character, so it
    // cannot get a fifth. With a limit of 5 the line from x = 0 to 15 gives cell 0 that fifth
    // character and then fails at cell 1. The first cell's paint must be taken back too.
    const Case cases[] = {
        {"budget full", Paint(3, 3, PaintColour::Own), 4, "The charset is full (4 of 4"},
        {"the line's second cell finds the budget full", line, 5, "The charset is full (5 of 5"},
        {"a multicolour colour in a hires cell", Paint(3, 3, PaintColour::Multicolor1), 16,
         "only the background and its own colour"},
        {"a colour beyond 7", badColour, 16, "No such cell or colour"},
        {"a merge with itself", selfMerge, 16, "Two different characters"},
        {"a code outside the set", farCode, 16, "No such cell or character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableLogo logo = SmallLogo();
        // The limit is set before the copy is taken, so the comparison at the end sees only what
        // the edit did.
        logo.image.SetMaxChars(c.maxChars);
        const EditableLogo before = logo;
        const EditResult result = ApplyEdit(logo, c.edit);
        EXPECT_FALSE(result.applied);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        EXPECT_TRUE(result.cells.empty());
        ExpectSameLogo(logo, before);
    }
    // The same paint with the shared flag needs no new character and goes through.
    EditableLogo full = SmallLogo();
    full.image.SetMaxChars(4);
    EXPECT_TRUE(ApplyEdit(full, Paint(3, 3, PaintColour::Own, true)).applied);
    EXPECT_EQ(full.image.CharCount, 4);
}

// Each edit runs on a fresh logo with copies taken before and after it. Undo must give back the
// first copy and redo the second, locks and counters included.
TEST(LogoEdits, EveryEditIsUndoneToTheByteIdenticalLogoAndRedoneAgain) {
    std::vector<std::pair<const char*, LogoEdit>> edits;
    LogoEdit line = Paint(3, 2, PaintColour::Own);
    line.x2 = 200;
    line.y2 = 150;
    edits.emplace_back("a line of paint", line);
    edits.emplace_back("a shared paint", Paint(8 * 25 + 1, 9, PaintColour::Multicolor2, true));
    // Cell 42 is in column 2, so it starts as hires with colour RAM 5.
    edits.emplace_back(
        "a hires cell made multicolour",
        LogoEdit{.kind = EditKind::CellColour, .cell = 42, .value = 3, .multicolor = true});
    edits.emplace_back("a cell pointed elsewhere, its own character dropped",
                       LogoEdit{.kind = EditKind::PointCell, .cell = 999, .code = 1});
    edits.emplace_back("a character's pixel", LogoEdit{.kind = EditKind::CharPixel,
                                                       .x = 3,
                                                       .y = 7,
                                                       .value = 2,
                                                       .multicolor = true,
                                                       .code = 2});
    // Code 0 is removed while higher codes stay in use, so undo has to bring back screen codes as
    // well as the character.
    edits.emplace_back("a merge", LogoEdit{.kind = EditKind::MergeChars, .code = 0, .target = 2});
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        EditableLogo logo = SmallLogo();
        // One place per cell is enough for any edit, so the long line cannot be refused for want
        // of characters.
        logo.image.SetMaxChars(kCellCount);
        ApplyEdit(logo, Paint(8 * 30, 0, PaintColour::Own)); // an earlier lock, kept through
        const EditableLogo before = logo;
        const EditResult result = ApplyEdit(logo, edit);
        ASSERT_TRUE(result.applied) << result.message;
        ASSERT_FALSE(result.step.Empty());
        C64CharImage a = before.image, b = logo.image;
        // The edit must have changed the program image; otherwise undo would pass without having
        // restored anything.
        EXPECT_NE(a.BuildPrgImage(), b.BuildPrgImage());
        const EditableLogo after = logo;
        UndoStep(logo, result.step);
        ExpectSameLogo(logo, before);
        RedoStep(logo, result.step);
        ExpectSameLogo(logo, after);
    }
}

// The line from x = 0 to 30 crosses cells 0 to 3 and locks these four. One lock is cleared, then
// the rest, and both steps are undone.
TEST(LogoEdits, LocksAreClearedPerCellOrAllAtOnceAndTheClearingIsUndone) {
    EditableLogo logo = SmallLogo();
    LogoEdit line = Paint(0, 0, PaintColour::Own);
    line.x2 = 30;
    ASSERT_TRUE(ApplyEdit(logo, line).applied);
    ASSERT_EQ(LockedCount(logo), 4);
    LogoEdit one{.kind = EditKind::Unlock, .cell = 2};
    const EditableLogo locked = logo;
    const EditResult cleared = ApplyEdit(logo, one);
    EXPECT_FALSE(logo.locked[2]);
    EXPECT_EQ(LockedCount(logo), 3);
    C64CharImage a = logo.image, b = locked.image;
    // Clearing a lock touches only the lock: the painted cell keeps its character and colour.
    EXPECT_EQ(a.BuildPrgImage(), b.BuildPrgImage());
    // A cell of -1 stands for all cells.
    one.cell = -1;
    const EditResult all = ApplyEdit(logo, one);
    EXPECT_EQ(LockedCount(logo), 0);
    // Steps are undone last first, since each one was recorded on the logo the step before it had
    // left.
    UndoStep(logo, all.step);
    UndoStep(logo, cleared.step);
    ExpectSameLogo(logo, locked);
}

// The cells, and copies of both characters, are taken before the merge, because afterwards codes
// may stand for other characters. The checks then compare bytes instead of codes.
TEST(LogoEdits, AMergeByHandRemovesTheCharacterAndRepointsItsCells) {
    EditableLogo logo = SmallLogo();
    const std::vector<int> moved = CellsWithChar(logo.image, 1);
    const Char kept = logo.image.Charset[2];
    const Char removed = logo.image.Charset[1];
    const LogoEdit merge{.kind = EditKind::MergeChars, .code = 1, .target = 2};
    ASSERT_TRUE(ApplyEdit(logo, merge).applied);
    EXPECT_EQ(logo.image.CharCount, 3);
    for (int k = 0; k < logo.image.CharCount; ++k)
        EXPECT_NE(logo.image.Charset[static_cast<std::size_t>(k)], removed);
    for (const int cell : moved) {
        const auto n = static_cast<std::size_t>(cell);
        EXPECT_EQ(logo.image.Charset[static_cast<std::size_t>(logo.image.ScreenCodes[n])], kept);
        EXPECT_TRUE(logo.locked[n]);
    }
    // Only the cells that were repointed are locked, not those that showed the target character
    // already.
    EXPECT_EQ(LockedCount(logo), static_cast<int>(moved.size()));
}

TEST(LogoEdits, ALineOfPaintHasNoGaps) {
    // The lines cover both slopes, drawing from right to left, a nearly upright line, the full
    // width and a single point. The point 40, 40 lies on a set bit of character 1 in cell 205, so
    // it has its colour already, and the edit must still count as applied.
    const std::array<int, 4> lines[] = {{3, 2, 200, 150},
                                        {310, 5, 12, 190},
                                        {160, 0, 161, 199},
                                        {0, 100, 319, 100},
                                        {40, 40, 40, 40}};
    for (const auto& [x0, y0, x1, y1] : lines) {
        SCOPED_TRACE(::testing::PrintToString(std::array<int, 4>{x0, y0, x1, y1}));
        const auto points = LinePoints(x0, y0, x1, y1);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front(), (std::array<int, 2>{x0, y0}));
        EXPECT_EQ(points.back(), (std::array<int, 2>{x1, y1}));
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_LE(std::abs(points[i][0] - points[i - 1][0]), 1);
            EXPECT_LE(std::abs(points[i][1] - points[i - 1][1]), 1);
        }
        // There is one point for each step along the longer side: from 3, 2 to 200, 150 that is
        // max(197, 148) + 1 = 198.
        EXPECT_EQ(points.size(),
                  static_cast<std::size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1));
        EditableLogo logo = SmallLogo();
        // Each crossed cell that shares its character needs one of its own, far more than the
        // usual 16 places allow.
        logo.image.SetMaxChars(kCellCount);
        LogoEdit line = Paint(x0, y0, PaintColour::Own);
        line.x2 = x1;
        line.y2 = y1;
        ASSERT_TRUE(ApplyEdit(logo, line).applied);
        for (const auto& [x, y] : points)
            EXPECT_EQ(PaintColourAt(logo.image, x, y), PaintColour::Own) << x << ", " << y;
    }
}

// Two painted cells, 0 and 430, are locked and laid over a logo of a single other character.
// Locked cells must keep their bytes and colour RAM, while the registers and all other cells come
// from the surrounding logo.
TEST(LogoEdits, ComposingKeepsTheLockedCellsAndTheirCharactersFirst) {
    EditableLogo logo = SmallLogo();
    ApplyEdit(logo, Paint(3, 3, PaintColour::Own));
    ApplyEdit(logo, Paint(8 * 30 + 2, 8 * 10, PaintColour::Multicolor1));
    const std::vector<LockedCell> locks = LockedCells(logo);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(LockedCharCount(locks), 2);
    // Around them: a logo of one character everywhere, other registers.
    C64CharImage around;
    around.SetRegisters(1, 3, 4);
    const Char plain{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    for (int cell = 0; cell < kCellCount; ++cell)
        around.AddCell(9, plain.data(), cell);
    // Two locked characters and the one around them fill this limit exactly, so one character too
    // many would show in the count or the fit flag.
    around.SetMaxChars(3);
    const C64CharImage composed = ComposeWithLocks(around, locks);
    EXPECT_EQ(composed.CharCount, 3);
    EXPECT_TRUE(composed.FitsFlag);
    EXPECT_EQ(composed.BackgroundColor, 1);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto n = static_cast<std::size_t>(cell);
        const auto lock = std::find_if(locks.begin(), locks.end(),
                                       [cell](const LockedCell& l) { return l.cell == cell; });
        // Characters are looked up through the screen code, since composing may give them other
        // codes than they had in either logo.
        const Char& shown = composed.Charset[static_cast<std::size_t>(composed.ScreenCodes[n])];
        EXPECT_EQ(shown, lock == locks.end() ? plain : lock->character) << cell;
        EXPECT_EQ(composed.ColorRam[n], lock == locks.end() ? 9 : lock->colorRam) << cell;
    }
    EXPECT_EQ(composed.Charset[0], locks[0].character);
}

TEST(LogoEdits, AChangeOfTheSharedColoursIsFoundInTheLockedCellsShowingThem) {
    EditableLogo logo = SmallLogo();
    // The locks are set directly and not by painting, so the cells keep the characters of the
    // small logo.
    for (const int cell : {0, 1, 21, 999}) // hires blank, hires pattern, multicolour, own
        logo.locked[static_cast<std::size_t>(cell)] = true;
    const std::vector<LockedCell> locks = LockedCells(logo);
    struct Case {
        std::array<std::uint8_t, 3> registers;
        std::vector<int> changed;
    };
    // Cell 21 has character 0 (all background); cell 999's 1-8 hold pairs 00, 01, 10 only.
    const Case cases[] = {
        {{0, 2, 7}, {}},
        {{1, 2, 7}, {0, 1, 21, 999}},
        {{0, 5, 7}, {999}},
        {{0, 2, 5}, {999}},
    };
    for (const Case& c : cases) {
        // Only the registers differ between the two images. A new background shows in all four
        // cells, as each has background pixels. A new multicolour 1 or 2 shows only in cell 999,
        // whose first rows, 1 and 2, end in the pairs 01 and 10; hires cells 0 and 1 use neither,
        // and cell 21 is blank.
        C64CharImage after = logo.image;
        after.SetRegisters(c.registers[0], c.registers[1], c.registers[2]);
        EXPECT_EQ(LockedCellsLookChanged(locks, logo.image, after), c.changed);
    }
}

} // namespace
} // namespace mosaikon
