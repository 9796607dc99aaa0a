// A logo saved before, read back with --logo: every output made from it (and from the CharPad
// project written with it) is the file the picture's own run writes, the PRG comes back byte
// for byte, and a file that is no logo stops the run with its reason.
#include "cli/Converter.h"

#include "CliTestSupport.h"
#include "formats/LogoFile.h"
#include "formats/ToolchainExports.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mosaikon::cli {
namespace {

using testing::Photo;
using testing::ReadBytes;
using testing::RunInProcess;
using testing::RunResult;
using testing::ScratchDir;

// Every output of a run, written into the folder under fixed names.
std::vector<std::string> AllOutputs(const std::filesystem::path& folder) {
    // The --raw and --c values are stems, not file names: "raw" gives raw-charset.bin,
    // raw-screen.bin and raw-colour.bin, and "logo" gives logo.h and logo.c.
    const auto at = [&folder](const char* name) { return (folder / name).string(); };
    return {"--prg",        at("logo.prg"), "--runnable-prg", at("run.prg"),  "--raw",
            at("raw"),      "--asm",        at("logo.s"),     "--c",          at("logo"),
            "--ctm",        at("logo.ctm"), "--d64",          at("logo.d64"), "--png",
            at("logo.png"), "--bmp",        at("logo.bmp"),   "--scale",      "2"};
}

// The files that the options of AllOutputs lead to: nine output options give twelve files, as
// --raw writes three and --c two. An output added there but not here would go uncompared.
const char* const kOutputFiles[] = {
    "logo.prg", "run.prg", "raw-charset.bin", "raw-screen.bin", "raw-colour.bin", "logo.s",
    "logo.h",   "logo.c",  "logo.ctm",        "logo.d64",       "logo.png",       "logo.bmp"};

// Every output file is there and has the bytes of the other run's.
void ExpectTheSameOutputs(const std::filesystem::path& made,
                          const std::filesystem::path& expected) {
    for (const char* name : kOutputFiles) {
        const auto bytes = ReadBytes(made / name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == ReadBytes(expected / name)) << name;
    }
}

// Takes args by value, so the caller's list stays as it was; more goes to the end, which keeps the
// picture path last.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(Logo, EveryOutputFromTheLogoIsTheOnePictureRunWrites) {
    ScratchDir dir;
    for (const char* folder : {"picture", "logo", "saved"})
        std::filesystem::create_directory(dir.path() / folder);
    const std::vector<std::string> road = {"-q",  "--dither",  "stevenson-arce", "--max-chars",
                                           "176", "--palette", "pepto"};
    RunResult run =
        RunInProcess(With(With(road, AllOutputs(dir.path() / "picture")), {Photo("coffee.png")}));
    ASSERT_EQ(run.code, kExitOk) << run.err;
    std::filesystem::copy_file(dir / "picture/logo.prg", dir / "saved/coffee.prg");
    // The logo file has the picture's name, so the disk names agree too.
    run = RunInProcess(With({"-q", "--palette", "pepto", "--logo", dir / "saved/coffee.prg"},
                            AllOutputs(dir.path() / "logo")));
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectTheSameOutputs(dir.path() / "logo", dir.path() / "picture");
    EXPECT_TRUE(ReadBytes(dir.path() / "logo/logo.prg") == ReadBytes(dir / "saved/coffee.prg"));
}

// The CharPad project a picture's run writes, read back with --logo: every output is the one
// the picture's run writes, in both resolutions (multicolour and hires cells, characters
// shown in several colours, which the project holds as coloured copies).
TEST(Logo, EveryOutputFromTheCharPadProjectIsTheOnePictureRunWrites) {
    for (const char* resolution : {"multi-hires", "multi-only"}) {
        SCOPED_TRACE(resolution);
        ScratchDir dir;
        for (const char* folder : {"picture", "logo", "saved"})
            std::filesystem::create_directory(dir.path() / folder);
        const std::vector<std::string> road = {"-q", "--resolution", resolution, "--max-chars",
                                               "200"};
        RunResult run = RunInProcess(
            With(With(road, AllOutputs(dir.path() / "picture")), {Photo("chelsea.png")}));
        ASSERT_EQ(run.code, kExitOk) << run.err;
        std::filesystem::copy_file(dir / "picture/logo.ctm", dir / "saved/chelsea.ctm");
        run = RunInProcess(
            With({"-q", "--logo", dir / "saved/chelsea.ctm"}, AllOutputs(dir.path() / "logo")));
        ASSERT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        ExpectTheSameOutputs(dir.path() / "logo", dir.path() / "picture");
    }
}

