// The area's exports: each assembler syntax assembled by its real assembler gives the raw
// files' bytes and the constants' values; the KickAssembler source keeps its manual's rules;
// the C source compiles to the same bytes; the CharPad map is the area's; the split programs
// load at their addresses.
#include "formats/AreaExports.h"
#include "tests/charimage/AreaLogo.h"
#include "tests/charimage/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::Shell;

// A strip of the photograph with a 64-character font, own codes from 96: the screen and its
// area parts.
struct Strip {
    // The whole screen is kept beside the parts cut from it, so that tests can compare each part
    // with the cells it came from.
    AreaConversion conversion;
    AreaParts parts;
};

Strip MakeStrip() {
    ScreenLayout layout;
    // Columns 3 to 36 and rows 17 to 23, that is 34 * 7 = 238 cells. The area starts away from the
    // corner and is narrower than the screen's 40 columns, so a lost offset or a wrong row length
    // shows up in the tests.
    layout.area = {3, 17, 34, 7};
    // The font fills codes 0 to 63, so 64 to 95 stay unused; the charset test expects zero bytes
    // there.
    layout.firstChar = 96;
    for (int code = 0; code < 64; ++code) {
        CharBytes c{};
        // Gives each character but the blank its own first byte, so that a font shifted by one
        // code is noticed: code 1 starts with 2, code 63 with 64.
        c[0] = static_cast<std::uint8_t>(code + 1);
        c[3] = 0x3C;
        // Code 32 is the space on the C64 and stays blank.
        layout.font.push_back(code == 32 ? CharBytes{} : c);
    }
    Strip s;
    s.conversion = testing::MakeAreaLogo("chelsea", layout, 100).conversion;
    s.parts =
        PartsOf(s.conversion.screen, layout.area, s.conversion.lowCode, s.conversion.highCode);
    return s;
}

const Strip& TheStrip() {
    // The picture is converted once, on the first call, and the tests share the result. It is
    // const, so no test can change what the next one sees.
    static const Strip strip = MakeStrip();
    return strip;
}

// Character set, screen, colours: the same order in which the exported sources lay out their data,
// because the assembled output is compared with this as one run of bytes.
Bytes RawBytes(const AreaParts& p) {
    Bytes out = p.charset;
    out.insert(out.end(), p.screen.begin(), p.screen.end());
    out.insert(out.end(), p.colorRam.begin(), p.colorRam.end());
    return out;
}

// The constants as bytes, in the order the drivers below list them.
Bytes ConstantBytes(const AreaParts& p) {
    const auto chars = p.charset.size() / 8;
    // The order must match ConstantList, entry by entry. The number of characters can reach 256,
    // which does not fit one byte, so it goes out as low and high byte: 256 gives 0x00, 0x01.
    return {static_cast<std::uint8_t>(p.area.x),
            static_cast<std::uint8_t>(p.area.y),
            static_cast<std::uint8_t>(p.area.w),
            static_cast<std::uint8_t>(p.area.h),
            static_cast<std::uint8_t>(p.firstCode),
            static_cast<std::uint8_t>(p.lastCode),
            p.background,
            p.multicolor1,
            p.multicolor2,
            static_cast<std::uint8_t>(chars & 0xFF),
            static_cast<std::uint8_t>(chars >> 8)};
}

// For "logo" this gives "logo_area_x,logo_area_y," and so on, ending in "<logo_chars,>logo_chars".
// The < and > take the low and high byte, a notation that the four assemblers below share.
std::string ConstantList(const std::string& label) {
    std::string list;
    for (const char* suffix : {"_area_x", "_area_y", "_area_width", "_area_height", "_first_code",
                               "_last_code", "_background", "_multicolor1", "_multicolor2"})
        list += label + suffix + ",";
    return list + "<" + label + "_chars,>" + label + "_chars";
}

// One assembler's way from an export to raw bytes. The driver is written as driver.s whatever the
// syntax, while the export takes the name in source, which the driver's include must repeat.
struct AssemblerCase {
    AsmSyntax syntax;
    const char* source;  // the file the export is saved as
    const char* driver;  // includes it and lists the constants; %L stands for the label
    const char* command; // assembles driver into out.bin, run in the folder
};

// GoogleTest finds this function by its name and prints the syntax in messages; without it, a
// parameter would be shown as raw bytes.
void PrintTo(const AssemblerCase& c, std::ostream* out) {
    *out << AsmSyntaxName(c.syntax);
}

