// The real mosaikon-cli binary as a process: exit codes, streams, and a save that fails
// half-way through writing.
#include "cli/Converter.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace mosaikon::cli {
namespace {

using testing::Photo;
using testing::ProcessResult;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::Spawn;

TEST(Binary, ExitCodesAndStreams) {
    ScratchDir dir;
    const ProcessResult version = Spawn({"--version"}, dir);
    EXPECT_EQ(version.code, kExitOk);
    EXPECT_EQ(version.out, "mosaikon-cli 1.0\n");

    const ProcessResult usage = Spawn({"--max-chars", "12x", Photo("coffee.png")}, dir);
    EXPECT_EQ(usage.code, kExitUsage);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("Usage:"), std::string::npos) << usage.err;

    const ProcessResult missing = Spawn({dir / "missing.png"}, dir);
    EXPECT_EQ(missing.code, kExitFileError);
    EXPECT_NE(missing.err.find("Can't load selected picture!"), std::string::npos) << missing.err;
}

// The PRG does not fit under the file size limit: the old file must survive untouched and
// no temporary file may stay behind. Without the limit the same run replaces it.
TEST(Binary, FailedSaveKeepsTheExistingFile) {
    ScratchDir dir;
    const std::vector<std::uint8_t> old = {'o', 'l', 'd', ' ', 'p', 'r', 'g'};
    testing::WriteBytes(dir / "out.prg", old);
    const std::vector<std::string> args = {"-q",    "--dither",      "stevenson-arce",
                                           "--prg", dir / "out.prg", Photo("chelsea.png")};

    const ProcessResult failed = Spawn(args, dir, 3000);
    EXPECT_EQ(failed.code, kExitFileError);
    EXPECT_NE(failed.err.find("Can't save picture!"), std::string::npos) << failed.err;
    EXPECT_TRUE(ReadBytes(dir / "out.prg") == old);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".mosaikon", 0), std::string::npos)
            << entry.path();

    const ProcessResult saved = Spawn(args, dir);
    EXPECT_EQ(saved.code, kExitOk) << saved.err;
    EXPECT_EQ(saved.out, "");
    const auto prg = ReadBytes(dir / "out.prg");
    ASSERT_EQ(prg.size(), kPrgFileSize);

    // The same options in-process give the same file.
    std::ostringstream out, err;
    std::vector<std::string> inProcess = args;
    inProcess[4] = dir / "again.prg";
    ASSERT_EQ(RunCli(inProcess, out, err), kExitOk) << err.str();
    EXPECT_TRUE(ReadBytes(dir / "again.prg") == prg);
}

// The program opens libtiff and OpenJPEG only when it meets such a picture; every format
// must load in the program as it does in-process.
TEST(Binary, EveryFormatLoadsAsInProcess) {
    ScratchDir dir;
    const std::string kit = MOSAIKON_KIT_DATA_DIR;
    const std::string files[] = {kit + "/pattern.tif", kit + "/pattern-alpha.tif",
                                 kit + "/pattern.jp2", kit + "/subsampled.j2k",
                                 kit + "/pattern.gif", kit + "/blocks-cmyk.jpg",
                                 Photo("rocket.jpg"),  Photo("coffee.png")};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const ProcessResult run = Spawn({"-q", "--input-bmp", dir / "process.bmp", file}, dir);
        ASSERT_EQ(run.code, kExitOk) << run.err;
        std::ostringstream out, err;
        ASSERT_EQ(RunCli({"-q", "--input-bmp", dir / "inside.bmp", file}, out, err), kExitOk)
            << err.str();
        const auto inside = ReadBytes(dir / "inside.bmp");
        EXPECT_FALSE(inside.empty());
        EXPECT_TRUE(ReadBytes(dir / "process.bmp") == inside);
    }
}

// A picture file cut short: what was decoded is converted and saved, exit status 0, with one
// warning line on stderr, quiet or not; a file the decoder refuses fails as before; a whole
// file has no warning.
TEST(Binary, CutOffPictureIsConvertedWithAWarning) {
    ScratchDir dir;
    const std::string kit = MOSAIKON_KIT_DATA_DIR;
    struct Case {
        std::string picture;
        std::size_t length; // 0: the whole file
        int code;
        bool warned;
    };
    const Case cases[] = {
        {Photo("hubble_deep_field.jpg"), 20000, kExitOk, true}, // decoded while it is read
        {Photo("hubble_deep_field.jpg"), 0, kExitOk, false},
        {kit + "/blocks-progressive.jpg", 440, kExitOk, true},
        {kit + "/pattern-palette.pcx", 500, kExitOk, true}, // its colours are cut off
        {Photo("coffee.png"), 100000, kExitFileError, false},
    };
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(c.picture + " " + std::to_string(c.length) + (quiet ? " quiet" : ""));
            std::vector<std::uint8_t> bytes = ReadBytes(c.picture);
            ASSERT_GT(bytes.size(), c.length);
            if (c.length > 0)
                bytes.resize(c.length);
            const std::string cut = dir / "cut.pic";
            testing::WriteBytes(cut, bytes);
            std::filesystem::remove(dir / "out.prg");
            std::vector<std::string> args = {"--prg", dir / "out.prg", cut};
            if (quiet)
                args.insert(args.begin(), "-q");
            const ProcessResult run = Spawn(args, dir);
            EXPECT_EQ(run.code, c.code) << run.err;
            const std::string warning =
                cut + ": Warning: The file ends before its picture data; the rest is filled.\n";
            EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << run.err;
            if (c.code == kExitOk) {
                EXPECT_EQ(ReadBytes(dir / "out.prg").size(), kPrgFileSize);
                if (quiet) {
                    EXPECT_EQ(run.err, c.warned ? warning : "");
                }
            } else {
                EXPECT_NE(run.err.find("Can't load selected picture!"), std::string::npos);
                EXPECT_FALSE(std::filesystem::exists(dir / "out.prg"));
            }
        }
    }
}

} // namespace
} // namespace mosaikon::cli
