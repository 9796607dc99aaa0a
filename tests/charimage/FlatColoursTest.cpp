// The colours of a picture's large flat areas, judged by both figures, and the shared
// colours made of them.
#include "charimage/FlatColours.h"

#include "charimage/BestLogo.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// A ground of one colour with a block of 4 x 2 cells in another (too few to count) and a
// checkerboard of 6 x 5 cells (not flat).
Picture Ground(std::uint32_t ground) {
    Picture p(320, 200, ground);
    for (int y = 16; y < 32; ++y)
        for (int x = 64; x < 96; ++x)
            p.At(x, y) = 0xf0f0a0u;
    for (int y = 120; y < 160; ++y)
        for (int x = 200; x < 248; ++x)
            p.At(x, y) = (x + y) % 2 == 0 ? 0xffffffu : 0x000000u;
    return p;
}

TEST(FlatColoursTest, EachFlatGroundWantsTheColourBothFiguresLike) {
    struct Case {
        std::uint32_t ground;
        int code;
    };
    // Dark grey: CIEDE2000 alone would take black, which loses the structure figure's
    // brightness term on all of it; navy: blue; black and grey stay themselves.
    const Case cases[] = {{0x303030u, 11}, {0x202060u, 6}, {0x000000u, 0}, {0x8a8a8au, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        const auto flat = FlatAreaColours(Ground(c.ground), VicePreset(), kBestDifferencePrice);
        ASSERT_EQ(flat.size(), 1u);
        EXPECT_EQ(flat[0].code, c.code);
        EXPECT_EQ(flat[0].cells, 1000 - 8 - 30);
    }
    // Small noise within the spread keeps a cell flat; a picture of another size has none.
    Picture noisy = Ground(0x303030u);
    for (std::size_t i = 0; i < noisy.pixels.size(); i += 7)
        noisy.pixels[i] += 0x0a0a0au;
    EXPECT_EQ(FlatAreaColours(noisy, VicePreset(), kBestDifferencePrice)[0].cells, 1000 - 8 - 30);
    EXPECT_TRUE(FlatAreaColours(Picture(10, 10), VicePreset(), kBestDifferencePrice).empty());
}

TEST(FlatColoursTest, RegistersTakeTheLargestAndWhatColourRamCannotHold) {
    struct Case {
        std::vector<FlatColour> flat;
        RegisterChoice others;
        std::optional<RegisterChoice> expected;
    };
    const Case cases[] = {
        // 8-15 before a larger 0-7 colour, which colour RAM can show.
        {{{6, 500}, {2, 200}, {11, 100}, {13, 50}}, {0, 1, 2}, RegisterChoice{6, 11, 13}},
        {{{6, 500}, {2, 200}, {11, 100}}, {0, 1, 3}, RegisterChoice{6, 11, 2}},
        // Too few flat colours: the others fill in, none twice.
        {{{11, 900}}, {11, 0, 12}, RegisterChoice{11, 0, 12}},
        {{{0, 900}}, {0, 0, 0}, RegisterChoice{0, 1, 2}},
        {{}, {0, 1, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = FlatRegisters(c.flat, c.others);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->background, c.expected->background);
            EXPECT_EQ(got->multicolor1, c.expected->multicolor1);
            EXPECT_EQ(got->multicolor2, c.expected->multicolor2);
        }
    }
}

// Pixel art in four flat colours, blown up 4 x: pale letters with a red shadow down and
// right, a light blue bar, on navy; none of them a palette colour.
struct ArtColours {
    std::uint32_t ground, letters, shadow, bar;
};
Picture PixelArt(const ArtColours& c = {0x202060u, 0xf0f0a0u, 0xe04040u, 0x80c0ffu}) {
    Picture p(320, 200, c.ground);
    const auto block = [&p](int x0, int y0, int w, int h, std::uint32_t colour) {
        for (int y = 4 * y0; y < 4 * (y0 + h); ++y)
            for (int x = 4 * x0; x < 4 * (x0 + w); ++x)
                p.At(x, y) = colour;
    };
    // Strokes of three letters, in the 80 x 50 grid.
    const int strokes[][4] = {{14, 12, 3, 20}, {17, 12, 8, 3},  {22, 15, 3, 6}, {17, 20, 8, 3},
                              {34, 12, 9, 3},  {37, 15, 3, 14}, {34, 29, 9, 3}, {50, 12, 3, 20},
                              {53, 20, 8, 3},  {61, 12, 3, 20}};
    for (const auto& s : strokes)
        block(s[0] + 1, s[1] + 1, s[2], s[3], c.shadow);
    for (const auto& s : strokes)
        block(s[0], s[1], s[2], s[3], c.letters);
    block(4, 40, 72, 4, c.bar);
    return p;
}

// The best logo of flat logos: $D021 takes the ground's colour (not a colour of the letters
// with the ground in colour RAM) where colour RAM can hold the rest; colours colour RAM
// cannot hold (8-15) are in the registers; and it stays within the guard of the defaults.
TEST(FlatColoursTest, BestLogoGivesTheRegistersTheFlatColours) {
    struct Case {
        const char* name;
        ArtColours colours;
        int background; // -1: any of `registers`
        std::vector<int> registers;
    };
    const Case cases[] = {
        // Navy wants blue; the letters' colours fit colour RAM.
        {"navy", {0x202060u, 0xf0f0a0u, 0xe04040u, 0x80c0ffu}, 6, {6}},
        // Dark grey ground, light green letters, grey shadow: all three 8-15.
        {"greys", {0x585858u, 0xb8f098u, 0x8a8a8au, 0xd8e070u}, 11, {11, 12, 13}},
        // Three colours of 8-15 besides a navy ground: they take the registers, the ground
        // (blue) goes to colour RAM.
        {"three high", {0x202060u, 0xb8f098u, 0xc08070u, 0x8a8a8au}, -1, {10, 12, 13}},
    };
    const Palette& p = VicePreset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto best = MakeBestLogo(PixelArt(c.colours), p, {kResolutionMultiHires, 128});
        ASSERT_TRUE(best.has_value());
        const RegisterChoice& r = best->registers;
        if (c.background >= 0) {
            EXPECT_EQ(r.background, c.background);
        }
        for (const int code : c.registers)
            EXPECT_TRUE(code == r.background || code == r.multicolor1 || code == r.multicolor2)
                << code;
        EXPECT_LE(best->image.GetCharCount(), 128);
        EXPECT_LE(best->difference, best->defaultsDifference + kBestDifferenceSlack);
        EXPECT_GE(best->structure, best->defaultsStructure - kBestStructureSlack);
    }
    // The navy ground's colour is the flat areas' first.
    const auto flat = FlatAreaColours(PixelArt(), p, kBestDifferencePrice);
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(flat.front().code, 6);
}

} // namespace
} // namespace mosaikon
