// Many pictures in one run: output names, refused names, the same bytes as single runs at
// any number of jobs, report blocks, pictures that fail among others, the progress line.
#include "cli/Batch.h"
#include "cli/Converter.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

namespace mosaikon::cli {
namespace {

using testing::Photo;
using testing::ReadBytes;
using testing::RunInProcess;
using testing::RunResult;
using testing::ScratchDir;

bool IsEmptyDir(const std::filesystem::path& dir) {
    return std::filesystem::is_empty(dir);
}

TEST(BatchNames, NameIsTheFileNameWithoutFolderAndExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"coffee.png", "coffee"},
        {"/a/b/rocket.jpg", "rocket"},
        {"dir.d/frame.001.bmp", "frame.001"},
        {"noext", "noext"},
        {"../up/x.tif", "x"},
    };
    for (const auto& [picture, name] : cases)
        EXPECT_EQ(PictureName(picture), name) << picture;
}

TEST(BatchNames, EveryOutputOptionTakesTheName) {
    CliOptions options;
    options.pictures = {"in/a.png", "in/b.jpg"};
    for (const OutputOption& output : OutputOptions())
        options.*(output.file) = std::string("out/{name}-") + (output.flag + 2) + "/{name}";
    const CliOptions one = OptionsForPicture(options, "in/b.jpg");
    EXPECT_EQ(one.picture, "in/b.jpg");
    for (const OutputOption& output : OutputOptions()) {
        ASSERT_TRUE((one.*(output.file)).has_value()) << output.flag;
        EXPECT_EQ(*(one.*(output.file)), std::string("out/b-") + (output.flag + 2) + "/b")
            << output.flag;
    }
    EXPECT_EQ(CheckOutputNames(options), "");
}

// Every option the help lists as taking an output FILE or PREFIX takes {name} too (the
// palette, NAME|FILE, is read, not written).
TEST(BatchNames, EveryOutputOfTheHelpIsKnown) {
    std::istringstream help(UsageText());
    int outputs = 0;
    for (std::string line; std::getline(help, line);) {
        std::istringstream words(line);
        std::string flag, type;
        words >> flag >> type;
        if (flag.rfind("--", 0) != 0 || (type != "FILE" && type != "PREFIX"))
            continue;
        ++outputs;
        const auto& known = OutputOptions();
        EXPECT_TRUE(std::any_of(known.begin(), known.end(),
                                [&](const OutputOption& o) { return flag == o.flag; }))
            << flag << " writes a file but does not take {name}";
    }
    EXPECT_EQ(outputs, static_cast<int>(OutputOptions().size()));
}

// Each output option, given for two pictures without {name}, refuses the run before any
// picture is read; with {name} the same arguments run.
TEST(BatchNames, EveryOutputNeedsTheNameWithManyPictures) {
    ScratchDir dir;
    for (const OutputOption& output : OutputOptions()) {
        SCOPED_TRACE(output.flag);
        const RunResult refused =
            RunInProcess({output.flag, dir / "out", Photo("coffee.png"), Photo("rocket.jpg")});
        EXPECT_EQ(refused.code, kExitUsage);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(std::string(output.flag) + " must hold {name}"),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(IsEmptyDir(dir.path()));

        const ParseOutcome named =
            ParseCommandLine({output.flag, dir / "{name}", "a.png", "b.png"});
        EXPECT_EQ(named.kind, ParseOutcome::Kind::Run) << named.message;
        // One picture may keep a fixed name.
        const ParseOutcome single = ParseCommandLine({output.flag, dir / "out", "a.png"});
        EXPECT_EQ(single.kind, ParseOutcome::Kind::Run) << single.message;
    }
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the scratch folder, "%" for the photos
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchRefused : public ::testing::TestWithParam<RefusedCase> {};

// Usage errors of a batch: exit 2 with the reason and the usage text, nothing written,
// although every picture exists and would convert.
TEST_P(BatchRefused, BeforeAnythingIsRead) {
    const RefusedCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        if (!arg.empty() && arg[0] == '@')
            arg = dir / arg.substr(1);
        else if (!arg.empty() && arg[0] == '%')
            arg = Photo(arg.substr(1).c_str());
        args.push_back(arg);
    }
    const ParseOutcome parsed = ParseCommandLine(args);
    EXPECT_EQ(parsed.kind, ParseOutcome::Kind::UsageError);
    EXPECT_NE(parsed.message.find(c.message), std::string::npos) << parsed.message;

    const RunResult run = RunInProcess(args);
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    EXPECT_TRUE(IsEmptyDir(dir.path()));
}

