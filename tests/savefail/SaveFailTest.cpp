// Saves that cannot succeed: a folder that does not exist, a name that is a folder, a
// read-only file system, a full file system, a file system without free inodes. Every
// engine save (program file, bitmap, palette) reports the failure and leaves the file that
// was there byte for byte, with no temporary file behind.
//
// The file-system failures are real: a small tmpfs is mounted inside a private mount
// namespace of a child process, so nothing is visible outside it and nothing needs to be
// unmounted. Where mounting is not permitted the tests are skipped.
#include "charimage/BmpFile.h"
#include "charimage/C64CharImage.h"
#include "charimage/Exports.h"
#include "load/PngFile.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "tests/savefail/SaveFailSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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
using savefail::Read;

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
        dir = fs::temp_directory_path() / ("mosaikon-savefail-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(SaveFailTest, MissingFolderIsAFailureAndCreatesNothing) {
    EXPECT_FALSE(GetParam().save((dir / "no-such-folder" / "out").string()));
    EXPECT_FALSE(GetParam().save((dir / "no-such-folder" / "deeper" / "out").string()));
    EXPECT_TRUE(Entries(dir).empty());
}

TEST_P(SaveFailTest, NameOfAnExistingFolderIsAFailureAndLeavesTheFolder) {
    const fs::path folder = dir / "picture.prg";
    fs::create_directories(folder);
    Write(folder / "inside", kOldContent);
    EXPECT_FALSE(GetParam().save(folder.string()));
    EXPECT_FALSE(GetParam().save(folder.string() + "/"));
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

// Runs body in a child process that has mounted a small tmpfs over `mountPoint` in a mount
// namespace of its own. body returns what went wrong, or an empty text. Returns the child's
// report; sets skipped when the child could not mount.
std::string InPrivateTmpfs(const fs::path& mountPoint, const char* options,
                           const std::function<std::string()>& body, bool& skipped) {
    int report[2];
    if (::pipe(report) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(report[0]);
        int status = 0;
        std::string message;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("mosaikon-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) !=
                0) {
            message = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            status = kSkipStatus;
        } else {
            try {
                message = body();
            } catch (const std::exception& e) {
                message = std::string("exception: ") + e.what();
            }
            status = message.empty() ? 0 : 1;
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

            const auto before = Entries(mountPoint);
            if (saver.save(target.string()))
                return "the save reported success";
            if (Read(target) != kOldContent)
                return "the existing file changed";
            if (Entries(mountPoint) != before)
                return "the failed save left a file behind";
            // A new name fails in the same way and creates nothing.
            if (saver.save((mountPoint / "new.out").string()))
                return "the save under a new name reported success";
            if (Entries(mountPoint) != before)
                return "the failed save under a new name left a file behind";
            return "";
        },
        skipped);
    if (skipped)
        GTEST_SKIP() << problem;
    EXPECT_EQ(problem, "");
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
