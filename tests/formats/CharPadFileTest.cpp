// Reading CharPad projects back: every project `--ctm` writes gives back the data file it was
// written from; projects of the file versions 5 to 9, with tiles or without, in each
// colouring, show on the screen what their map shows; and a project that a C64 screen cannot
// show, or that does not add up, is refused with its reason.
#include "LogoCases.h"

#include "charimage/LogoArea.h"
#include "formats/AreaExports.h"
#include "formats/CharPadFile.h"
#include "formats/ToolchainExports.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::Char;
using testing::LogoCase;
using testing::NumberedChar;

// The parameter holds a function that makes the image, so each logo is built inside its own test.
class CharPadRoundTrip : public ::testing::TestWithParam<LogoCase> {};

TEST_P(CharPadRoundTrip, ProjectReadsBackToTheDataFileItWasWrittenFrom) {
    auto original = GetParam().make();
    testing::TempFolder folder;
    const fs::path path = folder.path() / "logo.ctm";
    ASSERT_TRUE(SaveCharPadProject(*original, path.string()));

    const LogoReadResult read = LoadLogoFile(path.string());
    ASSERT_TRUE(read.image) << read.error;
    // The data file's bytes are the strict comparison; the two drawn pictures below check the same
    // thing as the screen would show it.
    EXPECT_EQ(read.image->BuildPrgImage(), original->BuildPrgImage());
    Picture before, after;
    DrawCharImage(*original, before, VicePreset());
    DrawCharImage(*read.image, after, VicePreset());
    EXPECT_TRUE(before == after);
}

INSTANTIATE_TEST_SUITE_P(Logos, CharPadRoundTrip, ::testing::ValuesIn(testing::kLogoCases),
                         testing::LogoCaseName);

// A project as CharPad's manual lays out each file version.
struct Project {
    // Written as it stands into the fourth byte of the file. 82 stands for version 8 as well, and
    // since it is not below 8, Encode gives it the late layout.
    int version = 7;
    // The refusal cases also set 3 and 4, the bitmap modes, and 5, which is no mode at all.
    // Versions 5 and 6 have just a multicolour bit for it, so other modes can be told apart from
    // version 7 on.
    int mode = 1;      // 0 hires, 1 multicolour, 2 extended colour
    int colouring = 2; // 0 one colour, 1 per tile, 2 per character
    // $D021, $D022 and $D023 in this order: the background, then the two multicolours.
    int registers[3] = {6, 14, 3};
    // The colour of every character when colouring is 0. It is written to the header with the
    // other colourings too.
    int charColour = 5;
    std::vector<Char> chars;
    std::vector<std::uint8_t> colours; // per character
    int tileWidth = 0;                 // 0: no tiles
    int tileHeight = 0;
    bool expanded = false;       // version 5: tile t's cells are characters t * cells on
    std::vector<unsigned> tiles; // character numbers, tile after tile
    std::vector<std::uint8_t> tileColours;
    // Width and height count map entries: cells without tiles, whole tiles with them. A map 10
    // wide with tiles 4 wide therefore covers 40 columns.
    int mapWidth = 40;
    int mapHeight = 25;
    // Row after row, mapWidth * mapHeight entries. An entry is a character number without tiles
    // and a tile number with them.
    std::vector<unsigned> map;

    // Expanded tiles have no list of their own, so their number follows from the characters: 108
    // characters in tiles of 4 x 3 make 9. Without tiles the answer is 1, which the version 5
    // header stores as 0.
    int TileCount() const {
        if (tileWidth == 0)
            return 1;
        const int cells = tileWidth * tileHeight;
        return expanded ? static_cast<int>(chars.size()) / cells
                        : static_cast<int>(tiles.size()) / cells;
    }
};

