/*
 * Checks the conversion of a picture into C64 characters from the bottom up: counting a cell's
 * colours, the three quantisers, single cells and then the whole screen. Most tests run a table of
 * cases through one loop, with the expected values worked out by hand. The cell cases go through
 * both ConvertCell and Convert, so the two must agree. Whole pictures are checked by drawing back
 * what the screen can show exactly, by the numbering of shared characters and by what a refused
 * call leaves untouched.
 */
#include "TestSupport.h"

#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace mosaikon {
namespace {

using testing::CellFromPattern;
using testing::Char;
using testing::FilledPicture;
using testing::PlainPalette;
using testing::PutCell;

Cell UniformCell(TColor c) {
    Cell cell;
    for (auto& line : cell)
        line.fill(c);
    return cell;
}

// ---- CountColors ---------------------------------------------------------------------

TEST(CountColors, EachPixelCountsForTheHighestEqualEntryOnly) {
    const TColor a = MakeColor(1, 2, 3);
    const TColor b = MakeColor(4, 5, 6);
    const TColor c = MakeColor(7, 8, 9);
    Cell cell = UniformCell(a);          // 64 - 8 - 1 pixels of a
    cell[1].fill(b);                     // 8 pixels of b
    cell[2][0] = c;                      // 1 pixel in no list
    const TColor list[4] = {a, b, a, c}; // a twice
    // Starting from -5 shows that the counters are set afresh and not added to.
    int counters[4] = {-5, -5, -5, -5};

    struct Case {
        int n;
        std::vector<int> counts;
        int used;
    };
    // The result is the number of entries with a count above zero. With two entries the list is a,
    // b, so a's 55 pixels move from index 2 to index 0.
    const Case cases[] = {
        {4, {0, 8, 55, 1}, 3}, // a counts at index 2, never at 0
        {3, {0, 8, 55}, 2},    // c is not in the first three entries
        {2, {55, 8}, 2},
        {1, {55}, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CountColors(cell, counters, k.n, list), k.used) << k.n;
        for (int i = 0; i < k.n; ++i)
            EXPECT_EQ(counters[i], k.counts[static_cast<std::size_t>(i)]) << k.n << ":" << i;
    }
}

TEST(CountColors, TheFourthByteTakesPartInTheComparison) {
    const TColor a = MakeColor(10, 20, 30);
    // The cell differs from the list entry in bits 24-31 alone, and no pixel may match.
    Cell cell = UniformCell(a | 0x01000000u);
    int counters[1];
    EXPECT_EQ(CountColors(cell, counters, 1, &a), 0);
    EXPECT_EQ(counters[0], 0);
}

// ---- the quantisers ------------------------------------------------------------------

TEST(QuantizeHires, NearerColourWinsAndATieGoesToTheFirst) {
    const TColor c0 = MakeColor(0, 0, 0);
    const TColor c1 = MakeColor(10, 0, 0);
    struct Case {
        TColor pixel;
        TColor first;
        TColor second;
        TColor expected;
    };
    // Distances are sums over the channels: (4, 0, 0) is 4 from the first colour and 6 from the
    // second. The swapped tie shows that the argument order decides, not the colour value.
    const Case cases[] = {
        {MakeColor(4, 0, 0), c0, c1, c0},
        {MakeColor(6, 0, 0), c0, c1, c1},
        {MakeColor(5, 0, 0), c0, c1, c0}, // tie
        {MakeColor(5, 0, 0), c1, c0, c1}, // tie, order swapped
        {MakeColor(5, 3, 3), c0, c1, c0}, // 11 against 11: all channels count
        {MakeColor(8, 0, 0) | 0xFF000000u, c0, c1, c1},
    };
    for (const Case& k : cases) {
        Cell source = UniformCell(k.pixel);
        // A filler colour that is in no case, so a pixel left unwritten would show.
        Cell target = UniformCell(0x123456u);
        QuantizeHires(k.first, k.second, source, target);
        EXPECT_EQ(target, UniformCell(k.expected)) << std::hex << k.pixel;
    }
}

TEST(QuantizePairs, DistanceToThePairAverageTruncatedPerChannelTiesToTheHigherIndex) {
    struct Case {
        const char* what;
        TColor left;
        TColor right;
        std::size_t lowIndex;
        TColor lowCandidate;
        std::size_t highIndex;
        TColor highCandidate;
        TColor expected;
    };
    // Every other candidate is white, far from the pairs below.
    const TColor k0 = MakeColor(0, 0, 0);
    const TColor k1 = MakeColor(1, 0, 0);
    // The pair (10, 0, 0) is 5 from (10, 0, 5) and 20 from (0, 10, 0); if signed differences were
    // summed, the second would cancel to 0 and win. In the last case the average is (50, 50, 50),
    // so index 4 is at distance 0 and index 1 at 150, though index 1 equals the left pixel.
    const Case cases[] = {
        // (1 + 0 - 0) / 2 = 0 and (1 + 0 - 2) / 2 = 0: a tie, the higher index wins.
        {"odd sum, darker low", k1, k0, 2, k0, 5, k1, k1},
        {"odd sum, darker high", k1, k0, 2, k1, 5, k0, k0},
        // The channels are summed as absolute values: (10,0,0) is 20 from (0,10,0).
        {"absolute per channel", MakeColor(10, 0, 0), MakeColor(10, 0, 0), 3, MakeColor(10, 0, 5),
         9, MakeColor(0, 10, 0), MakeColor(10, 0, 5)},
        {"nearer low index wins", MakeColor(100, 100, 100), MakeColor(110, 100, 100), 0,
         MakeColor(105, 100, 100), 10, MakeColor(100, 100, 90), MakeColor(105, 100, 100)},
        {"equal distance, MC2 over P0", MakeColor(50, 0, 0), MakeColor(50, 0, 0), 0,
         MakeColor(40, 0, 0), 10, MakeColor(60, 0, 0), MakeColor(60, 0, 0)},
        // The pair differs from its own pixels: the average decides, not the left pixel.
        {"average not left pixel", MakeColor(0, 0, 0), MakeColor(100, 100, 100), 1,
         MakeColor(0, 0, 0), 4, MakeColor(50, 50, 50), MakeColor(50, 50, 50)},
    };
    for (const Case& k : cases) {
        std::array<TColor, 11> candidates;
        candidates.fill(MakeColor(255, 255, 255));
        candidates[k.lowIndex] = k.lowCandidate;
        candidates[k.highIndex] = k.highCandidate;
        Cell cell = UniformCell(0);
        // All 32 pairs of the cell are alike, so one expected colour covers the whole cell.
        for (auto& line : cell)
            for (std::size_t x = 0; x < 8; x += 2) {
                line[x] = k.left;
                line[x + 1] = k.right;
            }
        QuantizePairs(candidates, cell);
        EXPECT_EQ(cell, UniformCell(k.expected)) << k.what;
    }
}

TEST(QuantizePairs, APairAtTheLargestDistanceFromEveryCandidateGetsCandidateZero) {
    // White is 765 from black whatever the fourth byte; only candidate 0 carries one.
    std::array<TColor, 11> candidates;
    candidates.fill(MakeColor(255, 255, 255));
    // By the tie rule alone the highest index would win. The marked fourth byte tells candidate 0
    // from the other whites and shows that a distance of 765 does not displace it.
    candidates[0] = MakeColor(255, 255, 255) | 0x01000000u;
    Cell cell = UniformCell(MakeColor(0, 0, 0));
    QuantizePairs(candidates, cell);
    EXPECT_EQ(cell, UniformCell(candidates[0]));
}

TEST(QuantizeMulti, TheLeftPixelDecidesAndTiesGoToTheHigherEntry) {
    const std::array<TColor, 4> list = {MakeColor(10, 0, 0), MakeColor(0, 10, 0),
                                        MakeColor(0, 0, 10), MakeColor(200, 200, 200)};
    struct Case {
        TColor left;
        TColor right;
        TColor expected;
    };
    // In the first case the right pixel equals entry 2 exactly, yet entry 0 is expected, so the
    // right pixel has no say. (5, 5, 0) is 10 from entries 0 and 1 but 20 from entry 2, hence
    // entry 1.
    const Case cases[] = {
        {MakeColor(9, 0, 0), MakeColor(0, 0, 10), list[0]},
        {MakeColor(0, 0, 9), MakeColor(10, 0, 0), list[2]},
        {MakeColor(5, 5, 0), MakeColor(0, 0, 0), list[1]}, // 10 from entries 0 and 1
        {MakeColor(5, 5, 5), MakeColor(0, 0, 0), list[2]}, // 15 from entries 0, 1, 2
        {MakeColor(150, 150, 150), MakeColor(0, 0, 0), list[3]},
    };
    for (const Case& k : cases) {
        Cell cell = UniformCell(0);
        for (auto& line : cell)
            for (std::size_t x = 0; x < 8; x += 2) {
                line[x] = k.left;
                line[x + 1] = k.right;
            }
        QuantizeMulti(list, cell);
        EXPECT_EQ(cell, UniformCell(k.expected)) << std::hex << k.left;
    }
}

// ---- converting one cell ---------------------------------------------------------------

struct Pixel {
    int x;
    int y;
    TColor color;
};

// One cell with the result it must give. A pattern character is a palette index in hexadecimal, so
// C is colour 12; the pixels in extra are painted over the pattern, in coordinates within the
// cell.
struct CellCase {
    const char* name;
    bool vice; // the VICE palette, else the plain one
    RegisterChoice registers;
    int resolution;
    std::array<const char*, 8> pattern; // palette indices
    std::vector<Pixel> extra;           // pixels outside the palette pattern
    // Below 8 the cell is hires in that colour. From 8 up it is multicolour with own colour value
    // - 8, so 13 means own colour 5.
    int colorRam;
    Char bytes;
    bool offPalette = false; // every pixel (1, 2, 3) instead of the pattern
};

// A cell of eight equal rows.
std::array<const char*, 8> Uniform(const char* row) {
    return {row, row, row, row, row, row, row, row};
}

constexpr Char kZero{};
constexpr Char kFull{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kHires = kResolutionMultiHires;
constexpr int kMulti = kResolutionMultiOnly;

// A hires byte holds one bit per pixel, 1 for the own colour. A multicolour byte holds two bits
// per pixel pair: 00 background, 01 first multicolour, 10 second, 11 own colour. With background 4
// and first multicolour 12, the row CC44CC44 is 01 00 01 00, which is 0x44.
std::vector<CellCase> CellCases() {
    // In the VICE case the registers are 6, 14 and 3 and the own colour is 1, so the value is 9.
    // Row EEEE6666 is 01 01 00 00 = 0x50, 33336666 is 10 10 00 00 = 0xA0, and 66661111 is 00 00 11
    // 11 = 0x0F. In the hires fallback, 11441144 is 0xCC, and row 0 loses its second bit to the
    // bluish pixel and becomes 0x8C; in multi-only mode that pair stays whole and the byte is
    // 0xCC.
    return {
        {"BackgroundOnlyIsAnEmptyHiresCell",
         false,
         {4, 12, 13},
         kHires,
         Uniform("44444444"),
         {},
         0,
         kZero},
        {"BackgroundOnlyMultiOnlyTakesTheBackgroundAsOwnColour",
         false,
         {4, 12, 13},
         kMulti,
         Uniform("44444444"),
         {},
         12,
         kZero},
        {"BackgroundAbove7MultiOnlyGetsValue8",
         false,
         {12, 13, 14},
         kMulti,
         Uniform("CCCCCCCC"),
         {},
         8,
         kZero},
        {"BackgroundAbove7IsAnEmptyHiresCell",
         false,
         {12, 13, 14},
         kHires,
         Uniform("CCCCCCCC"),
         {},
         0,
         kZero},
        {"OneLowColourIsAFullHiresCell",
         false,
         {4, 12, 13},
         kHires,
         Uniform("55555555"),
         {},
         5,
         kFull},
        {"OneLowColourMultiOnlyIsAllOwnColour",
         false,
         {4, 12, 13},
         kMulti,
         Uniform("55555555"),
         {},
         13,
         kFull},
        {"BlackOnlyIsNotMadeHiresDirectly",
         false,
         {4, 12, 13},
         kHires,
         Uniform("00000000"),
         {},
         8,
         kFull},
        {"BackgroundPlusLowColourIsHires",
         false,
         {0, 12, 13},
         kHires,
         {"10101010", "01010101", "10101010", "01010101", "10101010", "01010101", "10101010",
          "01010101"},
         {},
         1,
         {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
        {"BackgroundAbove7PlusLowColourIsHires",
         false,
         {9, 12, 13},
         kHires,
         {"39999999", "93999999", "99399999", "99939999", "99993999", "99999399", "99999939",
          "99999993"},
         {},
         3,
         {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
        // The own colour equals the background: its pixels encode as 00, not 11.
        {"BackgroundPlusHighColourGoesMulticolour",
         false,
         {4, 12, 13},
         kHires,
         Uniform("CC44CC44"),
         {},
         12,
         Char{0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}},
        {"TwoColoursWithoutBackgroundGoMulticolour",
         false,
         {4, 12, 13},
         kHires,
         Uniform("11221122"),
         {},
         9,
         Char{0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}},
        {"SameMulticoloursEncodeAs01",
         false,
         {0, 12, 12},
         kHires,
         Uniform("CCCCCCCC"),
         {},
         8,
         Char{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},
        // Own colour and background only after quantising: hires again, from the pixels as
        // read, so the odd pixel (1, 0) near the background comes back.
        {"HiresFallbackWorksFromTheKeptCell",
         false,
         {4, 2, 3},
         kHires,
         Uniform("11441144"),
         {{0, 1, MakeColor(250, 250, 250)}, {1, 0, MakeColor(60, 60, 210)}},
         1,
         Char{0x8C, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
        {"NoHiresFallbackInMultiOnly",
         false,
         {4, 2, 3},
         kMulti,
         Uniform("11441144"),
         {{0, 1, MakeColor(250, 250, 250)}, {1, 0, MakeColor(60, 60, 210)}},
         9,
         Char{0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
        {"NoPaletteColourIsAnEmptyHiresCell",
         false,
         {4, 12, 13},
         kHires,
         Uniform("44444444"),
         {},
         0,
         kZero,
         true},
        {"NoPaletteColourMultiOnlyGoesTheMulticolourWay",
         false,
         {4, 12, 13},
         kMulti,
         Uniform("44444444"),
         {},
         8,
         kFull,
         true},
        // VICE: cyan and light blue on blue.
        {"ViceMulticolourCell",
         true,
         {6, 14, 3},
         kHires,
         {"EEEE6666", "EEEE6666", "33336666", "33336666", "11111111", "11111111", "11111111",
          "66661111"},
         {},
         9,
         {0x50, 0x50, 0xA0, 0xA0, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
}

// Builds the picture of a case with the cell at the bottom-right corner.
Picture CasePicture(const CellCase& k, const Palette& p) {
    // The surroundings use colour 7, which no pattern contains, so reading a neighbouring cell
    // would change the result.
    Picture work = FilledPicture(p[7]);
    Cell cell = CellFromPattern(p, k.pattern);
    if (k.offPalette)
        cell = UniformCell(MakeColor(1, 2, 3));
    // Painted last, so these pixels replace whatever the pattern put there.
    for (const Pixel& px : k.extra)
        cell[static_cast<std::size_t>(px.y)][static_cast<std::size_t>(px.x)] = px.color;
    // Row 24, column 39 is the last cell, index 24 * 40 + 39 = 999, so an error in the row or
    // column step shows up.
    PutCell(work, 24, 39, cell);
    return work;
}

// The fixture holds no state; it only carries the case as a test parameter.
class CellConversion : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellConversion, GivesTheColourRamValueAndBytes) {
    const CellCase& k = GetParam();
    const Palette p = k.vice ? VicePreset() : PlainPalette();
    const Picture work = CasePicture(k, p);
    // Converted alone first, so a failure here points to the cell and not to the storing of
    // characters.
    const ConvertedCell out = ConvertCell(work, 24, 39, p, k.registers, k.resolution);
    EXPECT_EQ(static_cast<int>(out.colorRamValue), k.colorRam);
    EXPECT_EQ(out.bytes, k.bytes);

    // Convert stores the same cell at index 999.
    C64CharImage image;
    Picture output;
    ASSERT_TRUE(Convert(work, p, k.registers, k.resolution, image, output));
    EXPECT_EQ(static_cast<int>(image.ColorRam[999]), k.colorRam);
    // The character is looked up through the screen code because its number is not fixed: a cell
    // whose bytes equal those of the surroundings can share their character.
    EXPECT_EQ(image.Charset[static_cast<std::size_t>(image.ScreenCodes[999])], k.bytes);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CellConversion, ::testing::ValuesIn(CellCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- the whole Convert -------------------------------------------------------------------

// A picture every cell of which the character mode can show exactly: BG, MC1 and MC2 are
// colours 8-15, each cell either hires in one colour 0-7 or multicolour of double pixels.
Picture RepresentablePicture(const Palette& p, const RegisterChoice& r, bool hiresCells) {
    Picture work = FilledPicture(p[static_cast<std::size_t>(r.background)]);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same picture on
    // every run and platform.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Returns bits 16-30, a number from 0 to 32767; the low bits of such a generator repeat in
        // short cycles.
        return (seed >> 16) & 0x7FFFu;
    };
    for (int row = 0; row < kScreenRows; ++row) {
        for (int col = 0; col < kScreenColumns; ++col) {
            // A hires cell's own colour is 1-7: colour 0 on the background is never made
            // hires directly.
            const bool hires = hiresCells && next() % 2 == 0;
            // The multicolour branch may also draw colour 0, as own colours 0-7 can all be shown
            // there.
            const TColor own = hires ? p[1 + next() % 7] : p[next() % 8];
            Cell cell;
            // With kinds 0 the cell is background only, with 1 the first multicolour joins, and
            // the own colour can appear only with 3. Hires cells draw the number too but do not
            // use it.
            const unsigned kinds = next() % 4; // some cells with fewer colours
            for (std::size_t y = 0; y < 8; ++y) {
                for (std::size_t x = 0; x < 8; x += 2) {
                    if (hires) {
                        // The two pixels of a pair are drawn separately here, which hires can
                        // show; the other branch has to give both the same colour.
                        cell[y][x] = next() % 2 ? own : p[static_cast<std::size_t>(r.background)];
                        cell[y][x + 1] =
                            next() % 2 ? own : p[static_cast<std::size_t>(r.background)];
                    } else {
                        const TColor choice[4] = {p[static_cast<std::size_t>(r.background)],
                                                  p[static_cast<std::size_t>(r.multicolor1)],
                                                  p[static_cast<std::size_t>(r.multicolor2)], own};
                        const TColor c = choice[next() % (kinds + 1)];
                        cell[y][x] = c;
                        cell[y][x + 1] = c;
                    }
                }
            }
            PutCell(work, row, col, cell);
        }
    }
    return work;
}

TEST(Convert, APictureTheScreenCanShowIsRenderedBackUnchanged) {
    const Palette p = VicePreset();
    // All three registers lie in 8-15, so none can equal an own colour from 0-7 and make the
    // encoding ambiguous.
    const RegisterChoice r{11, 12, 15};
    for (const int resolution : {kHires, kMulti}) {
        const Picture work = RepresentablePicture(p, r, resolution == kHires);
        C64CharImage image;
        // The wrong size is deliberate: the comparison with work below holds only if Convert gives
        // the output its proper size.
        Picture output(5, 5, 0);
        ASSERT_TRUE(Convert(work, p, r, resolution, image, output));
        EXPECT_EQ(output, work) << resolution;
        // Each of the 40 x 25 cells must be counted once, as either hires or multicolour.
        EXPECT_EQ(image.GetHiresCount() + image.GetMultiCount(), 1000);
        EXPECT_EQ(image.BackgroundColor, 11);
        EXPECT_EQ(image.Multicolor1, 12);
        EXPECT_EQ(image.Multicolor2, 15);
        if (resolution == kMulti) {
            EXPECT_EQ(image.GetHiresCount(), 0);
        } else {
            // Without this the hires pass could succeed with every cell turned into multicolour.
            EXPECT_GT(image.GetHiresCount(), 0);
        }
    }
}

TEST(Convert, EqualCellsShareOneCharacterNumberedInOrderOfFirstUse) {
    const Palette p = PlainPalette();
    Picture work = FilledPicture(p[4]);
    const Cell a = CellFromPattern(p, Uniform("55445544"));
    const Cell b = CellFromPattern(p, Uniform("44554455"));
    // Cells are numbered row by row: b is met first at index 5, a at 3 * 40 = 120 and b again at
    // 999. The background cell at index 0 takes number 0, so b becomes 1 although a is defined
    // first.
    PutCell(work, 0, 5, b);
    PutCell(work, 3, 0, a);
    PutCell(work, 24, 39, b);
    C64CharImage image;
    Picture output;
    ASSERT_TRUE(Convert(work, p, {4, 12, 13}, kHires, image, output));
    EXPECT_EQ(image.GetCharCount(), 3);
    EXPECT_EQ(image.ScreenCodes[0], 0);   // background
    EXPECT_EQ(image.ScreenCodes[5], 1);   // b
    EXPECT_EQ(image.ScreenCodes[120], 2); // a
    EXPECT_EQ(image.ScreenCodes[999], 1);
    // With background 4, the row 44554455 has bits 00110011, which is 0x33.
    EXPECT_EQ(image.Charset[1], (Char{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}));
    // Colour 5 on the background fits hires, and so do the plain background cells.
    EXPECT_EQ(image.GetHiresCount(), 1000);
}

TEST(Convert, RefusesAWorkPictureOfAnotherSizeOrARegisterOutsideThePalette) {
    const Palette p = PlainPalette();
    C64CharImage image;
    // The image and output start with recognisable contents, so the checks below can tell that a
    // refused call changed neither.
    image.AddCell(3, testing::NumberedChar(9).data(), 0);
    image.SetRegisters(1, 2, 3);
    Picture output(1, 1, 7);
    const Picture good = FilledPicture(p[4]);
    struct Case {
        Picture work;
        RegisterChoice registers;
    };
    // The sizes are one pixel off in width and in height. The bad codes lie above and below the
    // range 0-15, one in each register position.
    const Case cases[] = {
        {Picture(319, 200, 0), {4, 12, 13}},
        {Picture(320, 201, 0), {4, 12, 13}},
        {good, {16, 12, 13}},
        {good, {4, -1, 13}},
        {good, {4, 12, 99}},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(Convert(k.work, p, k.registers, kHires, image, output));
        EXPECT_EQ(image.GetCharCount(), 1);
        EXPECT_EQ(image.BackgroundColor, 1);
        EXPECT_EQ(output.width, 1);
    }
}

TEST(Convert, ReadCellOutsideThePictureReadsZero) {
    // The picture keeps red and blue the other way round from TColor, so the expected cell holds
    // the colour before the swap.
    const Picture small(8, 8, SwapRedBlue(MakeColor(9, 8, 7)));
    Cell working;
    Cell kept;
    ReadCell(small, 0, 0, working, kept);
    EXPECT_EQ(working, UniformCell(MakeColor(9, 8, 7)));
    EXPECT_EQ(kept, working);
    // Column 1 starts at x = 8, just past the 8-pixel width. The working cell still holds the
    // colour from the first read, so the zeros must have been written by this call.
    ReadCell(small, 0, 1, working, kept);
    EXPECT_EQ(working, UniformCell(0));
}

TEST(StatusTexts, CountsInPlainDecimal) {
    C64CharImage image;
    // The 1000 is there even for an empty image, so it is not a count of the cells added.
    EXPECT_EQ(ProcessedCharsText(image), "Processed chars: 1000 / Hires: 0 / Multi: 0");
    EXPECT_EQ(CharsetSizeText(image), "Charset size: 0");
    // Value 1 is below 8 and counts as hires, 9 as multicolour: 357 and 1000 - 357 = 643. The
    // patterns repeat after 300, so equal characters are stored once, and the size of 300 shows
    // that the count is not capped at 256.
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(static_cast<std::uint8_t>(k < 357 ? 1 : 9),
                      testing::NumberedChar(k % 300).data(), k);
    EXPECT_EQ(ProcessedCharsText(image), "Processed chars: 1000 / Hires: 357 / Multi: 643");
    EXPECT_EQ(CharsetSizeText(image), "Charset size: 300");
}

} // namespace
} // namespace mosaikon
