/*
 * Runs WriteWholeFile, NamesOneFile and SaveLandingKey against the real file system, since
 * permissions, links and devices show only there. Each test gets an empty folder of its own before
 * it starts and loses it afterwards, so counting that folder's entries also tells whether a write
 * left a temporary file behind. The write tests check content, mode bits and what a failed write
 * leaves in place; the last test checks that both ways of telling whether two paths land on one
 * file agree.
 */
#include "files/FileWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              (std::string("mosaikon-write-") + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts direct children only: a folder with a file in it counts as one.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(FileWriteTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
    const auto target = dir / "out.prg";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next step. Being longer than "new", it would leave a visible tail if the file were
    // overwritten without being cut.
    std::ofstream(target) << "old content that is longer than the new one";
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteWholeFile(target.string(), "new", 3));
    EXPECT_EQ(Read(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), 1u) << "no temporary file may stay behind";
}

// Several threads writing new files at once (as a batch of pictures does): each file gets
// 0666 less the umask, and the umask is the same afterwards.
TEST_F(FileWriteTest, NewFilesFromManyThreadsGetTheUmasksMode) {
    // In memory where there is such a folder: without waits on a disk the threads' writes
    // overlap far more often.
    if (fs::is_directory("/dev/shm")) {
        // SetUp's folder has to go now: once dir points elsewhere, TearDown no longer reaches it.
        fs::remove_all(dir);
        dir = fs::path("/dev/shm") / dir.filename();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The umask belongs to the whole process, so it is set before the threads start. 0666 less 027
    // is 0640.
    const mode_t before = ::umask(027);
    constexpr int kThreads = 8;
    constexpr int kFiles = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kFiles; ++i) {
                const auto target = dir / ("t" + std::to_string(t) + "-" + std::to_string(i));
                if (!WriteWholeFile(target.string(), "x", 1))
                    ADD_FAILURE() << "cannot write " << target;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // umask() tells the old value only by setting a new one, so this call both restores the mask
    // and reports the one in force. It must follow the joins, or late files would get another
    // mode.
    const mode_t after = ::umask(before);
    EXPECT_EQ(after, 027u);
    int wrongModes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        // The counter is stepped only for a wrong mode, so just the first of them is printed and
        // the rest are counted.
        if ((st.st_mode & 0777) != 0640 && wrongModes++ == 0)
            ADD_FAILURE() << entry.path() << " has mode " << std::oct << (st.st_mode & 0777);
    }
    EXPECT_EQ(wrongModes, 0);
    EXPECT_EQ(Entries(), static_cast<std::size_t>(kThreads * kFiles));
}

TEST_F(FileWriteTest, FailuresLeaveEverythingAsItWas) {
    EXPECT_FALSE(WriteWholeFile((dir / "no-such-folder" / "x.prg").string(), "abc", 3));
    EXPECT_FALSE(WriteWholeFile("", "abc", 3));

    const auto folder = dir / "a-folder";
    fs::create_directories(folder);
    std::ofstream(folder / "inside") << "kept";
    EXPECT_FALSE(WriteWholeFile(folder.string(), "abc", 3));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Read(folder / "inside"), "kept");
    // The one entry is a-folder; no-such-folder must not have been made either.
    EXPECT_EQ(Entries(), 1u) << "no temporary file may stay behind";
}

TEST_F(FileWriteTest, ShortWriteOnAFullDeviceIsAFailure) {
    // /dev/full takes nothing: the temporary file cannot be made there, so the write fails
    // and the device stays a device.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(WriteWholeFile("/dev/full", "abc", 3));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FileWriteTest, NamesOneFileSeesThroughLinksAndFolders) {
    const auto real = dir / "real";
    fs::create_directories(real);
    fs::create_directory_symlink(real, dir / "alias");
    std::ofstream(real / "picture.png") << "x";
    fs::create_symlink(real / "picture.png", dir / "link.png");
    fs::create_hard_link(real / "picture.png", dir / "hard.png");
    const std::string d = dir.string();
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {d + "/real/picture.png", d + "/alias/picture.png", true},
        {d + "/real/picture.png", d + "/link.png", true},
        {d + "/real/picture.png", d + "/hard.png", true},
        {d + "/real/./picture.png", d + "/real/../real/picture.png", true},
        {d + "/real/new.out", d + "/alias/new.out", true}, // not made yet
        {d + "/real/new.out", d + "/real/new.bmp", false},
        {d + "/real/picture.png", d + "/real/new.out", false},
        {d + "/missing/a", d + "/missing/a", false}, // folder not there
        {"", d + "/real/picture.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesOneFile(c.a, c.b), c.same) << c.a << " / " << c.b;
        // The keys for many paths at once tell the same.
        const auto keyA = SaveLandingKey(c.a);
        const auto keyB = SaveLandingKey(c.b);
        // Both keys are tested before they are compared: a path in a missing folder equals
        // nothing, not even itself, as the missing/a case demands.
        EXPECT_EQ(keyA && keyB && *keyA == *keyB, c.same) << c.a << " / " << c.b;
    }
}

} // namespace
} // namespace mosaikon
