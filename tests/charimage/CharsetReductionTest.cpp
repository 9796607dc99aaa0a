/*
 * Checks how alike characters of a C64 character image are merged until the set fits a limit,
 * starting with single steps and ending with the whole loop. SimilarChars decides whether two
 * characters are close enough, MergeChar folds one into another, Reduce makes one pass over the
 * pairs, and ReduceToFit repeats passes until the set fits. Small hand-made sets with known
 * distances and use counts let the expected survivors be worked out on paper; two tests compare
 * with separate reference versions on repeatable pseudo-random data instead. A limit other than
 * 256 has to be set with SetMaxChars before reducing, because it decides when a pass stops.
 */
#include "ReferenceReduce.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace mosaikon {
namespace {

using testing::Char;
using testing::NumberedChar;

// ---- similarity ----------------------------------------------------------------------

Char WithBits(std::initializer_list<std::pair<int, std::uint8_t>> rowBits) {
    // Flips the given bits in a blank character; each pair is a row (0 to 7) and a bit mask. The
    // masks are XORed in, so naming a row twice would cancel shared bits instead of adding them.
    Char c{};
    for (const auto& [row, bits] : rowBits)
        c[static_cast<std::size_t>(row)] ^= bits;
    return c;
}

TEST(SimilarChars, RowsAndBitsBothLimitedByTheTolerance) {
    const Char zero{};
    struct Case {
        const char* what;
        Char other;
        int firstSimilar; // the lowest tolerance at which they are similar
    };
    // In each case the lowest tolerance is the larger of two numbers: how many rows differ, and
    // the most bits that differ within one row. Rows of one and three bits give max(2, 3) = 3, and
    // two rows of two bits give max(2, 2) = 2, although four bits differ in total.
    const Case cases[] = {
        {"equal", zero, 0},
        {"one bit in one row", WithBits({{3, 0x10}}), 1},
        {"two bits in one row", WithBits({{3, 0x11}}), 2},
        {"one bit in each of two rows", WithBits({{0, 0x80}, {7, 0x01}}), 2},
        {"three rows of one bit", WithBits({{0, 1}, {1, 1}, {2, 1}}), 3},
        {"one row of three bits", WithBits({{5, 0x07}}), 3},
        {"rows of one and three bits", WithBits({{1, 0x40}, {2, 0x0E}}), 3},
        {"four rows of one bit (4 = 2 x 2 bits)", WithBits({{0, 1}, {2, 2}, {4, 4}, {6, 8}}), 4},
        {"two rows of two bits", WithBits({{0, 3}, {1, 3}}), 2},
        {"one row of eight bits", WithBits({{4, 0xFF}}), 8},
        {"all bits",
         WithBits({{0, 0xFF},
                   {1, 0xFF},
                   {2, 0xFF},
                   {3, 0xFF},
                   {4, 0xFF},
                   {5, 0xFF},
                   {6, 0xFF},
                   {7, 0xFF}}),
         8},
        {"seven rows of one bit",
         WithBits({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}), 7},
    };
    for (const Case& k : cases) {
        // The range runs past both ends: below 0 not even equal characters are similar, and from 8
        // on every pair is, since a character has only 8 rows of 8 bits.
        for (int t = -2; t <= 10; ++t) {
            const bool expected = t >= k.firstSimilar;
            EXPECT_EQ(SimilarChars(zero, k.other, t), expected) << k.what << " t=" << t;
            // The same pair in the other order: the answer must not depend on which character
            // comes first.
            EXPECT_EQ(SimilarChars(k.other, zero, t), expected) << k.what << " t=" << t;
        }
    }
}

TEST(SimilarChars, AgreesWithTheRowByRowCountOnManyPairs) {
    // Pairs of every distance class: a random character and a copy with a few flipped bits.
    std::uint32_t seed = 7;
    // A linear congruential generator wrapping at 32 bits. The fixed seed makes a failure
    // repeatable, and the shift drops the low bits, which repeat after short periods in such a
    // generator.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int n = 0; n < 20000; ++n) {
        Char a;
        for (auto& b : a)
            b = static_cast<std::uint8_t>(next());
        Char b = a;
        // 0 to 19 flips. Two flips can hit the same bit and cancel, so this is an upper bound on
        // the distance, not the distance itself.
        const unsigned flips = next() % 20;
        for (unsigned f = 0; f < flips; ++f)
            b[next() % 8] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        for (int t = -1; t <= 9; ++t)
            ASSERT_EQ(SimilarChars(a, b, t), testing::ReferenceSimilar(a, b, t)) << n << " " << t;
    }
}