// The MOSAIKON_ macros are string literals that merge with the options after them into one
// command. Each command is set to write plain bytes without a load address (--nostart, -t none, -f
// plain, -f3), so out.bin can be compared directly. The dasm driver is indented because dasm takes
// a word in the first column for a label.
const AssemblerCase kAssemblers[] = {
    {AsmSyntax::Tass64, "logo.s", "* = $1000\n.include \"logo.s\"\n.byte %L\n",
     MOSAIKON_64TASS " -q -Wall -Werror --nostart -o out.bin driver.s"},
    {AsmSyntax::Ca65, "logo.s", ".include \"logo.s\"\n.byte %L\n",
     MOSAIKON_CA65 " -o driver.o driver.s && " MOSAIKON_LD65 " -t none -o out.bin driver.o"},
    {AsmSyntax::Acme, "logo.a", "*= $1000\n!source \"logo.a\"\n!byte %L\n",
     MOSAIKON_ACME " -f plain -o out.bin driver.s"},
    {AsmSyntax::Dasm, "logo.asm",
     "        processor 6502\n        org $1000\n        include \"logo.asm\"\n        dc.b "
     "%L\n",
     MOSAIKON_DASM " driver.s -f3 -oout.bin"},
};

// Fixture for the tests that run once per row of kAssemblers. The plain TESTs named AreaAssembler
// further down do not use it.
class AreaAssembler : public ::testing::TestWithParam<AssemblerCase> {};

TEST_P(AreaAssembler, GivesTheRawFilesBytesAndTheConstants) {
    const AssemblerCase& c = GetParam();
    const AreaParts& parts = TheStrip().parts;
    // Without this check an empty area would compare equal to nothing and prove little.
    ASSERT_FALSE(parts.screen.empty());
    testing::TempFolder folder;
    const std::string label = "intro_logo";
    ASSERT_TRUE(SaveAreaAssembler(parts, c.syntax, label, (folder.path() / c.source).string()));
    std::string driver = c.driver;
    // Each driver holds %L once; the 2 is the length of that mark.
    driver.replace(driver.find("%L"), 2, ConstantList(label));
    std::ofstream(folder.path() / "driver.s") << driver;
    std::string errors;
    // The command runs inside the folder, because the driver includes the export by its bare name
    // and out.bin is written there.
    ASSERT_EQ(Shell("cd " + folder.path().string() + " && " + c.command, &errors), 0) << errors;
    Bytes expected = RawBytes(parts);
    const Bytes constants = ConstantBytes(parts);
    // The constants follow the data, since each driver includes the export before its own line of
    // bytes.
    expected.insert(expected.end(), constants.begin(), constants.end());
    EXPECT_EQ(testing::ReadBytes(folder.path() / "out.bin"), expected);
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, AreaAssembler, ::testing::ValuesIn(kAssemblers),
                         [](const auto& param) {
                             // A test's name may hold only letters, digits and underscores and
                             // must differ from the others in the suite. AsmSyntaxName serves as
                             // it is, except that 64tass becomes Tass64, as in the enum.
                             return std::string(AsmSyntaxName(param.param.syntax)) == "64tass"
                                        ? std::string("Tass64")
                                        : std::string(AsmSyntaxName(param.param.syntax));
                         });

