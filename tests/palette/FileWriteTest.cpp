/*
 * Exercises WriteWholeFile on real files: a successful replacement, three refused targets and a
 * device that takes no data. The fixture gives each test an empty folder of its own, and Entries
 * counts what is left in it, so a temporary file forgotten next to the target shows up as one
 * entry too many.
 */
#include "charimage/FileWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("mosaikon-write-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left files here, and they would spoil the entry
        // counts.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(FileWriteTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
    const auto target = dir / "out.prg";
    // The unnamed stream closes at the semicolon, so the old content is on disk before the mode
    // changes. It is longer than "new", so a write that does not shorten the file leaves a visible
    // tail.
    std::ofstream(target) << "old content that is longer than the new one";
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteWholeFile(target.string(), "new", 3));
    EXPECT_EQ(Read(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), 1u) << "no temporary file may stay behind";
}

TEST_F(FileWriteTest, FailuresLeaveEverythingAsItWas) {
    EXPECT_FALSE(WriteWholeFile((dir / "no-such-folder" / "x.prg").string(), "abc", 3));
    EXPECT_FALSE(WriteWholeFile("", "abc", 3));

    // The folder holds a file so that emptying or replacing the folder is noticed too.
    const auto folder = dir / "a-folder";
    fs::create_directories(folder);
    std::ofstream(folder / "inside") << "kept";
    EXPECT_FALSE(WriteWholeFile(folder.string(), "abc", 3));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Read(folder / "inside"), "kept");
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

} // namespace
} // namespace mosaikon
