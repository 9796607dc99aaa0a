// The converter's options for a logo in part of the screen and at chosen codes: what they
// turn into, what is refused (and then nothing is written), and the files of such a logo.
#include "cli/CliOptions.h"
#include "formats/LogoFile.h"
#include "palette/PaletteModel.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace mosaikon::cli {
namespace {

using testing::Photo;
using testing::ReadBytes;
using testing::RunInProcess;
using testing::ScratchDir;
using testing::WriteBytes;

// A raw font: code 32 empty, every other character different (its first row is code + 1).
std::vector<std::uint8_t> FontBytes(std::size_t chars) {
    std::vector<std::uint8_t> bytes(8 * chars);
    for (std::size_t code = 0; code < chars; ++code)
        if (code != 32)
            for (std::size_t row = 0; row < 8; ++row)
                bytes[8 * code + row] = static_cast<std::uint8_t>(row == 0 ? code + 1 : code * row);
    return bytes;
}

TEST(LayoutOptions, AreTakenIntoTheLayout) {
    ScratchDir dir;
    WriteBytes(dir / "font.bin", FontBytes(64));
    std::vector<std::uint8_t> prg = {0x00, 0x30};
    const auto raw = FontBytes(32);
    prg.insert(prg.end(), raw.begin(), raw.end());
    WriteBytes(dir / "font.prg", prg);
    struct Case {
        std::vector<std::string> args;
        CellArea area;
        int first;
        std::size_t reserved;
        std::size_t fontChars;
        int maxChars;
    };
    const Case cases[] = {
        {{}, {}, 0, 0, 0, 256},
        {{"--area", "4,8,32,8"}, {4, 8, 32, 8}, 0, 0, 0, 256},
        {{"--first-char", "64"}, {}, 64, 0, 0, 192}, // the budget: every free code
        {{"--first-char", "64", "--max-chars", "128"}, {}, 64, 0, 0, 128},
        {{"--reserve", "0-63,96,224-255"}, {}, 0, 97, 0, 159},
        {{"--font", dir / "font.bin"}, {}, 0, 0, 64, 192},
        {{"--font", dir / "font.prg", "--fill-char", "200"}, {}, 0, 0, 32, 224},
        {{"--font", dir / "font.prg", "--fill-char", "200", "--area", "0,0,40,5"},
         {0, 0, 40, 5},
         0,
         0,
         32,
         223},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("p.png");
        const ParseOutcome parsed = ParseCommandLine(args);
        SCOPED_TRACE(args.front());
        ASSERT_EQ(parsed.kind, ParseOutcome::Kind::Run) << parsed.message;
        const ScreenLayout& layout = parsed.options.layout;
        EXPECT_EQ(layout.area, c.area);
        EXPECT_EQ(layout.firstChar, c.first);
        EXPECT_EQ(layout.reserved.count(), c.reserved);
        EXPECT_EQ(layout.font.size(), c.fontChars);
        EXPECT_EQ(parsed.options.maxChars, c.maxChars);
        EXPECT_EQ(layout.IsDefault(), c.args.empty());
    }
    const auto parsed = ParseCommandLine({"--font", dir / "font.prg", "p.png"});
    ASSERT_EQ(parsed.options.layout.font.size(), 32u);
    EXPECT_EQ(parsed.options.layout.font[1][0], 2); // the load address is not a character
}

TEST(LayoutOptions, RefusalsAreUsageErrorsAndWriteNothing) {
    ScratchDir dir;
    WriteBytes(dir / "odd.bin", std::vector<std::uint8_t>(13, 1));
    WriteBytes(dir / "big.bin", std::vector<std::uint8_t>(4096, 1));
    WriteBytes(dir / "font.bin", FontBytes(64));
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--area", "30,0,11,25"}, "inside the 40 x 25 screen"},
        {{"--area", "0,0,40"}, "four whole numbers"},
        {{"--area", "0,0,0,4"}, "at least one cell"},
        {{"--font", dir / "odd.bin"}, "not a multiple of 8"},
        {{"--font", dir / "big.bin"}, "more than 256"},
        {{"--font", dir / "missing.bin"}, "--font"},
        {{"--font", dir / "font.bin", "--max-chars", "200"}, "192 codes left free"},
        {{"--first-char", "200", "--max-chars", "128"}, "56 codes left free"},
        {{"--reserve", "0-255"}, "no code"},
        {{"--reserve", "3-1"}, "--reserve"},
        {{"--first-char", "256"}, "--first-char"},
        {{"--fill-colour", "16"}, "--fill-colour"},
        {{"--pad", "16"}, "--pad"},
        {{"--logo", "a.prg", "--area", "0,0,8,8"}, "needs a picture"},
        {{"--asm-syntax", "acme"}, "needs --asm"},
        {{"--asm-syntax", "nasm", "--asm", dir / "a.s"}, "--asm-syntax"},
        {{"--label", "x", "--split-prg", dir / "s"}, "needs --asm"},
        {{"--label", "2x", "--asm", dir / "a.s"}, "is not a name"},
        {{"--charset-address", "$3000"}, "needs --split-prg"},
        {{"--screen-address", "$10000", "--split-prg", dir / "s"}, "not an address"},
        {{"--charset-address", "$F900", "--split-prg", dir / "s"}, "past $FFFF"},
        {{"--colour-address", "$FD00", "--area", "0,20,8,5", "--split-prg", dir / "s"},
         "past $FFFF"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args.front() + " " + args.at(1));
        args.insert(args.end(), {"--prg", dir / "out.prg"});
        if (args.front() != "--logo")
            args.push_back(Photo("coffee.png"));
        const auto run = RunInProcess(args);
        EXPECT_EQ(run.code, kExitUsage);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.prg"));
        EXPECT_FALSE(std::filesystem::exists(dir / "a.s"));
        EXPECT_FALSE(std::filesystem::exists(dir / "s-screen.prg"));
    }
}