const RefusedCase kRefusedCases[] = {
    {"OneOfTwoOutputsWithoutName",
     {"--prg", "@{name}.prg", "--bmp", "@out.bmp", "%coffee.png", "%rocket.jpg"},
     "--bmp must hold {name}"},
    {"SamePictureTwice",
     {"--prg", "@{name}.prg", "%coffee.png", "%coffee.png"},
     "would both write"},
    {"SameNameInTwoFolders",
     {"--prg", "@{name}.prg", "%coffee.png", "@coffee.jpg"},
     "would both write"},
    // a.png's BMP is ax.prg, the PRG of ax.png: different options, the same file.
    {"TwoOptionsMeetInOneFile",
     {"--prg", "@{name}.prg", "--bmp", "@./{name}x.prg", "@a.png", "@ax.png"},
     "would both write"},
    // x.png's raw charset is x-charset.bin, the PRG of x-charset.jpg.
    {"RawFilesMeetAnotherOutput",
     {"--raw", "@{name}", "--prg", "@{name}.bin", "@x.png", "@x-charset.jpg"},
     "would both write"},
    {"OutputIsAnotherPicture",
     {"--bmp", "@{name}-out.bmp", "@p.png", "@p-out.bmp"},
     "would write over the picture"},
    {"JobsZero", {"-j", "0", "%coffee.png", "%rocket.jpg"}, "--jobs"},
    {"JobsNotANumber", {"--jobs", "two", "%coffee.png", "%rocket.jpg"}, "--jobs"},
    {"JobsTooMany", {"--jobs", "1025", "%coffee.png"}, "--jobs"},
};

INSTANTIATE_TEST_SUITE_P(Cli, BatchRefused, ::testing::ValuesIn(kRefusedCases),
                         testing::CaseName<RefusedCase>);

// The four photographs through every output, at one and at several jobs: every file has the
// bytes of a single run of that picture, and the report is the single runs' reports, each
// headed by its picture, in the order given.
TEST(Batch, SameBytesAndReportsAsSingleRuns) {
    ScratchDir dir;
    const std::vector<std::string> photos = {Photo("coffee.png"), Photo("rocket.jpg"),
                                             Photo("chelsea.png"), Photo("astronaut.png")};
    // Every output, named with {name} in a folder of the run's own.
    const auto arguments = [&](const std::string& folder) {
        std::filesystem::create_directory(dir.path() / folder);
        std::vector<std::string> args = {"--dither", "stevenson-arce", "--max-chars",
                                         "128",      "--scale",        "2"};
        for (const OutputOption& output : OutputOptions())
            args.insert(args.end(), {output.flag, dir / (folder + "/{name}" + (output.flag + 1))});
        return args;
    };
    // The folder's files by name, with their bytes.
    const auto filesIn = [&](const std::string& folder) {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder))
            files[entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    };

    std::string expectedReport;
    for (const std::string& photo : photos) {
        std::vector<std::string> args = arguments("single");
        args.push_back(photo);
        const RunResult single = RunInProcess(args);
        ASSERT_EQ(single.code, kExitOk) << single.err;
        expectedReport +=
            (expectedReport.empty() ? "" : "\n") + ("==> " + photo + " <==\n") + single.out;
    }
    expectedReport += "\n4 converted, 0 failed\n";
    const auto singles = filesIn("single");
    // Each output option wrote at least one file per picture.
    EXPECT_GE(singles.size(), photos.size() * OutputOptions().size());

    for (const char* jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const std::string folder = std::string("batch-") + jobs;
        std::vector<std::string> args = arguments(folder);
        args.insert(args.end(), {"--jobs", jobs});
        args.insert(args.end(), photos.begin(), photos.end());
        const RunResult batch = RunInProcess(args);
        EXPECT_EQ(batch.code, kExitOk) << batch.err;
        EXPECT_EQ(batch.err, "");
        EXPECT_EQ(batch.out, expectedReport);
        const auto batched = filesIn(folder);
        EXPECT_EQ(batched.size(), singles.size());
        for (const auto& [name, bytes] : singles) {
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_TRUE(batched.count(name) == 1 && batched.at(name) == bytes) << name;
        }
    }
}