// A CharPad project of an area (its map smaller than the screen), read back with --logo: the
// area exports write the same map again, the report names the area, and the data file holds
// the map at the top left with the fill around it.
TEST(Logo, SmallerMapIsAnAreaWhoseExportsWriteTheSameMap) {
    ScratchDir dir;
    for (const char* folder : {"picture", "logo"})
        std::filesystem::create_directory(dir.path() / folder);
    const auto outputs = [](const std::filesystem::path& folder) {
        return std::vector<std::string>{"--ctm", (folder / "logo.ctm").string(),
                                        "--raw", (folder / "raw").string(),
                                        "--prg", (folder / "logo.prg").string()};
    };
    RunResult run =
        RunInProcess(With({"-q", "--area", "5,3,21,7", "--max-chars", "96"},
                          With(outputs(dir.path() / "picture"), {Photo("coffee.png")})));
    ASSERT_EQ(run.code, kExitOk) << run.err;
    run = RunInProcess(With({"--logo", dir / "picture/logo.ctm"}, outputs(dir.path() / "logo")));
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out.rfind("Area: 0, 0, 21 x 7 cells\n", 0), 0u) << run.out;
    for (const char* name : {"logo.ctm", "raw-screen.bin", "raw-colour.bin"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadBytes(dir.path() / "logo" / name);
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadBytes(dir.path() / "picture" / name));
    }
    EXPECT_EQ(ReadBytes(dir.path() / "logo/raw-screen.bin").size(), 21u * 7u);

    // The data file: the area's cells at the top left, each of the others the fill.
    const auto screen = ReadBytes(dir.path() / "picture/raw-screen.bin");
    const auto colours = ReadBytes(dir.path() / "picture/raw-colour.bin");
    LogoReadResult read = LoadLogoFile(dir / "logo/logo.prg");
    ASSERT_TRUE(read.image) << read.error;
    EXPECT_TRUE(read.area.Whole());
    const C64CharImage& image = *read.image;
    const int fill = image.ScreenCodes[kCellCount - 1];
    EXPECT_EQ(image.Charset[static_cast<std::size_t>(fill)], (std::array<std::uint8_t, 8>{}));
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int row = cell / kScreenColumns;
        const int column = cell % kScreenColumns;
        const auto at = static_cast<std::size_t>(cell);
        if (row < 7 && column < 21) {
            const auto i = static_cast<std::size_t>(row * 21 + column);
            ASSERT_EQ(image.ScreenCodes[at], screen[i]) << cell;
            ASSERT_EQ(image.ColorRam[at], colours[i]) << cell;
        } else {
            ASSERT_EQ(image.ScreenCodes[at], fill) << cell;
            ASSERT_EQ(image.ColorRam[at], 0) << cell;
        }
    }
}

// A logo with more characters than --max-chars is merged down as the Reduce button does.
TEST(Logo, MaxCharsReducesTheLogo) {
    ScratchDir dir;
    ASSERT_EQ(RunInProcess({"-q", "--prg", dir / "big.prg", Photo("coffee.png")}).code, kExitOk);
    const RunResult run = RunInProcess({"--logo", dir / "big.prg", "--max-chars", "128", "--prg",
                                        dir / "small.prg", "--no-reduce", "--d64", dir / "x.d64"});
    EXPECT_EQ(run.code, kExitFileError); // --no-reduce: the logo does not fit
    EXPECT_NE(run.err.find("x.d64: Can't save picture! The charset holds"), std::string::npos)
        << run.err;
    // The PRG was asked for too, yet the run that fails on the disk image must not leave it
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "small.prg"));

    const RunResult reduced =
        RunInProcess({"--logo", dir / "big.prg", "--max-chars", "128", "--prg", dir / "small.prg"});
    ASSERT_EQ(reduced.code, kExitOk) << reduced.err;
    EXPECT_NE(reduced.out.find("After Reduce: Charset size: 128\n"), std::string::npos)
        << reduced.out;
    // The expected bytes come from the library itself: load the same file, set the limit, reduce,
    // build the program file.
    LogoReadResult big = LoadLogoFile(dir / "big.prg");
    ASSERT_TRUE(big.image);
    big.image->SetMaxChars(128);
    ReduceToFit(*big.image, 128);
    const auto& expected = big.image->BuildPrgImage();
    EXPECT_TRUE(ReadBytes(dir / "small.prg") ==
                std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST(Logo, FileThatIsNoLogoStopsTheRunWithItsReason) {
    ScratchDir dir;
    ASSERT_EQ(RunInProcess({"-q", "--png", dir / "pic.png", Photo("coffee.png")}).code, kExitOk);
    std::vector<std::uint8_t> basic(kPrgFileSize, 0);
    basic[0] = 0x01;
    basic[1] = 0x08;
    testing::WriteBytes(dir / "run.prg", basic);
    std::vector<std::uint8_t> badColour(kPrgFileSize, 0);
    badColour[1] = 0x3C;
    badColour[2 + 5] = 0x1F;
    testing::WriteBytes(dir / "colour.prg", badColour);
    testing::WriteBytes(dir / "later.ctm", {'C', 'T', 'M', 10, 0, 0, 0});
    testing::WriteBytes(dir / "short.ctm", {'C', 'T', 'M', 7, 0, 0, 0});
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {dir / "run.prg", "The file loads at $0801; a logo loads at $3C00."},
        {dir / "pic.png", "The file has "},
        {dir / "colour.prg",
         "The colour RAM value of cell 5 (column 5, row 0) is 31; colour codes are 0-15."},
        {dir / "missing.prg", "The file cannot be opened."},
        {dir / "later.ctm", "The project has file version 10; versions 5 to 9 are read."},
        {dir / "short.ctm", "The project ends before its data does."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = RunInProcess({"--logo", c.file, "--prg", dir / "out.prg"});
        EXPECT_EQ(run.code, kExitFileError);
        EXPECT_EQ(run.err.rfind(c.file + ": Can't load logo! " + c.reason, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.prg"));
    }
}

} // namespace
} // namespace mosaikon::cli