struct Screen {
    std::vector<std::uint8_t> prg;
    int Code(int cell) const { return prg[kPrgScreenOffset + static_cast<std::size_t>(cell)]; }
    int Colour(int cell) const { return prg[kPrgColorRamOffset + static_cast<std::size_t>(cell)]; }
    std::vector<std::uint8_t> Char(int code) const {
        const auto at = prg.begin() + static_cast<long>(kPrgCharsetOffset) + 8 * code;
        return {at, at + 8};
    }
};

// A strip of the photograph in the middle of the screen: outside it the fill, the pad around
// the picture (kept aspect, narrower than the strip) in the input picture, the output picture
// the program file drawn, and the own characters at their codes.
TEST(LayoutRun, StripWithFillPadAndCodes) {
    ScratchDir dir;
    const auto run =
        RunInProcess({"--area", "4,8,32,8", "--keep-aspect", "--pad", "6", "--fill-colour", "3",
                      "--first-char", "64", "--reserve", "96-127", "--prg", dir / "a.prg", "--bmp",
                      dir / "a.bmp", "--input-bmp", dir / "in.bmp", Photo("coffee.png")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.out.find("Area cells: 256 / Hires: "), std::string::npos) << run.out;
    const Screen screen{ReadBytes(dir / "a.prg")};
    ASSERT_EQ(screen.prg.size(), kPrgFileSize);
    const CellArea area{4, 8, 32, 8};
    const int fill = screen.Code(0);
    EXPECT_EQ(screen.Char(fill), std::vector<std::uint8_t>(8, 0)); // an empty character
    std::set<int> own;
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (!area.ContainsCell(cell)) {
            EXPECT_EQ(screen.Code(cell), fill) << cell;
            EXPECT_EQ(screen.Colour(cell), 3) << cell;
        } else {
            own.insert(screen.Code(cell));
        }
    }
    own.insert(fill);
    for (const int code : own) {
        EXPECT_GE(code, 64);
        EXPECT_FALSE(code >= 96 && code <= 127) << code;
    }
    EXPECT_NE(run.out.find("Own chars: " + std::to_string(own.size()) + " (codes 64-"),
              std::string::npos)
        << run.out;
    // Nothing below the first code is a character.
    for (int code = 0; code < 64; ++code)
        EXPECT_EQ(screen.Char(code), std::vector<std::uint8_t>(8, 0)) << code;

    // The input picture is the strip: 600 x 400 kept in aspect into 256 x 64 is 96 pixels
    // wide from x = 80, and the bands beside it take the pad colour.
    const auto input = testing::ReadBmp32Pixels(ReadBytes(dir / "in.bmp"), 256, 64);
    ASSERT_EQ(input.size(), 256u * 64u);
    const std::uint32_t pad = SwapRedBlue(VicePreset()[6]) & 0xFFFFFFu;
    int padded = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            if (x < 80 || x >= 176)
                padded += input[static_cast<std::size_t>(y) * 256 + x] == pad;
    EXPECT_EQ(padded, 160 * 64);

    // The output picture is the program file drawn.
    const LogoReadResult logo = LoadLogoFile(dir / "a.prg");
    ASSERT_TRUE(logo.image) << logo.error;
    Picture drawn;
    DrawCharImage(*logo.image, drawn, VicePreset());
    EXPECT_TRUE(testing::ReadBmp32Pixels(ReadBytes(dir / "a.bmp"), 320, 200) == drawn.pixels);
}