// KickAssembler is not packaged: its source is read here by the rules of its manual - comments
// after //, constants as .const NAME = VALUE, labels as NAME:, bytes as .byte lists of $HH
// values, names of letters, digits and _ that start with a letter - and what it says must be
// the raw files' bytes and the constants' values.
TEST(AreaAssembler, KickAssemblerSourceKeepsItsManualsRules) {
    const AreaParts& parts = TheStrip().parts;
    const std::string source = AreaAssemblerSource(parts, AsmSyntax::KickAss, "intro");
    const std::regex comment(R"(\s*//.*)");
    // Takes a hexadecimal value of exactly two capital digits or a decimal one, with a comment
    // allowed behind it. The patterns are matched against whole lines, so stray text at either end
    // makes a line fail.
    const std::regex constant(
        R"(\.const ([A-Za-z][A-Za-z0-9_]*) = (\$[0-9A-F]{2}|[0-9]+)( //.*)?)");
    const std::regex label(R"(([A-Za-z][A-Za-z0-9_]*):)");
    const std::regex bytes(R"(\s+\.byte (\$[0-9A-F]{2})(,\$[0-9A-F]{2})*)");
    std::map<std::string, int> constants;
    std::map<std::string, Bytes> data;
    std::string current;
    std::istringstream in(source);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        std::smatch m;
        if (line.empty() || std::regex_match(line, comment))
            continue;
        if (std::regex_match(line, m, constant)) {
            const std::string v = m[2];
            // "$0B" is read as 11 from the part after the dollar sign, "34" as it stands.
            constants[m[1]] = v[0] == '$' ? std::stoi(v.substr(1), nullptr, 16) : std::stoi(v);
        } else if (std::regex_match(line, m, label)) {
            current = m[1];
            EXPECT_FALSE(data.count(current)) << current << " defined twice";
            // Makes an empty entry at once, so a second label of the same name is caught above
            // even if no bytes came between the two.
            data[current];
        } else if (std::regex_match(line, bytes)) {
            ASSERT_FALSE(current.empty()) << "bytes before any label, line " << lineNumber;
            // Steps from one dollar sign to the next; the pattern has already made sure that two
            // hexadecimal digits follow each. "  .byte $01,$3C" adds 1 and 60 to the current
            // label.
            for (std::size_t at = line.find('$'); at != std::string::npos;
                 at = line.find('$', at + 1))
                data[current].push_back(
                    static_cast<std::uint8_t>(std::stoi(line.substr(at + 1, 2), nullptr, 16)));
        } else {
            ADD_FAILURE() << "line " << lineNumber << " is none of KickAssembler's forms: " << line;
        }
    }
    // A label that never came gives an empty list here, so the comparison fails with a message
    // instead of stopping the test.
    EXPECT_EQ(data["intro_charset"], parts.charset);
    EXPECT_EQ(data["intro_screen"], parts.screen);
    EXPECT_EQ(data["intro_colorram"], parts.colorRam);
    EXPECT_EQ(constants["intro_area_x"], 3);
    EXPECT_EQ(constants["intro_area_y"], 17);
    EXPECT_EQ(constants["intro_area_width"], 34);
    EXPECT_EQ(constants["intro_area_height"], 7);
    EXPECT_EQ(constants["intro_first_code"], parts.firstCode);
    EXPECT_EQ(constants["intro_last_code"], parts.lastCode);
    EXPECT_EQ(constants["intro_background"], parts.background);
    EXPECT_EQ(constants["intro_chars"], static_cast<int>(parts.charset.size() / 8));
    // Eight constants are compared by name above. Ten in all, the nine suffixes of ConstantList
    // and _chars, means that none is missing and none is extra.
    EXPECT_EQ(constants.size(), 10u);
}

TEST(AreaParts, HoldTheAreaRowByRowAndTheCharsetUpToTheHighestCode) {
    const Strip& strip = TheStrip();
    const AreaParts& parts = strip.parts;
    const C64CharImage& screen = strip.conversion.screen;
    ASSERT_EQ(parts.screen.size(), 34u * 7u);
    ASSERT_EQ(parts.colorRam.size(), 34u * 7u);
    int highest = 0;
    for (std::size_t i = 0; i < parts.screen.size(); ++i) {
        // Turns a place in the area into a cell of the 40-column screen: i = 0 is 17 * 40 + 3 =
        // 683, and i = 34, the start of the next row, is 18 * 40 + 3 = 723.
        const auto cell = static_cast<std::size_t>((17 + i / 34) * 40 + 3 + i % 34);
        EXPECT_EQ(parts.screen[i], screen.ScreenCodes[cell]) << i;
        EXPECT_EQ(parts.colorRam[i], screen.ColorRam[cell]) << i;
        highest = std::max<int>(highest, parts.screen[i]);
    }
    // The set starts at code 0, not at the first own code, so the codes on the screen need no
    // shifting: a highest code of 200 would mean 201 characters, 1608 bytes.
    EXPECT_EQ(parts.charset.size(), 8u * static_cast<std::size_t>(highest + 1));
    EXPECT_EQ(parts.lastCode, highest);
    EXPECT_EQ(parts.firstCode, 96);
    // The font and the unused codes between it and the first own code travel as they are.
    EXPECT_EQ(parts.charset[8], 2);
    for (std::size_t at = 8 * 64; at < 8 * 96; ++at)
        EXPECT_EQ(parts.charset[at], 0) << at;
}

