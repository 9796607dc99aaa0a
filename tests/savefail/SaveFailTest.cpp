// Saves that cannot succeed: a folder that does not exist, a name that is a folder, a
// read-only file system, a full file system, a file system without free inodes. Every
// engine save (program file, bitmap, palette) reports the failure and leaves the file that
// was there byte for byte, with no temporary file behind.
//
// The file-system failures are real: a small tmpfs is mounted inside a private mount
// namespace of a child process, so nothing is visible outside it and nothing needs to be
// unmounted. Where mounting is not permitted the tests are skipped.
//
// Where a save goes: a symbolic link (or a chain of them) leads to the file that is
// written, and the links stay; a file the user may not write is refused and kept, for root
// when it has no write bit at all, for an unprivileged user (root becoming "nobody" in a
// child process) by the system's own check; a hard-linked name becomes a file of its own.
#include "charimage/C64CharImage.h"
#include "files/FileFailure.h"
#include "formats/BmpFile.h"
#include "formats/Exports.h"
#include "load/PngFile.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "tests/savefail/SaveFailSupport.h"
#include "tests/support/NoPermissionOverride.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using SaveFunction = std::function<bool(const std::string&)>;

struct Saver {
    const char* name;
    SaveFunction save;
};

C64CharImage SomeCharImage() {
    C64CharImage image;
    image.SetRegisters(6, 14, 3);
    const std::uint8_t character[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (int cell = 0; cell < kCellCount; ++cell)
        image.AddCell(static_cast<std::uint8_t>(cell % 16), character, cell);
    return image;
}

Picture SomePicture() {
    Picture picture;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    return picture;
}

void PrintTo(const Saver& saver, std::ostream* os) {
    *os << saver.name;
}

const Saver kSavers[] = {
    {"prg",
     [](const std::string& path) {
         static C64CharImage image = SomeCharImage();
         return image.SaveToFile(path);
     }},
    {"bmp",
     [](const std::string& path) {
         static const Picture picture = SomePicture();
         return SaveBmpFile(path, picture);
     }},
    {"palette", [](const std::string& path) { return SavePaletteFile(path, PeptoPreset()); }},
    {"runnable",
     [](const std::string& path) {
         static const C64CharImage image = SomeCharImage();
         return SaveRunnableProgram(image, path);
     }},
    {"assembler",
     [](const std::string& path) {
         static const C64CharImage image = SomeCharImage();
         return SaveAssemblerSource(image, path);
     }},
    {"png",
     [](const std::string& path) {
         static const Picture picture = SomePicture();
         return SavePng(picture, 2, path);
     }},
};

using savefail::Entries;
using savefail::kOldContent;
using savefail::ModeOf;
using savefail::Read;
using savefail::ReadWhateverItsMode;

void Write(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

class SaveFailTest : public ::testing::TestWithParam<Saver> {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        dir = fs::temp_directory_path() /
              ("mosaikon-savefail-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The reason the save left for the user.
std::string Reason() {
    return FailureText(LastFileFailure());
}

TEST_P(SaveFailTest, MissingFolderIsAFailureAndCreatesNothing) {
    EXPECT_FALSE(GetParam().save((dir / "no-such-folder" / "out").string()));
    EXPECT_EQ(Reason(), "The folder does not exist.");
    EXPECT_FALSE(GetParam().save((dir / "no-such-folder" / "deeper" / "out").string()));
    EXPECT_EQ(Reason(), "The folder does not exist.");
    EXPECT_TRUE(Entries(dir).empty());
}

TEST_P(SaveFailTest, FolderWithoutWritePermissionIsAFailure) {
    const fs::path folder = dir / "locked";
    fs::create_directories(folder);
    Write(folder / "picture.out", kOldContent);
    ASSERT_EQ(::chmod((folder / "picture.out").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
        const testing::NoPermissionOverride asAUser;
        for (const char* name : {"picture.out", "new.out"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(GetParam().save((folder / name).string()));
            EXPECT_EQ(Reason(), "The folder cannot be written: permission denied.");
        }
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(Read(folder / "picture.out"), kOldContent);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"picture.out"});
}

TEST_P(SaveFailTest, NameOfAnExistingFolderIsAFailureAndLeavesTheFolder) {
    const fs::path folder = dir / "picture.prg";
    fs::create_directories(folder);
    Write(folder / "inside", kOldContent);
    EXPECT_FALSE(GetParam().save(folder.string()));
    EXPECT_EQ(Reason(), "The name is a folder, not a file.");
    EXPECT_FALSE(GetParam().save(folder.string() + "/"));
    EXPECT_EQ(Reason(), "The name is a folder, not a file.");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"inside"});
    EXPECT_EQ(Read(folder / "inside"), kOldContent);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"picture.prg"}) << "temporary file left behind";
}

TEST_P(SaveFailTest, NameWithAFileAsFolderIsAFailure) {
    Write(dir / "plain", kOldContent);
    EXPECT_FALSE(GetParam().save((dir / "plain" / "out").string()));
    EXPECT_EQ(Read(dir / "plain"), kOldContent);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"plain"});
}