// A 64-character font: its bytes stand at codes 0-63 of every charset written, the fill is its
// space, and no own character takes a font code.
TEST(LayoutRun, FontIsKeptAndItsSpaceFills) {
    ScratchDir dir;
    const auto font = FontBytes(64);
    WriteBytes(dir / "font.bin", font);
    const auto run =
        RunInProcess({"--area", "0,17,40,8", "--font", dir / "font.bin", "--prg", dir / "a.prg",
                      "--runnable-prg", dir / "run.prg", Photo("chelsea.png")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    const Screen screen{ReadBytes(dir / "a.prg")};
    ASSERT_EQ(screen.prg.size(), kPrgFileSize);
    EXPECT_TRUE(std::equal(font.begin(), font.end(),
                           screen.prg.begin() + static_cast<long>(kPrgCharsetOffset)));
    EXPECT_EQ(screen.Code(0), 32);
    EXPECT_EQ(screen.Code(17 * 40 - 1), 32);
    for (int cell = 17 * 40; cell < 25 * 40; ++cell) {
        const int code = screen.Code(cell);
        EXPECT_TRUE(code >= 64 || code == 32) << cell << ": " << code;
    }
    // The runnable program carries the font too, behind its routine.
    const auto runnable = ReadBytes(dir / "run.prg");
    EXPECT_NE(std::search(runnable.begin(), runnable.end(), font.begin(), font.end()),
              runnable.end());
}

// The area's files: the raw parts are the area's rows, the source takes the syntax and the
// label asked for, the split programs load the rows at their addresses; the program file is
// still the whole screen.
TEST(LayoutRun, AreaOutputsHoldTheArea) {
    ScratchDir dir;
    const auto run =
        RunInProcess({"-q", "--area", "5,10,30,6", "--first-char", "128", "--prg", dir / "a.prg",
                      "--raw", dir / "r", "--asm", dir / "intro.asm", "--asm-syntax", "kickass",
                      "--split-prg", dir / "s", "--screen-address", "0x4400", Photo("rocket.jpg")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    const Screen screen{ReadBytes(dir / "a.prg")};
    ASSERT_EQ(screen.prg.size(), kPrgFileSize);
    const auto rawScreen = ReadBytes(dir / "r-screen.bin");
    const auto rawColour = ReadBytes(dir / "r-colour.bin");
    ASSERT_EQ(rawScreen.size(), 30u * 6u);
    ASSERT_EQ(rawColour.size(), 30u * 6u);
    int highest = 0;
    for (int i = 0; i < 30 * 6; ++i) {
        const int cell = (10 + i / 30) * 40 + 5 + i % 30;
        EXPECT_EQ(rawScreen[static_cast<std::size_t>(i)], screen.Code(cell)) << i;
        EXPECT_EQ(rawColour[static_cast<std::size_t>(i)], screen.Colour(cell)) << i;
        highest = std::max<int>(highest, rawScreen[static_cast<std::size_t>(i)]);
    }
    highest = std::max(highest, screen.Code(0)); // the fill
    const auto charset = ReadBytes(dir / "r-charset.bin");
    ASSERT_EQ(charset.size(), 8u * static_cast<std::size_t>(highest + 1));
    EXPECT_TRUE(std::equal(charset.begin(), charset.end(),
                           screen.prg.begin() + static_cast<long>(kPrgCharsetOffset)));

    std::ifstream in(dir / "intro.asm");
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(source.find(".const intro_area_x = 5\n"), std::string::npos) << source;
    EXPECT_NE(source.find(".const intro_first_code = 128\n"), std::string::npos);
    EXPECT_NE(source.find("intro_screen:\n"), std::string::npos);

    const auto rows = ReadBytes(dir / "s-screen.prg");
    ASSERT_EQ(rows.size(), 2u + 40u * 6u);
    EXPECT_EQ(rows[0] | (rows[1] << 8), 0x4400 + 400);
    EXPECT_TRUE(std::equal(rows.begin() + 2, rows.end(),
                           screen.prg.begin() + static_cast<long>(kPrgScreenOffset) + 400));
    const auto colours = ReadBytes(dir / "s-colour.prg");
    EXPECT_EQ(colours[0] | (colours[1] << 8), 0xD800 + 400);
    const auto chars = ReadBytes(dir / "s-charset.prg");
    EXPECT_EQ(chars[0] | (chars[1] << 8), 0x2000);
    EXPECT_TRUE(std::equal(chars.begin() + 2, chars.end(), charset.begin(), charset.end()));
}

// Without the new options the assembler source is today's; with a syntax or a label it is
// the whole screen's in that form.
TEST(LayoutRun, PlainLogoTakesTheSyntaxAskedFor) {
    ScratchDir dir;
    ASSERT_EQ(RunInProcess({"-q", "--asm", dir / "plain.s", Photo("coffee.png")}).code, kExitOk);
    ASSERT_EQ(RunInProcess(
                  {"-q", "--asm", dir / "my-logo.s", "--asm-syntax", "dasm", Photo("coffee.png")})
                  .code,
              kExitOk);
    std::ifstream plainIn(dir / "plain.s"), dasmIn(dir / "my-logo.s");
    const std::string plain((std::istreambuf_iterator<char>(plainIn)),
                            std::istreambuf_iterator<char>());
    const std::string dasm((std::istreambuf_iterator<char>(dasmIn)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(plain.find("logo_charset:\n"), std::string::npos);
    EXPECT_EQ(plain.find("area"), std::string::npos);
    EXPECT_NE(dasm.find("my_logo_area_width equ 40\n"), std::string::npos) << dasm;
    EXPECT_NE(dasm.find("        dc.b "), std::string::npos);
}

} // namespace
} // namespace mosaikon::cli
