// The logo in part of the screen and at chosen codes: the options' forms, the font file, the
// free codes, and the screen ConvertArea assembles (the fill outside the area, the own codes,
// the font kept and used, the budget, the area's figures).
#include "charimage/ScreenLayout.h"
#include "tests/charimage/AreaLogo.h"
#include "tests/charimage/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace mosaikon {
namespace {

using testing::TempFolder;

TEST(ScreenLayout, AreaTextsAreReadOrRefused) {
    struct Case {
        const char* text;
        bool valid;
        CellArea area;
    };
    const Case cases[] = {
        {"0,0,40,25", true, {0, 0, 40, 25}},
        {"4,8,32,8", true, {4, 8, 32, 8}},
        {"39,24,1,1", true, {39, 24, 1, 1}},
        {"0,0,41,25", false, {}}, // wider than the screen
        {"10,20,5,6", false, {}}, // below its bottom
        {"0,0,0,5", false, {}},   // no cell wide
        {"1,2,3", false, {}},
        {"1,2,3,4,5", false, {}},
        {"-1,0,4,4", false, {}},
        {"a,0,4,4", false, {}},
        {"0x1,0,4,4", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto area = ParseArea(c.text, error);
        EXPECT_EQ(area.has_value(), c.valid);
        EXPECT_EQ(error.empty(), c.valid);
        if (area) {
            EXPECT_EQ(*area, c.area);
        }
    }
}

TEST(ScreenLayout, CodeListsAreReadOrRefused) {
    std::string error;
    const auto codes = ParseCodeList("0-63,96,224-255", error);
    ASSERT_TRUE(codes) << error;
    EXPECT_EQ(codes->count(), 64u + 1u + 32u);
    EXPECT_TRUE(codes->test(63));
    EXPECT_FALSE(codes->test(64));
    EXPECT_TRUE(codes->test(96));
    EXPECT_FALSE(codes->test(223));
    EXPECT_TRUE(codes->test(255));
    for (const char* bad : {"", "256", "5-3", "1-2-3", "-4", "1,,2", "x", "0-256", "7-"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseCodeList(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ScreenLayout, FontSizesAreTakenOrRefused) {
    struct Case {
        std::size_t bytes;
        std::size_t chars;  // 0: refused
        std::uint8_t first; // the first character's first byte
    };
    // Byte i of the file is i & 0xFF, so the load address (when there is one) is 0, 1.
    const Case cases[] = {
        {8, 1, 0}, {2048, 256, 0}, {512, 64, 0}, {10, 1, 2},   {2050, 256, 2}, {514, 64, 2},
        {0, 0, 0}, {2, 0, 0},      {7, 0, 0},    {2056, 0, 0}, {2058, 0, 0},   {13, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint8_t> bytes(c.bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i & 0xFF);
        std::string error;
        const auto font = FontFromBytes(bytes, error);
        ASSERT_EQ(font.has_value(), c.chars > 0) << error;
        if (font) {
            EXPECT_EQ(font->size(), c.chars);
            EXPECT_EQ(font->front()[0], c.first);
            EXPECT_EQ(font->back()[7], bytes.back());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ScreenLayout, FontFilesThatCannotBeReadAreRefusedWithTheReason) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(LoadFontFile((folder.path() / "missing.bin").string(), error));
    EXPECT_NE(error.find("not"), std::string::npos) << error;
    EXPECT_FALSE(LoadFontFile(folder.path().string(), error));
    EXPECT_FALSE(error.empty());
    // An enormous file is read no further than a font can be long, and refused.
    const std::vector<std::uint8_t> big(1 << 20, 0x55);
    testing::WriteBytes(folder.path() / "big.bin", big);
    EXPECT_FALSE(LoadFontFile((folder.path() / "big.bin").string(), error));
    EXPECT_NE(error.find("more than 256"), std::string::npos) << error;
    testing::WriteBytes(folder.path() / "font.prg", std::vector<std::uint8_t>(514, 0x18));
    const auto font = LoadFontFile((folder.path() / "font.prg").string(), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->size(), 64u);
}

TEST(ScreenLayout, FreeCodesLeaveOutTheReservedTheFontAndTheFill) {
    ScreenLayout layout;
    EXPECT_EQ(FreeCodes(layout).size(), 256u);
    layout.firstChar = 100;
    layout.reserved.set(100);
    layout.reserved.set(200);
    layout.font.resize(120);
    layout.fillChar = 130;
    EXPECT_EQ(FreeCodes(layout).size(), 256u - 120u - 1u); // no cell shows the fill
    layout.area = {0, 0, 40, 24};
    const std::vector<int> free = FreeCodes(layout);
    EXPECT_EQ(free.front(), 120);
    EXPECT_EQ(free.size(), 256u - 120u - 2u);
    EXPECT_EQ(std::count(free.begin(), free.end(), 130), 0);
    EXPECT_EQ(std::count(free.begin(), free.end(), 200), 0);
    EXPECT_TRUE(CheckLayout(layout, 128).empty());
    const std::string error = CheckLayout(layout, 136);
    EXPECT_NE(error.find("134"), std::string::npos) << error; // says how many are free
    layout.firstChar = 255;
    layout.reserved.set(255);
    EXPECT_NE(CheckLayout(layout, 1).find("no code"), std::string::npos);
}

// ---- The screen ConvertArea assembles ----

using Fixture = testing::AreaLogo;

Fixture AreaFixture(const CellArea& area) {
    ScreenLayout layout;
    layout.area = area;
    return testing::MakeAreaLogo("coffee", layout);
}

// A font of `count` characters: code 32 empty, code 1 a full block, the others numbered.
std::vector<CharBytes> TestFont(int count) {
    std::vector<CharBytes> font(static_cast<std::size_t>(count));
    for (int code = 0; code < count; ++code)
        font[static_cast<std::size_t>(code)] = testing::NumberedChar(code + 300);
    if (count > 1)
        font[1].fill(0xFF);
    if (count > 32)
        font[32] = CharBytes{};
    return font;
}

struct LayoutCase {
    const char* name;
    ScreenLayout layout;
    int maxChars;
    ReduceMethod method = ReduceMethod::Merge;
};

ScreenLayout MakeLayout(CellArea area, std::optional<int> fill, int fillColour, int first,
                        const char* reserve, int fontChars) {
    ScreenLayout layout;
    layout.area = area;
    layout.fillChar = fill;
    layout.fillColour = fillColour;
    layout.firstChar = first;
    std::string error;
    if (reserve)
        layout.reserved = ParseCodeList(reserve, error).value();
    layout.font = TestFont(fontChars);
    return layout;
}

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class AreaScreen : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AreaScreen, KeepsEveryPromise) {
    const LayoutCase& c = GetParam();
    const ScreenLayout& layout = c.layout;
    const CellArea& area = layout.area;
    const Fixture f = AreaFixture(area);
    AreaConversion result;
    ASSERT_TRUE(ConvertArea(f.work, f.input, f.palette, f.registers, kResolutionMultiHires, layout,
                            c.maxChars, {true, c.method, kDefaultStructureWeight, {}}, result));
    const C64CharImage& screen = result.screen;

    // The budget, counted over the own codes on the screen.
    EXPECT_TRUE(result.fits);
    EXPECT_LE(result.ownChars, c.maxChars);
    EXPECT_LE(screen.CharCount, kCodeCount);
    EXPECT_EQ(result.hires + result.multi, area.CellCount());

    std::set<int> own;
    int fill = -1;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int code = screen.ScreenCodes[static_cast<std::size_t>(cell)];
        ASSERT_GE(code, 0);
        ASSERT_LT(code, screen.CharCount);
        const CharBytes& bytes = screen.Charset[static_cast<std::size_t>(code)];
        const bool fontCode = code < static_cast<int>(layout.font.size());
        if (!area.ContainsCell(cell)) {
            // Outside: one fill character and the fill colour.
            if (fill < 0)
                fill = code;
            EXPECT_EQ(code, fill) << "cell " << cell;
            EXPECT_EQ(screen.ColorRam[static_cast<std::size_t>(cell)], layout.fillColour);
            continue;
        }
        if (fontCode)
            continue;
        // No own character at a reserved code, a font code (skipped above) or below the first
        // code, nor at the fill's.
        EXPECT_FALSE(layout.reserved.test(static_cast<std::size_t>(code)))
            << "cell " << cell << " code " << code;
        EXPECT_GE(code, layout.firstChar) << "cell " << cell;
        if (layout.fillChar && !area.Whole()) {
            EXPECT_NE(code, *layout.fillChar) << "cell " << cell;
        }
        own.insert(code);
        // A cell whose character equals a font character shows the font's code.
        EXPECT_EQ(std::find(layout.font.begin(), layout.font.end(), bytes), layout.font.end())
            << "cell " << cell;
    }
    if (!area.Whole()) {
        ASSERT_GE(fill, 0);
        if (layout.fillChar)
            EXPECT_EQ(fill, *layout.fillChar);
        else
            EXPECT_EQ(screen.Charset[static_cast<std::size_t>(fill)], CharBytes{});
        if (!layout.fillChar && fill < static_cast<int>(layout.font.size())) {
            EXPECT_EQ(layout.font[static_cast<std::size_t>(fill)], CharBytes{});
        } else if (!layout.fillChar) {
            EXPECT_FALSE(layout.reserved.test(static_cast<std::size_t>(fill)));
            EXPECT_GE(fill, layout.firstChar);
            own.insert(fill);
        }
    }
    EXPECT_EQ(static_cast<int>(own.size()), result.ownChars);
    if (!own.empty()) {
        EXPECT_EQ(*own.begin(), result.lowCode);
        EXPECT_EQ(*own.rbegin(), result.highCode);
        EXPECT_GE(result.lowCode, layout.firstChar);
    }
    // The font's bytes stand at its codes.
    for (std::size_t code = 0; code < layout.font.size(); ++code)
        EXPECT_EQ(screen.Charset[code], layout.font[code]) << "code " << code;

    // The output is the screen drawn; the figures are the area's.
    Picture drawn;
    DrawCharImage(screen, drawn, f.palette);
    EXPECT_EQ(drawn, result.output);
    EXPECT_EQ(CropArea(area, result.output).width, area.w * 8);
}

const LayoutCase kLayoutCases[] = {
    {"Strip", MakeLayout({4, 8, 32, 8}, std::nullopt, 0, 0, nullptr, 0), 64},
    {"StripFilledByCode", MakeLayout({0, 0, 40, 8}, 7, 3, 0, nullptr, 0), 128},
    {"FirstCodeAndReserved", MakeLayout({2, 3, 30, 10}, std::nullopt, 14, 64, "96-127,200", 0), 96},
    {"FontOf64", MakeLayout({0, 17, 40, 8}, std::nullopt, 1, 0, nullptr, 64), 128},
    {"FontAndFillInsideIt", MakeLayout({0, 0, 20, 25}, 1, 5, 0, "250-255", 64), 120},
    {"WholeScreenFirstCode", MakeLayout({0, 0, 40, 25}, std::nullopt, 0, 128, nullptr, 0), 128},
    {"FontTakesTightBudget", MakeLayout({0, 0, 40, 12}, std::nullopt, 0, 200, nullptr, 128), 56},
    {"Cluster", MakeLayout({8, 4, 24, 16}, std::nullopt, 2, 32, nullptr, 33), 64,
     ReduceMethod::Cluster},
};

INSTANTIATE_TEST_SUITE_P(Layouts, AreaScreen, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The whole screen with codes from 0 is today's logo, byte for byte.
TEST(ScreenLayout, WholeScreenIsThePlainLogo) {
    const CellArea whole;
    const Fixture f = AreaFixture(whole);
    AreaConversion result;
    ASSERT_TRUE(ConvertArea(f.work, f.input, f.palette, f.registers, kResolutionMultiHires,
                            ScreenLayout{}, 200, {}, result));
    C64CharImage plain;
    Picture output;
    ASSERT_TRUE(Convert(f.work, f.palette, f.registers, kResolutionMultiHires, plain, output));
    plain.SetMaxChars(200);
    ReduceToFit(plain, 200);
    DrawCharImage(plain, output, f.palette);
    EXPECT_EQ(result.screen.BuildPrgImage(), plain.BuildPrgImage());
    EXPECT_EQ(result.screen.CharCount, plain.CharCount);
    EXPECT_EQ(result.ownChars, plain.CharCount);
    EXPECT_EQ(result.output, output);
}

// Cells of the font's characters: a cell drawn as the font's full block shows code 1 and
// costs no own character; an empty cell shows the font's space.
TEST(ScreenLayout, CellsEqualToFontCharactersUseTheirCodes) {
    const Palette palette = testing::PlainPalette();
    const CellArea area{10, 10, 4, 1};
    Picture work(32, 8, SwapRedBlue(palette[0]));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            work.At(x, y) = SwapRedBlue(palette[1]);                        // a full block
            work.At(16 + x, y) = SwapRedBlue(palette[(x + y) % 2 ? 1 : 0]); // a checker
        }
    ScreenLayout layout;
    layout.area = area;
    layout.font = TestFont(64);
    AreaConversion result;
    ASSERT_TRUE(
        ConvertArea(work, work, palette, {0, 2, 3}, kResolutionMultiHires, layout, 8, {}, result));
    const auto codeAt = [&](int column) {
        return result.screen.ScreenCodes[static_cast<std::size_t>(10 * 40 + column)];
    };
    EXPECT_EQ(codeAt(10), 1);  // the block
    EXPECT_EQ(codeAt(11), 32); // empty: the font's space
    EXPECT_EQ(codeAt(12), 64); // the checker: the first own code
    EXPECT_EQ(codeAt(13), 32);
    EXPECT_EQ(result.screen.ColorRam[10 * 40 + 10], 1); // the block keeps its colour
    EXPECT_EQ(result.ownChars, 1);
    EXPECT_EQ(result.fontCells, 3);
    EXPECT_EQ(result.screen.ScreenCodes[0], 32); // the fill: the font's space
    EXPECT_EQ(AreaCellsText(result), "Area cells: 4 / Hires: 4 / Multi: 0");
    EXPECT_EQ(OwnCharsText(result), "Own chars: 1 (codes 64-64), font cells: 3");
}

// Without a font the empty fill character is one of the logo's own, added when no cell of
// the area is empty, and the budget counts it.
TEST(ScreenLayout, EmptyFillIsAddedWithinTheBudget) {
    const Palette palette = testing::PlainPalette();
    const CellArea area{0, 0, 2, 1};
    Picture work(16, 8, SwapRedBlue(palette[1]));
    for (int y = 0; y < 8; ++y)
        work.At(8 + y, y) = SwapRedBlue(palette[0]); // a diagonal of the background
    ScreenLayout layout;
    layout.area = area;
    AreaConversion result;
    ASSERT_TRUE(
        ConvertArea(work, work, palette, {0, 2, 3}, kResolutionMultiHires, layout, 8, {}, result));
    EXPECT_EQ(result.ownChars, 3);
    const int fill = result.screen.ScreenCodes[kCellCount - 1];
    EXPECT_EQ(fill, 2);
    EXPECT_EQ(result.screen.Charset[2], CharBytes{});
    // With room for two only, the two cells share one character and the fill is the other.
    ASSERT_TRUE(
        ConvertArea(work, work, palette, {0, 2, 3}, kResolutionMultiHires, layout, 2, {}, result));
    EXPECT_TRUE(result.fits);
    EXPECT_EQ(result.ownChars, 2);
    EXPECT_EQ(result.screen.ScreenCodes[0], result.screen.ScreenCodes[1]);
    // Not reduced, the budget is missed and said so.
    ASSERT_TRUE(ConvertArea(work, work, palette, {0, 2, 3}, kResolutionMultiHires, layout, 2,
                            {false, ReduceMethod::Merge, kDefaultStructureWeight, {}}, result));
    EXPECT_FALSE(result.fits);
    EXPECT_EQ(result.ownChars, 3);
}

TEST(ScreenLayout, RefusesPicturesNotOfTheAreasSize) {
    ScreenLayout layout;
    layout.area = {0, 0, 4, 4};
    AreaConversion result;
    const Picture wrong(40, 32);
    EXPECT_FALSE(ConvertArea(wrong, wrong, VicePreset(), {0, 1, 2}, kResolutionMultiHires, layout,
                             8, {}, result));
    const Picture right(32, 32);
    EXPECT_FALSE(ConvertArea(right, right, VicePreset(), {0, 1, 16}, kResolutionMultiHires, layout,
                             8, {}, result));
    EXPECT_TRUE(ConvertArea(right, right, VicePreset(), {0, 1, 2}, kResolutionMultiHires, layout, 8,
                            {}, result));
}

} // namespace
} // namespace mosaikon