TEST(AreaParts, CSourceCompilesToTheSameBytes) {
    const AreaParts& parts = TheStrip().parts;
    testing::TempFolder folder;
    const std::string dir = folder.path().string();
    // The name is passed without an extension; strip.h and strip.c must come out of it, with
    // strip_ and STRIP_ before the names inside.
    ASSERT_TRUE(SaveAreaCSource(parts, dir + "/strip"));
    // The host program writes the three arrays and then six constants as text. Using sizeof on the
    // arrays compiles only if the header declares them with their sizes.
    std::ofstream(folder.path() / "main.c")
        << "#include <stdio.h>\n#include \"strip.h\"\n"
           "int main(void) {\n"
           "    fwrite(strip_charset, 1, sizeof strip_charset, stdout);\n"
           "    fwrite(strip_screen, 1, sizeof strip_screen, stdout);\n"
           "    fwrite(strip_colorram, 1, sizeof strip_colorram, stdout);\n"
           "    printf(\"%d %d %d %d %d %d\", STRIP_AREA_X, STRIP_AREA_Y, STRIP_AREA_WIDTH,\n"
           "           STRIP_AREA_HEIGHT, STRIP_FIRST_CODE, STRIP_LAST_CODE);\n"
           "    return 0;\n}\n";
    std::string errors;
    // Any warning is an error here, so the exported source has to be clean C99 and not just
    // compile.
    ASSERT_EQ(Shell("cd " + dir +
                        " && gcc -std=c99 -Wall -Wextra -pedantic -Werror -o host main.c "
                        "strip.c",
                    &errors),
              0)
        << errors;
    ASSERT_EQ(std::system(("cd " + dir + " && ./host > out.bin").c_str()), 0);
    Bytes expected = RawBytes(parts);
    // Must repeat the printf format above to the character: "3 17 34 7 96 " and the last code,
    // with no line end.
    const std::string place =
        "3 17 34 7 " + std::to_string(parts.firstCode) + " " + std::to_string(parts.lastCode);
    expected.insert(expected.end(), place.begin(), place.end());
    EXPECT_EQ(testing::ReadBytes(folder.path() / "out.bin"), expected);
}

TEST(AreaParts, CharPadMapIsTheArea) {
    const AreaParts& parts = TheStrip().parts;
    const Bytes ctm = AreaCharPadBytes(parts);
    // The map block is the last: its marker, the width and height, a word per cell.
    const std::size_t map = ctm.size() - 4 - 2 * parts.screen.size();
    ASSERT_GT(map, 2u);
    EXPECT_EQ(ctm[map - 2], 0xDA);
    EXPECT_EQ(ctm[map - 1], 0xB2);
    EXPECT_EQ(ctm[map] | (ctm[map + 1] << 8), 34);
    EXPECT_EQ(ctm[map + 2] | (ctm[map + 3] << 8), 7);
    // The characters' block holds 256 and the coloured copies.
    const int chars = (ctm[14] | (ctm[15] << 8)) + 1;
    EXPECT_GE(chars, 256);
    for (std::size_t i = 0; i < parts.screen.size(); ++i) {
        const int number = ctm[map + 4 + 2 * i] | (ctm[map + 5 + 2 * i] << 8);
        // A cell keeps its screen code or points to one of the copies, which are numbered from 256
        // on.
        EXPECT_TRUE(number == parts.screen[i] || number >= 256) << i;
    }
}

