// Outputs that would land on each other or on the picture: refused as usage errors naming the
// options, before anything is written, also through links, hard links, linked folders,
// {name} and the raw and C suffixes; the same for an output on the palette file it reads.
// The near misses still run.
#include "cli/Batch.h"
#include "cli/CliOptions.h"
#include "cli/Converter.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace mosaikon::cli {
namespace {

namespace fs = std::filesystem;
using testing::Photo;
using testing::ReadBytes;
using testing::RunInProcess;
using testing::RunResult;
using testing::ScratchDir;

// The scratch folder every case starts from: a picture with a symbolic and a hard link to it,
// a picture whose name without its extension is "..", a folder "real" and a link "alias" to it,
// a palette file "pal.bin" with a symbolic link to it.
void MakeFolder(const ScratchDir& dir) {
    const fs::path& d = dir.path();
    const auto palette = EncodePalette(PeptoPreset());
    testing::WriteBytes(d / "pal.bin", {palette.begin(), palette.end()});
    fs::create_symlink("pal.bin", d / "pal-link.bin");
    fs::copy_file(Photo("clock_motion.png"), d / "pic.png");
    fs::create_symlink("pic.png", d / "link.png");
    fs::create_hard_link(d / "pic.png", d / "hard.png");
    fs::copy_file(Photo("clock_motion.png"), d / "...png");
    fs::create_directory(d / "real");
    fs::create_directory_symlink("real", d / "alias");
}

// Every name in the folder (links not followed) with its bytes, or its link's text.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            contents[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const auto bytes = ReadBytes(entry.path());
            contents[name] = std::string(bytes.begin(), bytes.end());
        } else {
            contents[name] = "folder";
        }
    }
    return contents;
}

// Every "@" of the arguments and texts stands for the scratch folder.
std::vector<std::string> Expanded(const std::vector<std::string>& texts, const ScratchDir& dir) {
    std::vector<std::string> expanded;
    for (std::string text : texts) {
        const std::string folder = dir.path().string() + "/";
        for (std::size_t at = text.find('@'); at != std::string::npos;
             at = text.find('@', at + folder.size()))
            text.replace(at, 1, folder);
        expanded.push_back(text);
    }
    return expanded;
}

struct NamesCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> expected; // parts of the reason, or the files written
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputClash : public ::testing::TestWithParam<NamesCase> {};

TEST_P(OutputClash, IsAUsageErrorAndNothingIsWritten) {
    const NamesCase& c = GetParam();
    ScratchDir dir;
    MakeFolder(dir);
    const auto before = Contents(dir.path());
    const std::vector<std::string> args = Expanded(c.args, dir);

    const ParseOutcome parsed = ParseCommandLine(args);
    EXPECT_EQ(parsed.kind, ParseOutcome::Kind::UsageError);
    const RunResult run = RunInProcess(args);
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_EQ(run.out, "");
    for (const std::string& part : Expanded(c.expected, dir))
        EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(Contents(dir.path()), before);
}