// ---- merging ---------------------------------------------------------------------------

// An image of the characters in this order; character k is used by uses[k] cells in a row,
// the last one by all remaining cells.
C64CharImage ImageWithUses(const std::vector<Char>& chars, const std::vector<int>& uses) {
    C64CharImage image;
    int cell = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        // The last entry of uses is never read, so callers put a placeholder there. With uses {5,
        // 0} the second character gets 1000 - 5 = 995 cells, and the image is always filled
        // completely.
        const int n = k + 1 == chars.size() ? kCellCount - cell : uses[k];
        for (int i = 0; i < n; ++i, ++cell)
            image.AddCell(static_cast<std::uint8_t>(cell % 16), chars[k].data(), cell);
    }
    return image;
}

TEST(MergeChar, CellsOfTheRemovedCharacterTakeTheKeptOneAndCodesAboveDropByOne) {
    std::vector<Char> chars;
    for (int k = 0; k < 5; ++k)
        chars.push_back(NumberedChar(k * 3));
    struct Case {
        int removed;
        int kept;
        std::vector<int> codeOfChar; // the new code of the cells of each old character
        std::vector<int> order;      // old indices of the remaining characters
    };
    // Removing 1 in favour of 3: old 2, 3 and 4 move down to 1, 2 and 3, and the cells of 1 must
    // take 2, the place of the kept character after the move, not its old index 3. When the kept
    // index lies below the removed one, as in 3 into 1, it stays as it is.
    const Case cases[] = {
        {1, 3, {0, 2, 1, 2, 3}, {0, 2, 3, 4}},
        {3, 1, {0, 1, 2, 1, 3}, {0, 1, 2, 4}},
        {0, 4, {3, 0, 1, 2, 3}, {1, 2, 3, 4}},
        {4, 0, {0, 1, 2, 3, 0}, {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        // The characters get 10, 20, 30, 40 and 900 cells, so every old code occurs and each entry
        // of codeOfChar is tested.
        C64CharImage image = ImageWithUses(chars, {10, 20, 30, 40, 0});
        const auto colorRam = image.ColorRam;
        const auto before = image.ScreenCodes;
        image.MergeChar(k.removed, k.kept);
        EXPECT_EQ(image.GetCharCount(), 4);
        for (std::size_t i = 0; i < k.order.size(); ++i)
            EXPECT_EQ(image.Charset[i], chars[static_cast<std::size_t>(k.order[i])]);
        // The characters are distinct and were added in order, so an old screen code is also the
        // index into chars and codeOfChar.
        for (std::size_t cell = 0; cell < static_cast<std::size_t>(kCellCount); ++cell)
            ASSERT_EQ(image.ScreenCodes[cell], k.codeOfChar[static_cast<std::size_t>(before[cell])])
                << k.removed << "->" << k.kept << " cell " << cell;
        EXPECT_EQ(image.ColorRam, colorRam);
    }
}

TEST(MergeChar, InvalidIndicesChangeNothing) {
    C64CharImage image = ImageWithUses({NumberedChar(1), NumberedChar(2)}, {5, 0});
    const auto codes = image.ScreenCodes;
    // With two characters the valid indices are 0 and 1. An equal pair must be refused as well, as
    // merging a character into itself would delete it while its cells still need it.
    for (const auto& [f, g] : {std::pair{0, 0}, {-1, 0}, {0, 2}, {2, 0}, {1, -1}}) {
        image.MergeChar(f, g);
        EXPECT_EQ(image.GetCharCount(), 2);
        EXPECT_EQ(image.ScreenCodes, codes);
    }
}

TEST(CountUses, CountsTheCellsOfACharacter) {
    C64CharImage image =
        ImageWithUses({NumberedChar(1), NumberedChar(2), NumberedChar(3)}, {7, 493, 0});
    EXPECT_EQ(image.CountUses(0), 7);
    EXPECT_EQ(image.CountUses(1), 493);
    EXPECT_EQ(image.CountUses(2), 500);
    // An index past the last character counts as unused.
    EXPECT_EQ(image.CountUses(3), 0);
}

// ---- one pass --------------------------------------------------------------------------

TEST(Reduce, TheCharacterWithMoreCellsSurvivesAndOnATieTheLowerPositionGoes) {
    // a and b differ in one bit, so they merge at tolerance 1; far differs from both in three rows
    // and has to survive every case.
    const Char a = WithBits({{0, 0x01}});
    const Char b = WithBits({{0, 0x03}});
    const Char far = WithBits({{0, 0xF0}, {1, 0xF0}, {2, 0xF0}});
    struct Case {
        std::vector<int> uses;
        Char survivor;
    };
    const Case cases[] = {
        {{300, 200, 0}, a}, {{200, 300, 0}, b}, {{250, 250, 0}, b}, // equal: position 0 is removed
    };
    for (const Case& k : cases) {
        C64CharImage image = ImageWithUses({a, b, far}, k.uses);
        image.SetMaxChars(0); // never fits: a whole pass
        EXPECT_EQ(image.Reduce(1), 2);
        EXPECT_EQ(image.Charset[0], k.survivor);
        EXPECT_EQ(image.Charset[1], far);
        // The survivor holds the cells of both: 300 + 200, 200 + 300 or 250 + 250.
        EXPECT_EQ(image.CountUses(0), 500);
        EXPECT_EQ(image.CountUses(1), 500);
    }
}

TEST(Reduce, PositionsAreNotAdjustedAfterAMerge) {
    const Char a{};
    const Char b = WithBits({{0, 0x01}});            // one bit from a
    const Char c = WithBits({{0, 0x01}, {1, 0x01}}); // one bit from b, two from a
    const Char d = WithBits({{4, 0xFF}, {5, 0xFF}});
    const Char e = WithBits({{0, 0x02}}); // one bit from a, two from b

    // Removing j: the character moving into j is not compared with i in this pass.
    {
        C64CharImage image = ImageWithUses({a, b, e, d}, {20, 10, 10, 0});
        image.SetMaxChars(0);
        // At positions 0 and 1, b (10 cells) loses to a (20 cells), and e slides into position 1.
        // The pass goes on with position 2, so e stays although it is one bit from a; comparing it
        // again would leave only 2 characters.
        EXPECT_EQ(image.Reduce(1), 3);
        EXPECT_EQ(image.Charset[0], a);
        EXPECT_EQ(image.Charset[1], e);
        EXPECT_EQ(image.Charset[2], d);
    }
    // Removing i: the character moving into i is compared only with positions from j + 1.
    {
        C64CharImage image = ImageWithUses({a, b, c, d}, {10, 20, 10, 0});
        image.SetMaxChars(0);
        // Here a (10 cells) loses to b (20 cells), so b lands in position 0 and c in position 1.
        // Position 0 is next compared with position 2, which is d, and so b and c both remain
        // although they are one bit apart.
        EXPECT_EQ(image.Reduce(1), 3);
        EXPECT_EQ(image.Charset[0], b);
        EXPECT_EQ(image.Charset[1], c);
        EXPECT_EQ(image.Charset[2], d);
    }
}

TEST(Reduce, APassStopsTheMomentTheSetFits) {
    // 257 characters, each one bit from its neighbour: a pass to 256 merges once.
    C64CharImage image;
    // 1000 = 3 x 257 + 229, so characters 0 to 228 have four cells each and the rest have three.
    // That makes 0 and 1 tie.
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(1, NumberedChar(k % 257).data(), k);
    ASSERT_EQ(image.GetCharCount(), 257);
    image.SetMaxChars(256);
    EXPECT_FALSE(image.Fits());
    EXPECT_EQ(image.Reduce(1), 256);
    // Characters 0 and 1 had equal use: 0 went, its cells took 1, now at position 0.
    EXPECT_EQ(image.Charset[0], NumberedChar(1));
    EXPECT_EQ(image.Charset[1], NumberedChar(2));
    EXPECT_EQ(image.ScreenCodes[0], 0);
    EXPECT_EQ(image.ScreenCodes[1], 0);
    EXPECT_EQ(image.ScreenCodes[2], 1);
    EXPECT_EQ(image.ScreenCodes[256], 255);
    // Cell 257 shows character 0 again (257 % 257), so it follows the merge to code 0 just as cell
    // 0 does.
    EXPECT_EQ(image.ScreenCodes[257], 0);
    EXPECT_TRUE(image.Fits());
}

TEST(Reduce, OnASetThatFitsOnlyTheFirstPairIsTried) {
    const Char x = WithBits({{0, 0x0F}});
    C64CharImage image = ImageWithUses({NumberedChar(1), NumberedChar(2), x}, {1, 1, 0});
    // Tolerance 8 covers any pair, so a pass that did not stop would merge x as well and leave one
    // character. The first two tie with one cell each, hence the lower one goes.
    EXPECT_EQ(image.Reduce(8), 2); // the limit is 256: one pair, then the test
    EXPECT_EQ(image.Charset[0], NumberedChar(2));
    EXPECT_EQ(image.Charset[1], x);

    C64CharImage single = ImageWithUses({x}, {0});
    // One character has no partner, so nothing can be merged.
    EXPECT_EQ(single.Reduce(8), 1);
}

// ---- the Reduce button's loop --------------------------------------------------------------

TEST(ReduceToFit, ASecondPassAtTheSameToleranceWhenTheSetIsStillAboveTheTrackBar) {
    // After the first pass at tolerance 1, R and S (one bit apart) remain; a second pass
    // at 1 merges them. Going on to tolerance 2 instead would first merge P and S.
    const Char r{};
    const Char q = WithBits({{0, 0x01}});
    const Char s = WithBits({{1, 0x01}});
    const Char p = WithBits({{1, 0x01}, {2, 0x01}, {3, 0x01}});
    const Char e = WithBits({{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}});
    struct Case {
        int trackBar;
        std::vector<Char> expected;
    };
    // The first pass merges q into r and leaves p, r, s, e: 4 characters for a limit of 3. With
    // the track bar at 3, 4 is still above it, so tolerance 1 runs again and s goes into r. At
    // 1000 the loop moves on to tolerance 2, where p and s (two rows apart) tie at one cell each
    // and p, the lower position, goes.
    for (const Case& k : {Case{3, {p, r, e}}, Case{1000, {r, s, e}}}) {
        C64CharImage image = ImageWithUses({p, r, q, s, e}, {1, 3, 1, 1, 0});
        image.SetMaxChars(3);
        EXPECT_EQ(ReduceToFit(image, k.trackBar), 3);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(image.Charset[i], k.expected[i]) << k.trackBar << ":" << i;
    }
}

TEST(ReduceToFit, EndsForEveryLimitAndLeavesAFittingSetAlone) {
    C64CharImage full;
    for (int k = 0; k < kCellCount; ++k)
        full.AddCell(static_cast<std::uint8_t>(k % 16), NumberedChar(k).data(), k);
    // The limits 0 and below can never be reached; they show that the loop still ends, with one
    // character left.
    for (const int limit : {1000, 999, 256, 128, 8, 1, 0, -5}) {
        C64CharImage image = full;
        image.SetMaxChars(limit);
        const int n = ReduceToFit(image, limit);
        EXPECT_EQ(n, image.GetCharCount());
        EXPECT_EQ(n, std::clamp(limit, 1, 1000)) << limit;
        EXPECT_EQ(image.ColorRam, full.ColorRam);
        // A code at or above n would point to a character that no longer exists.
        for (const std::int32_t code : image.ScreenCodes)
            ASSERT_TRUE(code >= 0 && code < n) << limit;
    }
    C64CharImage empty;
    empty.SetMaxChars(-1);
    // An empty set stays above a limit of -1, yet there is nothing to merge and the loop has to
    // return.
    EXPECT_EQ(ReduceToFit(empty, -1), 0);
}

TEST(ReduceToFit, MatchesTheLiteralPassesOnASyntheticSet) {
    // 1000 characters with many near neighbours and uneven use counts.
    std::uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<Char> bases(40);
    for (auto& base : bases)
        for (auto& b : base)
            b = static_cast<std::uint8_t>(next());
    C64CharImage image;
    for (int k = 0; k < kCellCount; ++k) {
        // Cells cluster around 40 base characters with up to 11 flips each. With no flips a cell
        // shows the base itself, and cells with equal bytes share one character, so use counts
        // vary.
        Char c = bases[next() % bases.size()];
        for (unsigned f = next() % 12; f > 0; --f)
            c[next() % 8] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        image.AddCell(1, c.data(), k);
    }
    for (const int limit : {200, 128}) {
        C64CharImage fast = image;
        fast.SetMaxChars(limit);
        // The reference has to be made from the image before ReduceToFit changes it, so that both
        // start from the same set.
        testing::ReferenceImage slow(fast);
        ReduceToFit(fast, limit);
        testing::ReferenceReduceToFit(slow, limit);
        ASSERT_EQ(fast.GetCharCount(), slow.Count()) << limit;
        // Order and screen codes are compared as well as the count: a different merge order can
        // reach the same number of characters with another picture.
        for (std::size_t i = 0; i < slow.chars.size(); ++i)
            ASSERT_EQ(fast.Charset[i], slow.chars[i]) << limit;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i)
            ASSERT_EQ(fast.ScreenCodes[i], slow.codes[i]) << limit;
    }
}

} // namespace
} // namespace mosaikon