// A batch where pictures fail in each way a picture can: missing, cut short, not a picture,
// and one whose output folder does not exist. The others are converted; every failure is
// reported with the picture's name and the message; the count and the exit code say it.
TEST(Batch, FailingPicturesAmongGoodOnes) {
    ScratchDir dir;
    auto coffee = ReadBytes(Photo("coffee.png"));
    coffee.resize(coffee.size() / 2);
    testing::WriteBytes(dir / "cut.png", coffee);
    testing::WriteBytes(dir / "text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    std::filesystem::copy_file(Photo("chelsea.png"), dir / "nofolder.png");
    for (const char* name : {"coffee", "cut", "missing", "text", "astronaut"})
        std::filesystem::create_directory(dir.path() / name);
    // {name}/logo.prg: nofolder.png has no folder of its own to save into.
    const std::vector<std::string> pictures = {Photo("coffee.png"),  dir / "cut.png",
                                               dir / "missing.png",  dir / "text.png",
                                               dir / "nofolder.png", Photo("astronaut.png")};
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "verbose");
        std::vector<std::string> args = {"--jobs", "3", "--prg", dir / "{name}/logo.prg"};
        if (quiet)
            args.push_back("--quiet");
        args.insert(args.end(), pictures.begin(), pictures.end());
        const RunResult run = RunInProcess(args);
        EXPECT_EQ(run.code, kExitFileError);

        const std::string summary = "4 failed\n";
        if (quiet) {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("2 converted, " + summary), std::string::npos) << run.err;
        } else {
            ASSERT_GE(run.out.size(), summary.size());
            EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
                      "2 converted, " + summary);
            std::size_t at = 0;
            for (const std::string& picture : pictures) {
                at = run.out.find("==> " + picture + " <==\n", at);
                EXPECT_NE(at, std::string::npos) << picture << " (in order)";
            }
        }
        for (const std::string& failed : {pictures[1], pictures[2], pictures[3]})
            EXPECT_NE(run.err.find(failed + ": Can't load selected picture!"), std::string::npos)
                << run.err;
        EXPECT_NE(
            run.err.find(pictures[4] + ": " + dir / "nofolder/logo.prg" + ": Can't save picture!"),
            std::string::npos)
            << run.err;

        for (const char* name : {"coffee", "astronaut"}) {
            std::ostringstream out, err;
            const std::string picture = Photo((std::string(name) + ".png").c_str());
            ASSERT_EQ(RunCli({"-q", "--prg", dir / "single.prg", picture}, out, err), kExitOk);
            EXPECT_TRUE(ReadBytes(dir.path() / name / "logo.prg") == ReadBytes(dir / "single.prg"))
                << name;
        }
        for (const char* name : {"cut", "missing", "text"})
            EXPECT_TRUE(IsEmptyDir(dir.path() / name)) << name;
        std::filesystem::remove(dir.path() / "coffee/logo.prg");
        std::filesystem::remove(dir.path() / "astronaut/logo.prg");
    }
}

TEST(BatchProgress, Text) {
    const struct {
        int done, total;
        double elapsed;
        const char* text;
    } cases[] = {
        {0, 100, 0.2, "[........................] 0/100  0:00 elapsed, --:-- left"},
        {25, 100, 10.0, "[######..................] 25/100  0:10 elapsed, 0:30 left"},
        {2, 3, 61.0, "[################........] 2/3  1:01 elapsed, 0:31 left"},
        {3, 3, 3725.0, "[########################] 3/3  1:02:05 elapsed, 0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed), c.text) << c.done << "/" << c.total;
}

// The progress line goes to a terminal's error stream only, is cleared before each block and
// at the end; --quiet and a single picture show none.
TEST(BatchProgress, OnlyOnATerminalAndNotQuiet) {
    ScratchDir dir;
    const std::vector<std::string> photos = {Photo("coffee.png"), Photo("rocket.jpg")};
    const RunResult shown = RunInProcess({"-j", "2", photos[0], photos[1]}, true);
    EXPECT_EQ(shown.code, kExitOk) << shown.err;
    EXPECT_NE(shown.err.find("\r[########################] 2/2 "), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K");
    EXPECT_EQ(shown.out.find('\r'), std::string::npos);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-q", photos[0], photos[1]}, {photos[0]}}) {
        const RunResult none = RunInProcess(args, true);
        EXPECT_EQ(none.code, kExitOk);
        EXPECT_EQ(none.err, "");
    }
    const RunResult notTerminal = RunInProcess({photos[0], photos[1]}, false);
    EXPECT_EQ(notTerminal.err, "");
}

// The program itself, with standard error going to a file: no progress line.
TEST(BatchProgress, TheProgramWritesNoProgressToAFile) {
    ScratchDir dir;
    const std::string a = Photo("coffee.png"), b = Photo("rocket.jpg");
    const testing::ProcessResult toFile = testing::Spawn({"-j", "2", a, b}, dir);
    EXPECT_EQ(toFile.code, kExitOk);
    EXPECT_EQ(toFile.err, "");
    EXPECT_NE(toFile.out.find("2 converted, 0 failed\n"), std::string::npos) << toFile.out;
}

// The program itself on a terminal (a pseudo-terminal here): the progress line appears on it.
// Where no pseudo-terminal can be opened (a container or a chroot without /dev/pts) there is
// nothing to ask, and the test says so.
TEST(BatchProgress, TheProgramAsksTheTerminal) {
    ScratchDir dir;
    const std::string cli = MOSAIKON_CLI_PATH;
    const std::string a = Photo("coffee.png"), b = Photo("rocket.jpg");

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull < 0 || ::dup2(devnull, 1) < 0)
            ::_exit(126);
        ::execl(cli.c_str(), cli.c_str(), "-j", "2", a.c_str(), b.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string terminal;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 60000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the program has ended
        terminal.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk);
    EXPECT_NE(terminal.find("] 2/2 "), std::string::npos) << terminal;
}

} // namespace
} // namespace mosaikon::cli