// The file system a failing save meets, made in a private mount namespace.
enum class Trouble { ReadOnly, Full, NoInodes };

struct MountCase {
    const char* name;
    Trouble trouble;
};

void PrintTo(const MountCase& mountCase, std::ostream* os) {
    *os << mountCase.name;
}

constexpr int kSkipStatus = 77;
// A child's report that begins with this tells why the test cannot run here.
const std::string kSkipPrefix = "skip: ";

// Runs body in a child process. body returns what went wrong, or an empty text; a text
// that begins with kSkipPrefix skips the test. Returns the child's report (without the
// prefix) and sets skipped accordingly.
std::string InChild(const std::function<std::string()>& body, bool& skipped) {
    skipped = false;
    int report[2];
    if (::pipe(report) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(report[0]);
        std::string message;
        try {
            message = body();
        } catch (const std::exception& e) {
            message = std::string("exception: ") + e.what();
        }
        int status = message.empty() ? 0 : 1;
        if (message.rfind(kSkipPrefix, 0) == 0) {
            message.erase(0, kSkipPrefix.size());
            status = kSkipStatus;
        }
        const char* p = message.data();
        std::size_t left = message.size();
        while (left > 0) {
            const ssize_t n = ::write(report[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(status); // no test-framework or leak-checker teardown in the child
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    skipped = WIFEXITED(status) && WEXITSTATUS(status) == kSkipStatus;
    if (!WIFEXITED(status))
        return "child ended abnormally" + (message.empty() ? "" : ": " + message);
    if (WEXITSTATUS(status) != 0 && message.empty())
        return "child failed without a message";
    return message;
}

// Runs body in a child process that has mounted a small tmpfs over `mountPoint` in a mount
// namespace of its own; skipped when the child cannot mount.
std::string InPrivateTmpfs(const fs::path& mountPoint, const char* options,
                           const std::function<std::string()>& body, bool& skipped) {
    return InChild(
        [&]() -> std::string {
            if (const std::string why = savefail::MakePrivateMountNamespace(); !why.empty())
                return kSkipPrefix + why;
            if (::mount("mosaikon-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options) != 0)
                return kSkipPrefix + "cannot mount a tmpfs here: " + std::strerror(errno);
            return body();
        },
        skipped);
}

// Fills the file system until a write stops with ENOSPC.
std::string FillSpace(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return "cannot create the filler";
    const std::string block(4096, 'f');
    int err = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) {
            err = errno;
            break;
        }
    }
    ::close(fd);
    return err == ENOSPC ? "" : std::string("filler stopped with ") + std::strerror(err);
}

// Takes every free inode with empty files.
std::string FillInodes(const fs::path& folder) {
    for (int i = 0; i < 100000; ++i) {
        const fs::path file = folder / ("inode-" + std::to_string(i));
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return errno == ENOSPC ? "" : std::string("inode filler: ") + std::strerror(errno);
        ::close(fd);
    }
    return "the inodes did not run out";
}

class SaveFailMountTest : public ::testing::TestWithParam<std::tuple<Saver, MountCase>> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mosaikon-savefail-mount-" + std::to_string(::getpid()) + "-" +
               std::get<0>(GetParam()).name + "-" + std::get<1>(GetParam()).name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(SaveFailMountTest, FailedSaveKeepsTheExistingFile) {
    const Saver& saver = std::get<0>(GetParam());
    const Trouble trouble = std::get<1>(GetParam()).trouble;
    const fs::path mountPoint = dir;
    const char* options = trouble == Trouble::NoInodes ? "size=1m,nr_inodes=64" : "size=256k";

    bool skipped = false;
    const std::string problem = InPrivateTmpfs(
        mountPoint, options,
        [&]() -> std::string {
            const fs::path target = mountPoint / "picture.out";
            // The mounted file system takes a save at first: what fails later is the trouble.
            if (!saver.save((mountPoint / "control.out").string()))
                return "a save on the fresh tmpfs failed";
            Write(target, kOldContent);

            std::string made;
            switch (trouble) {
            case Trouble::ReadOnly:
                if (::mount(nullptr, mountPoint.c_str(), nullptr,
                            MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
                    made = std::string("remount read-only: ") + std::strerror(errno);
                break;
            case Trouble::Full:
                made = FillSpace(mountPoint / "filler");
                break;
            case Trouble::NoInodes:
                made = FillInodes(mountPoint);
                break;
            }
            if (!made.empty())
                return made;

            const std::string reason = trouble == Trouble::ReadOnly
                                           ? "The folder cannot be written: read-only file system."
                                           : "The folder cannot be written: disk full.";
            const auto before = Entries(mountPoint);
            if (saver.save(target.string()))
                return "the save reported success";
            if (Reason() != reason)
                return "the reason given was \"" + Reason() + "\"";
            if (Read(target) != kOldContent)
                return "the existing file changed";
            if (Entries(mountPoint) != before)
                return "the failed save left a file behind";
            // A new name fails in the same way and creates nothing.
            if (saver.save((mountPoint / "new.out").string()))
                return "the save under a new name reported success";
            if (Reason() != reason)
                return "under a new name the reason given was \"" + Reason() + "\"";
            if (Entries(mountPoint) != before)
                return "the failed save under a new name left a file behind";
            return "";
        },
        skipped);
    if (skipped)
        GTEST_SKIP() << problem;
    EXPECT_EQ(problem, "");
}

// Where a save goes: through symbolic links to the file they point to, never over a file
// the user may not write, and past hard links as over any other file.
enum class Kind { File, Link, HardLink, Folder };

struct Item {
    const char* name; // relative to the test's folder
    Kind kind;
    const char* to; // Link: the link's text ("@" stands for the folder's absolute path);
                    // HardLink: the file it shares; otherwise unused
    mode_t mode;    // File: its permissions
};

struct TargetCase {
    const char* name;
    std::vector<Item> items;
    const char* save;             // the name the save is given
    const char* written;          // the file that gets the bytes; nullptr: the save is refused
    const char* reason = nullptr; // what a refusal tells, where the case checks it
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<TargetCase> kTargetCases = {
    {"RelativeLink",
     {{"real.out", Kind::File, nullptr, 0640}, {"link.out", Kind::Link, "real.out", 0}},
     "link.out",
     "real.out"},
    {"AbsoluteLink",
     {{"real.out", Kind::File, nullptr, 0604}, {"link.out", Kind::Link, "@/real.out", 0}},
     "link.out",
     "real.out"},
    {"ChainOfLinksThroughAFolder",
     {{"sub", Kind::Folder, nullptr, 0},
      {"sub/real.out", Kind::File, nullptr, 0600},
      {"sub/middle.out", Kind::Link, "real.out", 0},
      {"first.out", Kind::Link, "sub/middle.out", 0}},
     "first.out",
     "sub/real.out"},
    {"ChainOfLinksBackUp",
     {{"sub", Kind::Folder, nullptr, 0},
      {"real.out", Kind::File, nullptr, 0644},
      {"sub/back.out", Kind::Link, "../real.out", 0},
      {"first.out", Kind::Link, "@/sub/back.out", 0}},
     "first.out",
     "real.out"},
    {"DanglingLinkMakesItsFile", {{"link.out", Kind::Link, "made.out", 0}}, "link.out", "made.out"},
    {"DanglingLinkIntoAMissingFolder",
     {{"link.out", Kind::Link, "missing/made.out", 0}},
     "link.out",
     nullptr},
    {"LinksInALoop",
     {{"a.out", Kind::Link, "b.out", 0}, {"b.out", Kind::Link, "a.out", 0}},
     "a.out",
     nullptr,
     "The file cannot be written: too many levels of symbolic links."},
    {"LinkToItself", {{"self.out", Kind::Link, "self.out", 0}}, "self.out", nullptr},
    {"LinkToAFolder",
     {{"folder", Kind::Folder, nullptr, 0}, {"link.out", Kind::Link, "folder", 0}},
     "link.out",
     nullptr},
    {"ReadOnlyFile",
     {{"real.out", Kind::File, nullptr, 0444}},
     "real.out",
     nullptr,
     "The file is read-only."},
    {"OwnerReadOnlyFile", {{"real.out", Kind::File, nullptr, 0400}}, "real.out", nullptr},
    {"NoPermissionsAtAll", {{"real.out", Kind::File, nullptr, 0000}}, "real.out", nullptr},
    {"ReadOnlyFileThroughALink",
     {{"real.out", Kind::File, nullptr, 0444}, {"link.out", Kind::Link, "real.out", 0}},
     "link.out",
     nullptr,
     "The file is read-only."},
    {"WriteOnlyFile", {{"real.out", Kind::File, nullptr, 0200}}, "real.out", "real.out"},
    {"HardLinkedFile",
     {{"real.out", Kind::File, nullptr, 0640}, {"other.out", Kind::HardLink, "real.out", 0}},
     "real.out",
     "real.out"},
};

// Every name under dir, folders included, relative to it.
std::set<std::string> AllEntries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

nlink_t LinksOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_nlink : 0;
}

class SaveTargetTest : public ::testing::TestWithParam<std::tuple<Saver, TargetCase>> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mosaikon-savetarget-" + std::to_string(::getpid()) + "-" +
               std::get<0>(GetParam()).name + "-" + std::get<1>(GetParam()).name);
        fs::remove_all(dir);
        fs::create_directories(dir / "case");
        fs::create_directories(dir / "reference");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(SaveTargetTest, SavesTheFileTheNameLeadsToOrRefuses) {
    const Saver& saver = std::get<0>(GetParam());
    const TargetCase& c = std::get<1>(GetParam());
    const fs::path root = dir / "case";
    std::map<std::string, std::string> linkTexts;
    // What the save writes, from a save to a fresh name elsewhere.
    ASSERT_TRUE(saver.save((dir / "reference" / "out").string()));
    const std::string expected = Read(dir / "reference" / "out");
    ASSERT_NE(expected, kOldContent);

    for (const Item& item : c.items) {
        const fs::path p = root / item.name;
        switch (item.kind) {
        case Kind::File:
            Write(p, kOldContent);
            ASSERT_EQ(::chmod(p.c_str(), item.mode), 0);
            break;
        case Kind::Link: {
            std::string text = item.to;
            if (text.front() == '@')
                text = root.string() + text.substr(1);
            fs::create_symlink(text, p);
            linkTexts[item.name] = text;
            break;
        }
        case Kind::HardLink:
            fs::create_hard_link(root / item.to, p);
            break;
        case Kind::Folder:
            fs::create_directories(p);
            break;
        }
    }
    const std::set<std::string> before = AllEntries(root);
    std::map<std::string, mode_t> modesBefore;
    for (const std::string& name : before)
        modesBefore[name] = ModeOf(root / name);

    EXPECT_EQ(saver.save((root / c.save).string()), c.written != nullptr);
    if (c.reason != nullptr) {
        EXPECT_EQ(Reason(), c.reason);
    }

    std::set<std::string> after = before;
    if (c.written != nullptr)
        after.insert(c.written);
    EXPECT_EQ(AllEntries(root), after) << "names made or lost (a temporary file left behind?)";
    for (const Item& item : c.items) {
        SCOPED_TRACE(item.name);
        const fs::path p = root / item.name;
        const bool written = c.written != nullptr && std::string(item.name) == c.written;
        switch (item.kind) {
        case Kind::Link:
            ASSERT_TRUE(fs::is_symlink(p)) << "the link was replaced";
            EXPECT_EQ(fs::read_symlink(p).string(), linkTexts[item.name]);
            break;
        case Kind::Folder:
            EXPECT_TRUE(fs::is_directory(p));
            break;
        case Kind::File:
        case Kind::HardLink:
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(p)));
            EXPECT_EQ(ModeOf(p), modesBefore[item.name]) << "permissions changed";
            EXPECT_EQ(ReadWhateverItsMode(p), written ? expected : kOldContent);
            if (written) {
                EXPECT_EQ(LinksOf(p), 1u) << "the saved name is a file of its own";
            }
            break;
        }
    }
    if (c.written != nullptr && before.count(c.written) == 0) {
        // A new file, made where the dangling link points: the usual permissions.
        const fs::path made = root / c.written;
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
        EXPECT_EQ(Read(made), expected);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(ModeOf(made), 0666 & ~mask);
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, SaveTargetTest,
                         ::testing::Combine(::testing::ValuesIn(kSavers),
                                            ::testing::ValuesIn(kTargetCases)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

// Whose file a save may replace, decided for a process without privileges: run as the
// user and group "nobody" (65534) in a child process, in a folder everybody may write, so
// that only the file's own permissions stand in the way.
struct OwnerCase {
    const char* name;
    bool ownedByNobody; // otherwise by root
    bool groupNobody;   // otherwise root's group
    mode_t mode;
    bool replaced;
};

TEST(SaveTargetIdentity, UnprivilegedSaveReplacesOnlyFilesItMayWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users and to become nobody";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    const OwnerCase cases[] = {
        {"RootsFileReadableByAll", false, false, 0644, false},
        {"RootsFileWritableByOthers", false, false, 0646, true},
        {"RootsFileWritableByItsGroup", false, true, 0664, true},
        {"RootsFileWritableByAnotherGroup", false, false, 0664, false},
        {"OwnFile", true, true, 0644, true},
        {"OwnReadOnlyFile", true, true, 0444, false},
        {"OwnFileWritableByGroupOnly", true, true, 0464, false},
    };
    const fs::path dir =
        fs::temp_directory_path() / ("mosaikon-savetarget-identity-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    for (const OwnerCase& c : cases) {
        const fs::path p = dir / c.name;
        Write(p, kOldContent);
        ASSERT_EQ(::chown(p.c_str(), c.ownedByNobody ? kNobody : 0, c.groupNobody ? kNoGroup : 0),
                  0);
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
    }
    const std::set<std::string> before = Entries(dir);

    bool skipped = false;
    const std::string problem = InChild(
        [&]() -> std::string {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
                return kSkipPrefix + "cannot become nobody: " + std::strerror(errno);
            std::string wrong;
            for (const OwnerCase& c : cases) {
                const bool saved = kSavers[0].save((dir / c.name).string());
                if (saved != c.replaced)
                    wrong += std::string(c.name) + (saved ? " replaced; " : " refused; ");
            }
            return wrong;
        },
        skipped);
    if (skipped)
        GTEST_SKIP() << problem;
    EXPECT_EQ(problem, "");
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = Read(dir / c.name);
        if (c.replaced)
            EXPECT_NE(content, kOldContent);
        else
            EXPECT_EQ(content, kOldContent);
        EXPECT_EQ(ModeOf(dir / c.name), c.mode);
    }
    EXPECT_EQ(Entries(dir), before) << "a temporary file left behind";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Savers, SaveFailTest, ::testing::ValuesIn(kSavers),
                         [](const auto& p) { return std::string(p.param.name); });

const MountCase kMountCases[] = {
    {"ReadOnly", Trouble::ReadOnly},
    {"Full", Trouble::Full},
    {"NoInodes", Trouble::NoInodes},
};

INSTANTIATE_TEST_SUITE_P(Savers, SaveFailMountTest,
                         ::testing::Combine(::testing::ValuesIn(kSavers),
                                            ::testing::ValuesIn(kMountCases)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

} // namespace
} // namespace mosaikon