const NamesCase kClashCases[] = {
    {"TwoOptionsOneName",
     {"--prg", "@same.out", "--bmp", "@same.out", "@pic.png"},
     {"--prg and --bmp both write '@same.out'"}},
    {"RawSuffixMeetsAnotherOutput",
     {"--raw", "@r", "--prg", "@r-screen.bin", "@pic.png"},
     {"--prg and --raw both write '@r-screen.bin'"}},
    {"CSuffixMeetsAnotherOutput",
     {"--c", "@logo", "--asm", "@logo.h", "@pic.png"},
     {"--asm and --c both write '@logo.h'"}},
    {"ThroughALinkedFolder",
     {"--prg", "@real/x.out", "--bmp", "@alias/x.out", "@pic.png"},
     {"--prg '@real/x.out' and --bmp '@alias/x.out' are one file"}},
    {"NameMakesTwoOutputsOne",
     {"--prg", "@{name}.out", "--bmp", "@{name}.out", "@pic.png", "@real/other.png"},
     {"--prg and --bmp both write '@pic.out'"}},
    {"OutputIsThePicture", {"--bmp", "@pic.png", "@pic.png"}, {"--bmp", "picture it converts"}},
    {"OutputIsThePictureThroughItsName",
     {"--png", "@{name}.png", "@pic.png"},
     {"--png '@pic.png' would write over the picture it converts"}},
    {"OutputIsThePictureThroughALink",
     {"--bmp", "@link.png", "@pic.png"},
     {"--bmp '@link.png' would write over the picture it converts, '@pic.png'"}},
    {"OutputIsThePictureThroughAHardLink",
     {"--ctm", "@hard.png", "@pic.png"},
     {"--ctm '@hard.png'", "picture it converts"}},
    {"OutputIsThePictureThroughALinkedFolder",
     {"--prg", "@alias/p.png", "@real/p.png"},
     {"--prg", "picture it converts"}},
    {"OutputIsTheLogoItReads",
     {"--logo", "@pic.png", "--runnable-prg", "@link.png"},
     {"--runnable-prg", "logo it reads"}},
    // b's PRG through the link is a's BMP.
    {"OutputIsThePaletteFile",
     {"--palette", "@pal.bin", "--bmp", "@pal.bin", "@pic.png"},
     {"--bmp '@pal.bin' would write over the --palette file"}},
    {"OutputIsThePaletteFileThroughALink",
     {"--palette", "@pal-link.bin", "--prg", "@pal.bin", "@pic.png"},
     {"--prg '@pal.bin' would write over the --palette file, '@pal-link.bin'"}},
    {"RawSuffixMeetsThePaletteFile",
     {"--palette", "@real/r-colour.bin", "--raw", "@alias/r", "@pic.png"},
     {"--raw '@alias/r-colour.bin' would write over the --palette file, '@real/r-colour.bin'"}},
    {"AnotherPicturesOutputIsThePaletteFile",
     {"--palette", "@pal.bin", "--prg", "@{name}.bin", "@pic.png", "@pal.png"},
     {"--prg '@pal.bin' would write over the --palette file"}},
    {"TwoPicturesMeetThroughALinkedFolder",
     {"--prg", "@real/{name}.prg", "--bmp", "@alias/{name}x.prg", "@a.png", "@ax.png"},
     {"'@a.png' and '@ax.png' would both write"}},
    {"AnOutputIsAnotherPictureThroughALinkedFolder",
     {"--bmp", "@real/{name}-out.bmp", "@p.png", "@alias/p-out.bmp"},
     {"'@p.png' would write over the picture '@alias/p-out.bmp'"}},
    {"NameIsDotDot",
     {"--prg", "@out/{name}/logo.prg", "@...png"},
     {"{name} of the picture '@...png' would be '..'"}},
    {"NameIsDot", {"--prg", "@{name}/logo.prg", "@."}, {"{name}", "would be '.'"}},
    {"NameIsEmpty",
     {"--bmp", "@{name}.bmp", "@pic.png", "@real/"},
     {"{name} of the picture '@real/' would be ''"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, OutputClash, ::testing::ValuesIn(kClashCases),
                         testing::CaseName<NamesCase>);

class OutputNearMiss : public ::testing::TestWithParam<NamesCase> {};

// Names close to a clash that land in files of their own run and write every file.
TEST_P(OutputNearMiss, Runs) {
    const NamesCase& c = GetParam();
    ScratchDir dir;
    MakeFolder(dir);
    const auto picture = ReadBytes(dir / "pic.png");
    std::vector<std::string> args = Expanded(c.args, dir);
    args.insert(args.begin(), "-q");
    const RunResult run = RunInProcess(args);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& name : c.expected)
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    EXPECT_EQ(ReadBytes(dir / "pic.png"), picture);
}

const NamesCase kNearMisses[] = {
    {"OneFolderTwoNames",
     {"--prg", "@real/x.prg", "--bmp", "@alias/x.bmp", "@pic.png"},
     {"real/x.prg", "real/x.bmp"}},
    {"RawBesideAnotherOutput",
     {"--raw", "@r", "--prg", "@r-screen.prg", "@pic.png"},
     {"r-charset.bin", "r-screen.bin", "r-colour.bin", "r-screen.prg"}},
    {"DotDotPictureWithoutName", {"--prg", "@out.prg", "@...png"}, {"out.prg"}},
    {"HardLinkedPicturesByTheirNames",
     {"--prg", "@{name}.prg", "@pic.png", "@hard.png"},
     {"pic.prg", "hard.prg"}},
    {"NameOfTheLinkNotOfThePicture", {"--bmp", "@{name}.bmp", "@link.png"}, {"link.bmp"}},
    {"PaletteFileBesideAnOutput",
     {"--palette", "@pal.bin", "--prg", "@pal.prg", "--raw", "@pal", "@pic.png"},
     {"pal.prg", "pal-charset.bin", "pal-screen.bin", "pal-colour.bin"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, OutputNearMiss, ::testing::ValuesIn(kNearMisses),
                         testing::CaseName<NamesCase>);

} // namespace
} // namespace mosaikon::cli