TEST(SplitPrograms, LoadTheRowsAtTheirAddresses) {
    const Strip& strip = TheStrip();
    const C64CharImage& screen = strip.conversion.screen;
    struct Case {
        SplitAddresses addresses;
        unsigned charset, screenRows, colourRows; // the load addresses
    };
    // The first case leaves the addresses at their defaults. The area starts in row 17, so the
    // screen and colour programs load 17 * 40 = 680 bytes past their base: 0x0400 becomes 0x06A8
    // and 0xD800 becomes 0xDAA8.
    const Case cases[] = {
        {{}, 0x2000, 0x0400 + 40 * 17, 0xD800 + 40 * 17},
        {{0x3000, 0x4400, 0xD800}, 0x3000, 0x4400 + 680, 0xD800 + 680},
    };
    for (const Case& c : cases) {
        const auto programs = SplitPrograms(screen, strip.parts, c.addresses, "out/strip");
        ASSERT_TRUE(programs);
        ASSERT_EQ(programs->size(), 3u);
        const auto loadAddress = [](const SplitProgram& p) {
            // A program file begins with its load address, low byte first: 0x00, 0x20 is 0x2000.
            // This is also why the data is compared from byte 2 on.
            return static_cast<unsigned>(p.bytes[0] | (p.bytes[1] << 8));
        };
        const SplitProgram& charset = (*programs)[0];
        const SplitProgram& rows = (*programs)[1];
        const SplitProgram& colours = (*programs)[2];
        EXPECT_EQ(charset.name, "out/strip-charset.prg");
        EXPECT_EQ(rows.name, "out/strip-screen.prg");
        EXPECT_EQ(colours.name, "out/strip-colour.prg");
        EXPECT_EQ(loadAddress(charset), c.charset);
        EXPECT_EQ(loadAddress(rows), c.screenRows);
        EXPECT_EQ(loadAddress(colours), c.colourRows);
        EXPECT_EQ(Bytes(charset.bytes.begin() + 2, charset.bytes.end()), strip.parts.charset);
        // Full rows of 40, not just the area's 34 columns: a program loads as one unbroken run, so
        // the cells on both sides of the area travel along.
        ASSERT_EQ(rows.bytes.size(), 2u + 40u * 7u);
        ASSERT_EQ(colours.bytes.size(), 2u + 40u * 7u);
        // Loaded at its address, each byte lands on its cell of the screen.
        for (std::size_t i = 0; i < 40u * 7u; ++i) {
            // With the default addresses, i = 0 gives 0x06A8 - 0x0400 = cell 680, column 0 of row
            // 17. The colours use the same cell number, as their rows start equally far from their
            // base.
            const std::size_t cell = (loadAddress(rows) - c.addresses.screen) + i;
            EXPECT_EQ(rows.bytes[2 + i], screen.ScreenCodes[cell]) << i;
            EXPECT_EQ(colours.bytes[2 + i], screen.ColorRam[cell]) << i;
        }
    }
    EXPECT_FALSE(SplitPrograms(screen, strip.parts, {0xFC00, 0x0400, 0xD800}, "x"));
    // From 0xFF00 the area's first row would start at 65280 + 680 = 65960, past the last address
    // 65535.
    EXPECT_FALSE(SplitPrograms(screen, strip.parts, {0x2000, 0xFF00, 0xD800}, "x"));
}

TEST(SplitPrograms, AddressesAreReadInEveryForm) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> value;
    };
    // An empty optional means the text is refused. Zero is a valid address, so it could not serve
    // as the sign of failure. 65535 is the highest value accepted, and the whole text must be used
    // up: the "a" in "12a" and the blank after "$3000" each spoil it.
    const Case cases[] = {{"$3000", 0x3000}, {"0x3000", 0x3000}, {"0XD800", 0xD800},
                          {"12288", 12288},  {"$ffff", 0xFFFF},  {"0", 0},
                          {"65536", {}},     {"$10000", {}},     {"", {}},
                          {"$", {}},         {"12a", {}},        {"-1", {}},
                          {"0x", {}},        {"$3000 ", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAddress(c.text), c.value);
    }
}

TEST(AreaAssembler, LabelsAreNamesAndComeFromTheFileName) {
    for (const char* good : {"logo", "Intro_2", "a"})
        EXPECT_TRUE(IsLabel(good)) << good;
    // A label must start with a letter and hold only letters, digits and underscores; the last
    // entry has only such characters but is 33 long, which is too many.
    for (const char* bad :
         {"", "2logo", "_logo", "lo-go", "lo go", "abcdefghijklmnopqrstuvwxyz0123456"})
        EXPECT_FALSE(IsLabel(bad)) << bad;
    // The folder and the extension go, and the dash becomes an underscore.
    EXPECT_EQ(LabelFromFileName("out/intro-logo.asm"), "intro_logo");
    // A label may not start with a digit, so "logo_" is put in front.
    EXPECT_EQ(LabelFromFileName("2024.s"), "logo_2024");
    // Only validity is checked here, as a name that starts with its dot may leave nothing before
    // the extension.
    EXPECT_TRUE(IsLabel(LabelFromFileName("x/.hidden")));
}

} // namespace
} // namespace mosaikon