void Word(Bytes& out, unsigned value) {
    // Low byte first, as the 6502 and the file format keep 16-bit numbers: 300 becomes 0x2C, 0x01.
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

Bytes Encode(const Project& p) {
    // There are three layouts. Version 5 is one header followed by bare data. Versions 6 and 7
    // have a shorter header and then blocks with markers. Versions 8, 82 and 9 put the mode first
    // in the header and keep the colours in a block of their own. Nothing is checked here, so the
    // refusal tests can write projects that do not add up.
    Bytes out = {'C', 'T', 'M', static_cast<std::uint8_t>(p.version)};
    const bool tiled = p.tileWidth > 0;
    const auto colours = [&] {
        for (int r : p.registers)
            out.push_back(static_cast<std::uint8_t>(r));
    };
    const auto charData = [&] {
        for (const Char& c : p.chars)
            out.insert(out.end(), c.begin(), c.end());
    };
    const auto mapData = [&] {
        for (unsigned cell : p.map)
            Word(out, cell);
    };
    if (p.version == 5) {
        colours();
        out.push_back(static_cast<std::uint8_t>(p.charColour));
        out.push_back(static_cast<std::uint8_t>(p.colouring));
        // Bit 0 says tiles, bit 1 expanded and bit 2 multicolour. Version 6 below has its own
        // order of bits.
        out.push_back(static_cast<std::uint8_t>((tiled ? 1 : 0) | (p.expanded ? 2 : 0) |
                                                (p.mode == 1 ? 4 : 0)));
        // Counts are stored less one, here and in the blocks of the later versions: 50 characters
        // are written as 49. A project therefore needs at least one character.
        Word(out, static_cast<unsigned>(p.chars.size() - 1));
        Word(out, static_cast<unsigned>(p.TileCount() - 1));
        // A project without tiles is written as having tiles of 1 x 1, so a map entry still covers
        // one cell.
        out.push_back(static_cast<std::uint8_t>(tiled ? p.tileWidth : 1));
        out.push_back(static_cast<std::uint8_t>(tiled ? p.tileHeight : 1));
        Word(out, static_cast<unsigned>(p.mapWidth));
        Word(out, static_cast<unsigned>(p.mapHeight));
        charData();
        // The characters' colours are there whatever the colouring is; a reader has to step over
        // them even when it takes the colours from elsewhere.
        out.insert(out.end(), p.colours.begin(), p.colours.end());
        if (tiled) {
            // Expanded tiles need no numbers: those of tile 2 in 4 x 3 are characters 24 to 35.
            if (!p.expanded)
                for (unsigned c : p.tiles)
                    Word(out, c);
            if (p.colouring == 1)
                out.insert(out.end(), p.tileColours.begin(), p.tileColours.end());
        }
        mapData();
        return out;
    }
    // The prototype's 82 has to fall on this side, so the test is for 8 or more and not for 8 and
    // 9. The refused version 10 gets this layout too.
    const bool late = p.version >= 8; // 8, 82 or 9
    if (late) {
        out.push_back(static_cast<std::uint8_t>(p.mode));
        out.push_back(static_cast<std::uint8_t>(p.colouring));
        out.push_back(tiled ? 1 : 0);
        if (p.version == 9)
            out.insert(out.end(), {20, 0, 12, 0, 0x80}); // the editor's grid
        colours();
        out.push_back(0); // $D024
        out.push_back(static_cast<std::uint8_t>(p.charColour));
        out.insert(out.end(), {1, 2}); // screen RAM colours, for the bitmap modes
    } else {
        // From here versions 6 and 7 differ in two places: 7 has the extra $D024 byte, and it
        // gives the mode and the tiles a byte each where 6 packs them into bits 0 and 1. The
        // headers come to 10 and 12 bytes.
        colours();
        if (p.version == 7)
            out.push_back(0); // $D024
        out.push_back(static_cast<std::uint8_t>(p.charColour));
        out.push_back(static_cast<std::uint8_t>(p.colouring));
        if (p.version == 7) {
            out.push_back(static_cast<std::uint8_t>(p.mode));
            out.push_back(tiled ? 1 : 0);
        } else {
            out.push_back(static_cast<std::uint8_t>((p.mode == 1 ? 1 : 0) | (tiled ? 2 : 0)));
        }
    }
    // Blocks are numbered in the order they are written, not by their kind, so the number of the
    // map's block depends on what comes before it. In version 7 without tiles the map is 0xB2;
    // with tiles coloured per tile it is 0xB6.
    std::uint8_t block = 0xB0;
    const auto marker = [&] {
        out.push_back(0xDA);
        out.push_back(block++);
    };
    marker();
    Word(out, static_cast<unsigned>(p.chars.size() - 1));
    charData();
    marker();
    if (late) { // the materials, then (per character) the colours in a block of their own
        // One byte per character with a value other than 0, which must not be taken for a colour:
        // no test project has a character in colour 3 in its place unless its own list says so.
        out.insert(out.end(), p.chars.size(), 0x03);
        // Unlike the earlier versions, the late ones leave the colours out altogether when they
        // are not per character, and the blocks after them move up by one number.
        if (p.colouring == 2) {
            marker();
            out.insert(out.end(), p.colours.begin(), p.colours.end());
        }
    } else {
        // As in version 5, these are written for every colouring, in the block that holds the
        // materials in the late versions.
        out.insert(out.end(), p.colours.begin(), p.colours.end());
    }
    if (tiled) {
        marker();
        // The tile block has its own count and size, since the headers of these versions only say
        // whether there are tiles.
        Word(out, static_cast<unsigned>(p.TileCount() - 1));
        out.push_back(static_cast<std::uint8_t>(p.tileWidth));
        out.push_back(static_cast<std::uint8_t>(p.tileHeight));
        for (unsigned c : p.tiles)
            Word(out, c);
        if (p.colouring == 1) {
            marker();
            out.insert(out.end(), p.tileColours.begin(), p.tileColours.end());
        }
        marker(); // tags
        out.insert(out.end(), static_cast<std::size_t>(p.TileCount()), 0);
        marker(); // names
        // Names end with a zero byte and differ in length once there are more than ten, so a
        // reader has to walk through them to find the map's marker.
        for (int t = 0; t < p.TileCount(); ++t) {
            const std::string name = "tile" + std::to_string(t);
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(0);
        }
    }
    marker();
    Word(out, static_cast<unsigned>(p.mapWidth));
    Word(out, static_cast<unsigned>(p.mapHeight));
    mapData();
    return out;
}

// What a cell of the screen shows: its character's bytes and its colour RAM value.
struct Shown {
    Char bytes{};
    int colour = 0;
};

// The screen the project's map shows, worked out cell by cell as the manual describes it;
// beyond the map, blank cells of colour 0.
std::vector<Shown> ScreenOf(const Project& p) {
    // Every cell starts with empty bytes and colour 0, and cells the map does not reach stay that
    // way. The loops below write without a check of their own, so the map must not be larger than
    // 40 x 25 cells.
    std::vector<Shown> screen(kCellCount);
    const int tw = p.tileWidth > 0 ? p.tileWidth : 1;
    const int th = p.tileWidth > 0 ? p.tileHeight : 1;
    for (int row = 0; row < p.mapHeight * th; ++row)
        for (int column = 0; column < p.mapWidth * tw; ++column) {
            // Whole divisions find the entry and remainders the place in the tile. With Tiled's 4
            // x 3 tiles, row 4 and column 10 lie in entry 1 * 10 + 2 = 12, which is tile 60 % 9 =
            // 6, at place 1 * 4 + 2 = 6 inside it.
            const unsigned entry =
                p.map[static_cast<std::size_t>(row / th * p.mapWidth + column / tw)];
            unsigned c = entry;
            const int inTile = row % th * tw + column % tw;
            // For that cell, tile 6 at place 6 is 6 * 12 + 6 = 78: expanded, that is character 78
            // itself; otherwise it is the 78th place of the tile list, which holds 858 % 30 = 18.
            if (p.tileWidth > 0)
                c = p.expanded ? entry * static_cast<unsigned>(tw * th) + inTile
                               : p.tiles[entry * static_cast<unsigned>(tw * th) + inTile];
            Shown& s = screen[static_cast<std::size_t>(row * kScreenColumns + column)];
            s.bytes = p.chars[c];
            // A colour per tile goes by the map's entry, a colour per character by the character
            // found through it.
            s.colour = p.colouring == 0   ? p.charColour
                       : p.colouring == 1 ? p.tileColours[entry]
                                          : p.colours[c];
        }
    return screen;
}

// Characters of one project: n numbered ones, coloured in turn from the colour list.
void NumberedChars(Project& p, int n, const std::vector<int>& colours) {
    // Characters are added behind those already there, numbered from 0 again, so a project that
    // has some must be cleared first. With the colours 8, 3, 12, 15, 1, character 7 gets the one
    // at place 7 % 5 = 2, which is 12.
    for (int i = 0; i < n; ++i) {
        p.chars.push_back(NumberedChar(i));
        p.colours.push_back(
            static_cast<std::uint8_t>(colours[static_cast<std::size_t>(i) % colours.size()]));
    }
}

Project Plain(int version, int mode) {
    Project p;
    p.version = version;
    p.mode = mode;
    // In multicolour mode the list mixes colours below 8 with colours from 8 up, so both kinds of
    // cell occur. In hires both must stay below 8, because a cell with a higher colour is refused.
    NumberedChars(p, 50, mode == 1 ? std::vector<int>{8, 3, 12, 15, 1} : std::vector<int>{2, 7});
    // 7 and 50 have no common divisor, so any 50 cells in a row show all 50 characters: cell 8
    // shows 56 % 50 = 6.
    for (int cell = 0; cell < kCellCount; ++cell)
        p.map.push_back(static_cast<unsigned>((cell * 7) % 50));
    return p;
}

Project Tiled(int version, int colouring, bool expanded) {
    Project p;
    p.version = version;
    p.colouring = colouring;
    p.tileWidth = 4;
    p.tileHeight = 3;
    p.expanded = expanded;
    const int cells = p.tileWidth * p.tileHeight;
    // Expanded, each of the 9 tiles needs 12 characters of its own, 108 in all; otherwise 30
    // characters are shared through the tile list.
    NumberedChars(p, expanded ? 9 * cells : 30, {9, 10, 2});
    if (!expanded)
        for (int i = 0; i < 9 * cells; ++i)
            p.tiles.push_back(static_cast<unsigned>((i * 11) % 30));
    // Tiles get colours 8 to 15 and then 8 again. Tile 0 has 8 where its first character has 9, so
    // taking the colour from the wrong list shows.
    for (int t = 0; t < 9; ++t)
        p.tileColours.push_back(static_cast<std::uint8_t>(8 + t % 8));
    // The map ends one row above the bottom of the screen, which makes the last row a test of the
    // blank cells too.
    p.mapWidth = 10; // 40 x 24 cells
    p.mapHeight = 8;
    p.map.clear();
    for (int i = 0; i < p.mapWidth * p.mapHeight; ++i)
        p.map.push_back(static_cast<unsigned>((i * 5) % 9));
    return p;
}

Project Small() {
    Project p = Plain(7, 0);
    p.colouring = 0;
    // Neither 2 nor 7, the colours the characters carry, so a reader that used those instead of
    // the common colour would be found out.
    p.charColour = 5;
    p.mapWidth = 13;
    p.mapHeight = 4;
    // Keeps the first 52 of Plain's 1000 entries; the map must have exactly width times height of
    // them.
    p.map.resize(13 * 4);
    return p;
}

// More than 256 characters, of which the map shows fewer than 256 different ones: cells
// 0-199 show characters 0-199, the others characters 256-299, one of which (280, shown by
// cell 200) repeats character 3's bytes in another colour.
Project Wide() {
    Project p = Plain(7, 1);
    // Plain's 50 characters have to go first, since NumberedChars adds to what is there.
    p.chars.clear();
    p.colours.clear();
    NumberedChars(p, 300, {8, 9, 1});
    p.chars[280] = p.chars[3];
    p.colours[280] = 4;
    for (int cell = 0; cell < kCellCount; ++cell)
        p.map[static_cast<std::size_t>(cell)] =
            cell < 200 ? static_cast<unsigned>(cell) : static_cast<unsigned>(256 + cell % 44);
    return p;
}

struct ReadCase {
    const char* name;
    Project project;
};

TEST(CharPadFile, ProjectsShowWhatTheirMapShows) {
    const ReadCase cases[] = {
        {"version 7 multicolour", Plain(7, 1)},
        {"version 6 multicolour", Plain(6, 1)},
        {"version 5 multicolour", Plain(5, 1)},
        {"version 7 hires", Plain(7, 0)},
        {"version 5 hires", Plain(5, 0)},
        {"version 9 multicolour", Plain(9, 1)},
        {"version 9 hires", Plain(9, 0)},
        {"version 8 multicolour", Plain(8, 1)},
        {"version 8 by its prototype's number", Plain(82, 1)},
        {"version 9 tiles coloured per tile", Tiled(9, 1, false)},
        {"version 8 tiles coloured per char", Tiled(8, 2, false)},
        {"version 7 tiles coloured per tile", Tiled(7, 1, false)},
        {"version 6 tiles coloured per char", Tiled(6, 2, false)},
        {"version 5 tiles", Tiled(5, 1, false)},
        {"version 5 expanded tiles", Tiled(5, 2, true)},
        {"smaller map in one colour", Small()},
        {"more than 256 characters", Wide()},
    };
    // What a cell shows is compared, not its screen code, because the reader may give a character
    // another code than its number in the project.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Encode(c.project);
        const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
        ASSERT_TRUE(read.image) << read.error;
        const C64CharImage& image = *read.image;
        EXPECT_EQ(image.BackgroundColor, c.project.registers[0]);
        EXPECT_EQ(image.Multicolor1, c.project.registers[1]);
        EXPECT_EQ(image.Multicolor2, c.project.registers[2]);
        const std::vector<Shown> expected = ScreenOf(c.project);
        int wrong = 0;
        for (std::size_t cell = 0; cell < expected.size(); ++cell) {
            const int code = image.ScreenCodes[cell];
            // The code is used as an index into the charset right below, so a code out of range
            // has to end the test here.
            ASSERT_GE(code, 0);
            ASSERT_LT(code, 256);
            const bool same =
                image.Charset[static_cast<std::size_t>(code)] == expected[cell].bytes &&
                image.ColorRam[cell] == expected[cell].colour;
            // All wrong cells are counted, but only the first three are reported in detail, so one
            // mistake in the reader does not print a thousand lines.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "cell " << cell << ": code " << code << ", colour "
                              << int{image.ColorRam[cell]} << ", expected colour "
                              << expected[cell].colour;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CharPadFile, CharactersBelow256KeepTheirNumberAndCopiesShareTheirs) {
    const Project p = Wide();
    const Bytes bytes = Encode(p);
    const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
    ASSERT_TRUE(read.image) << read.error;
    const C64CharImage& image = *read.image;
    for (int cell = 0; cell < 200; ++cell)
        EXPECT_EQ(image.ScreenCodes[static_cast<std::size_t>(cell)], cell);
    // Character 280 has the bytes of character 3 and so takes its code; its own colour 4 is kept
    // in the colour RAM, which belongs to the cell.
    EXPECT_EQ(image.ScreenCodes[200], 3);
    EXPECT_EQ(image.ColorRam[200], 4);
    // The 43 other characters from 256 on take the codes no cell uses, from 200 up, in the
    // order the cells show them.
    for (int cell = 201; cell < 244; ++cell)
        EXPECT_EQ(image.ScreenCodes[static_cast<std::size_t>(cell)], cell - 1);
    // Codes 243-255 keep the project's own characters, which no cell shows: the charset is
    // the project's first 256 characters but where codes were given away.
    EXPECT_EQ(image.Charset[243], NumberedChar(243));
    EXPECT_EQ(image.Charset[255], NumberedChar(255));
    EXPECT_EQ(image.Charset[200], NumberedChar(281)); // cell 201: 256 + 201 % 44
    EXPECT_EQ(image.GetCharCount(), 256);
}

TEST(CharPadFile, RefusesWhatTheScreenCannotShowAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::string reason;
    };
    // Each change is made to a fresh Plain(7, 1), which by itself is read without error, so the
    // reason given must come from the change. Versions 4 and 10 have no layout of their own in
    // Encode, which writes them like 6 and 8; the reader is expected to stop at the version byte.
    const Case cases[] = {
        {"version 4", [](Project& p) { p.version = 4; },
         "The project has file version 4; versions 5 to 9 are read."},
        {"version 10", [](Project& p) { p.version = 10; },
         "The project has file version 10; versions 5 to 9 are read."},
        {"extended colour", [](Project& p) { p.mode = 2; },
         "The project is in extended colour mode, which the logo's screen does not show."},
        {"version 9 extended colour",
         [](Project& p) {
             p.version = 9;
             p.mode = 2;
         },
         "The project is in extended colour mode, which the logo's screen does not show."},
        {"version 9 multicolour bitmap",
         [](Project& p) {
             p.version = 9;
             p.mode = 4;
         },
         "The project is in bitmap mode, not a character mode."},
        {"version 8 hires bitmap",
         [](Project& p) {
             p.version = 8;
             p.mode = 3;
         },
         "The project is in bitmap mode, not a character mode."},
        {"display mode 5",
         [](Project& p) {
             p.version = 9;
             p.mode = 5;
         },
         "The project's display mode 5 is none of CharPad's."},
        {"wider than the screen",
         [](Project& p) {
             p.mapWidth = 41;
             // The map grows with its width, so the project adds up and the size is the one thing
             // wrong with it. The new entries are 0, a valid character.
             p.map.resize(41 * 25);
         },
         "The map is 41 x 25 cells; the screen has 40 x 25."},
        {"tiles higher than the screen",
         [](Project& p) {
             p = Tiled(7, 1, false);
             p.mapHeight = 9;
             // Nine rows of ten tiles, each 4 x 3, are 40 x 27 cells: the size has to be judged in
             // cells, not in map entries.
             p.map.resize(90);
         },
         "The map is 40 x 27 cells; the screen has 40 x 25."},
        {"hires colour 9",
         [](Project& p) {
             p = Plain(7, 0);
             // Cell 2 shows character 2 * 7 = 14 and is the first cell to do so, which is why the
             // message names column 2, row 0.
             p.colours[14] = 9;
         },
         "The project is hires and the cell at column 2, row 0 has colour 9; the logo's "
         "screen shows colours 8-15 in multicolour."},
        {"300 different characters",
         [](Project& p) {
             p.chars.clear();
             p.colours.clear();
             NumberedChars(p, 300, {8});
             // All 300 are shown at least three times. Wide has as many characters and is read, so
             // it is the number shown that counts and not the number in the project.
             for (int cell = 0; cell < kCellCount; ++cell)
                 p.map[static_cast<std::size_t>(cell)] = static_cast<unsigned>(cell % 300);
         },
         "The screen needs more than 256 different characters; a C64 charset has 256."},
        {"character beyond the set", [](Project& p) { p.map[999] = 50; },
         "The map uses character 50; the project has 50."},
        {"tile beyond the set",
         [](Project& p) {
             p = Tiled(6, 2, false);
             // Nine tiles are numbered 0 to 8, so 9 is the first number that does not exist.
             p.map[3] = 9;
         },
         "The map uses tile 9; the project has 9."},
        {"background colour 16", [](Project& p) { p.registers[0] = 16; },
         "The colour of $D021 is 16; colour codes are 0-15."},
        {"per tile without tiles", [](Project& p) { p.colouring = 1; },
         "The project is coloured per tile but has no tiles."},
        {"empty map",
         [](Project& p) {
             // The height stays at 25: a width of 0 alone makes the map empty.
             p.mapWidth = 0;
             p.map.clear();
         },
         "The project's map is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Plain(7, 1);
        c.change(p);
        const Bytes bytes = Encode(p);
        const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
        EXPECT_FALSE(read.image);
        EXPECT_EQ(read.error, c.reason);
    }

    Bytes marked = Encode(Plain(6, 1));
    // Version 6 has a header of 10 bytes, so this is the marker's first byte, 0xDA before the
    // change.
    marked[10] = 0xDB; // the characters' marker
    EXPECT_EQ(ReadCharPadProject(marked.data(), marked.size()).error,
              "A block of the project does not begin with its marker.");
    Bytes marked9 = Encode(Plain(9, 1));
    // The header ends with byte 18 and the marker's 0xDA is byte 19; this byte is the block's
    // number, 0xB0. Together with the case above, both bytes of a marker are shown to count.
    marked9[20] = 0xDB; // the characters' marker, after the 19 bytes of the header
    EXPECT_EQ(ReadCharPadProject(marked9.data(), marked9.size()).error,
              "A block of the project does not begin with its marker.");
    const Bytes notProject = {'C', 'T', 'X', 7};
    EXPECT_EQ(ReadCharPadProject(notProject.data(), notProject.size()).error,
              "The file is no CharPad project.");
}

// A map of width x height cells coloured per character, of the version and mode, with its
// characters in an order no cell run repeats.
Project SmallMap(int version, int mode, int width, int height) {
    Project p = Plain(version, mode);
    p.mapWidth = width;
    p.mapHeight = height;
    p.map.clear();
    // The row is added to the usual step of 7, so that rows do not simply repeat where the width
    // would allow it. At a width of 10, cell 10 shows (70 + 1) % 50 = 21.
    for (int cell = 0; cell < width * height; ++cell)
        p.map.push_back(static_cast<unsigned>((cell * 7 + cell / width) % 50));
    return p;
}

// A smaller map is the logo's area at the top left: its cells as the map shows them, every
// cell around it the one fill character, empty, in colour RAM value 0.
TEST(CharPadFile, SmallerMapIsAnAreaAtTheTopLeftInTheFill) {
    const ReadCase cases[] = {
        {"version 5 multicolour 13 x 4", SmallMap(5, 1, 13, 4)},
        {"version 6 hires 40 x 12", SmallMap(6, 0, 40, 12)},
        {"version 7 in one colour", Small()},
        {"version 8 multicolour 1 x 25", SmallMap(8, 1, 1, 25)},
        {"version 9 hires 39 x 25", SmallMap(9, 0, 39, 25)},
        {"version 7 tiles 40 x 24", Tiled(7, 1, false)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Encode(c.project);
        const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
        ASSERT_TRUE(read.image) << read.error;
        // A project without tiles has a tile size of 0, which counts as 1 here; otherwise the
        // expected area would be empty.
        const int tw = std::max(1, c.project.tileWidth);
        const int th = std::max(1, c.project.tileHeight);
        // In cells: the tiled case has a map of 10 x 8 and an area of 40 x 24.
        const CellArea expected{0, 0, c.project.mapWidth * tw, c.project.mapHeight * th};
        EXPECT_EQ(read.area, expected);
        const C64CharImage& image = *read.image;
        std::optional<int> fill;
        for (int cell = 0; cell < kCellCount; ++cell) {
            if (expected.ContainsCell(cell))
                continue;
            const auto at = static_cast<std::size_t>(cell);
            // Which code the fill gets is left to the reader. The first cell outside the area
            // names it, and the others have to agree.
            if (!fill)
                fill = image.ScreenCodes[at];
            ASSERT_EQ(image.ScreenCodes[at], *fill) << "cell " << cell;
            ASSERT_EQ(image.ColorRam[at], 0) << "cell " << cell;
        }
        // Makes sure the loop met a cell outside the area; without one, nothing above would have
        // been compared.
        ASSERT_TRUE(fill);
        EXPECT_EQ(image.Charset[static_cast<std::size_t>(*fill)], Char{});
    }
    // A whole-screen map is no area.
    const Bytes whole = Encode(Plain(9, 1));
    EXPECT_TRUE(ReadCharPadProject(whole.data(), whole.size()).area.Whole());
}

// The map block a project ends with: its width, height and a 16-bit number per cell.
Bytes MapBlockOf(const Project& p) {
    // The marker before the block is left out, because its number depends on the blocks before it
    // and version 5 has none. A 1 x 1 map showing character 0 gives the six bytes 1, 0, 1, 0, 0,
    // 0.
    Bytes out;
    Word(out, static_cast<unsigned>(p.mapWidth));
    Word(out, static_cast<unsigned>(p.mapHeight));
    for (unsigned cell : p.map)
        Word(out, cell);
    return out;
}

// A smaller map read and written again as the area exports write it gives the same map, in
// every file version; the project written reads back to the same screen and area.
TEST(CharPadFile, SmallerMapWrittenAgainIsTheSameMap) {
    const ReadCase cases[] = {
        {"version 5 multicolour", SmallMap(5, 1, 13, 4)},
        {"version 5 hires", SmallMap(5, 0, 40, 1)},
        {"version 6 multicolour", SmallMap(6, 1, 20, 25)},
        {"version 6 hires", SmallMap(6, 0, 7, 9)},
        {"version 7 multicolour", SmallMap(7, 1, 33, 17)},
        {"version 7 in one colour", Small()},
        {"version 8 multicolour", SmallMap(8, 1, 1, 1)},
        {"version 8 hires", SmallMap(8, 0, 40, 24)},
        {"version 9 multicolour", SmallMap(9, 1, 39, 25)},
        {"version 9 hires", SmallMap(9, 0, 16, 8)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Encode(c.project);
        const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
        ASSERT_TRUE(read.image) << read.error;
        // A whole-screen map would make the rest pass without testing an area.
        ASSERT_FALSE(read.area.Whole());
        const AreaConversion area = AreaOfLogo(*read.image, read.area, 256);
        EXPECT_TRUE(area.fits);
        const AreaParts parts = PartsOf(*read.image, area.cells, area.lowCode, area.highCode);
        const Bytes written = AreaCharPadBytes(parts);
        const Bytes map = MapBlockOf(c.project);
        // Keeps the step back from the end in the next line inside the written bytes.
        ASSERT_GT(written.size(), map.size());
        // The map comes last in the file, so its bytes can be compared without parsing the blocks
        // before it. They match only if the characters kept their numbers on the way in and out.
        EXPECT_TRUE(Bytes(written.end() - static_cast<std::ptrdiff_t>(map.size()), written.end()) ==
                    map);

        const LogoReadResult again = ReadCharPadProject(written.data(), written.size());
        ASSERT_TRUE(again.image) << again.error;
        EXPECT_EQ(again.area, read.area);
        EXPECT_EQ(again.image->BuildPrgImage(), read.image->BuildPrgImage());
    }
}

// The area's figures: its cells' modes, the codes the screen shows (the fill among them), and
// whether the charset fits the limit.
TEST(CharPadFile, AreaOfALogoCountsItsCellsAndCodes) {
    const Bytes bytes = Encode(SmallMap(7, 1, 10, 3)); // colours 8, 3, 12, 15, 1 by character
    const LogoReadResult read = ReadCharPadProject(bytes.data(), bytes.size());
    ASSERT_TRUE(read.image) << read.error;
    const AreaConversion area = AreaOfLogo(*read.image, read.area, 256);
    int multi = 0;
    int low = 255, high = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        // Colour RAM values from 8 up make a cell multicolour. The ten cells of a row go through
        // the five colours twice, and three of the five are 8 or more, so there are 6 such cells
        // in a row and 18 of the 30.
        if (read.area.ContainsCell(cell) && read.image->ColorRam[c] >= 8)
            ++multi;
        // The range of codes is taken over the whole screen and not just the area, so that the
        // fill's code is in it.
        low = std::min(low, read.image->ScreenCodes[c]);
        high = std::max(high, read.image->ScreenCodes[c]);
    }
    EXPECT_EQ(area.multi, multi);
    EXPECT_EQ(area.hires, 30 - multi);
    // Both kinds must occur, or a count that put all cells into one of them could pass.
    EXPECT_GT(multi, 0);
    EXPECT_LT(multi, 30);
    EXPECT_EQ(area.lowCode, low);
    EXPECT_EQ(area.highCode, high);
    EXPECT_EQ(area.cells, read.area);
    EXPECT_EQ(area.ownChars, read.image->GetCharCount());
    EXPECT_EQ(area.fontCodes, 0);
    // The limit is inclusive: a charset of exactly that many characters fits, and one character
    // more does not.
    EXPECT_FALSE(AreaOfLogo(*read.image, read.area, area.ownChars - 1).fits);
    EXPECT_TRUE(AreaOfLogo(*read.image, read.area, area.ownChars).fits);
}

// Every project cut short is refused, whichever block it ends in.
TEST(CharPadFile, EveryPrefixIsRefused) {
    const Project projects[] = {Plain(7, 1),        Plain(6, 0),       Plain(5, 1),
                                Plain(9, 1),        Plain(8, 0),       Tiled(7, 1, false),
                                Tiled(6, 2, false), Tiled(5, 2, true), Tiled(9, 2, false),
                                Tiled(8, 1, false), Tiled(5, 1, false)};
    for (const Project& p : projects) {
        SCOPED_TRACE(p.version);
        const Bytes bytes = Encode(p);
        // The whole project has to be read first; if it were refused anyway, refusing its prefixes
        // would show nothing.
        ASSERT_TRUE(ReadCharPadProject(bytes.data(), bytes.size()).image);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const LogoReadResult read = ReadCharPadProject(bytes.data(), n);
            ASSERT_FALSE(read.image) << "prefix " << n;
            // With fewer than three bytes the letters CTM are not complete and the reason may be
            // another. From three on the file counts as a project, even at exactly three, where
            // the version is still to come.
            if (n >= 3) {
                EXPECT_EQ(read.error, "The project ends before its data does.") << "prefix " << n;
            }
        }
    }
}

// Through the file: a project is told by its first bytes, whatever its size; a file of any
// other size that is no project is refused without reading it.
TEST(CharPadFile, LogoFilesAreReadAsProjectsByTheirFirstBytes) {
    testing::TempFolder folder;
    // The extension is that of a data file, so the name cannot be what tells the reader that this
    // is a project.
    const fs::path project = folder.path() / "named.prg";
    const Bytes bytes = Encode(Small());
    testing::WriteBytes(project, bytes);
    const LogoReadResult read = LoadLogoFile(project.string());
    ASSERT_TRUE(read.image) << read.error;
    const LogoReadResult direct = ReadCharPadProject(bytes.data(), bytes.size());
    ASSERT_TRUE(direct.image);
    EXPECT_EQ(read.image->BuildPrgImage(), direct.image->BuildPrgImage());

    const fs::path other = folder.path() / "other.ctm";
    // As long as the project above, 578 bytes, but without its first letters: the size does not
    // make a project either.
    testing::WriteBytes(other, Bytes(bytes.size(), 'x'));
    EXPECT_EQ(LoadLogoFile(other.string()).error,
              "The file has " + std::to_string(bytes.size()) + " bytes; a logo has 4074.");
    const fs::path tiny = folder.path() / "tiny.ctm";
    // Shorter than the three letters it would have to begin with, so it is judged by its size.
    testing::WriteBytes(tiny, Bytes{'C', 'T'});
    EXPECT_EQ(LoadLogoFile(tiny.string()).error, "The file has 2 bytes; a logo has 4074.");
}

} // namespace
} // namespace mosaikon
