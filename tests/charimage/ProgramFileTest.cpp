/*
 * Checks the bytes of the C64 program file and how saving it behaves. Images are built by hand
 * with AddCell and SetRegisters, then read back through BuildPrgImage or from the file SaveToFile
 * wrote. The offsets used throughout are the load address at 0, 1000 colour RAM values from 2,
 * three registers from 1002, zeros from 1005, 2048 character bytes from 1026 and 1000 screen codes
 * from 3074, which ends the file at 4074 bytes. The last cases make saving fail and check that
 * what was on disk is still there.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace mosaikon {
namespace {

using testing::Char;
using testing::NumberedChar;
using testing::ReadBytes;
using testing::TempFolder;

// The parts of the file that hold nothing whatever the picture.
void ExpectFixedParts(const std::array<std::uint8_t, kPrgFileSize>& prg) {
    // The load address is stored low byte first, so these two bytes mean $3C00. Offset 1026 then
    // loads at $3C00 + 1024 = $4000 and offset 3074 at $4800.
    EXPECT_EQ(prg[0], 0x00);
    EXPECT_EQ(prg[1], 0x3C);
    for (std::size_t i = 1005; i < 1026; ++i)
        EXPECT_EQ(prg[i], 0) << i;
}

TEST(ProgramFile, OneCharacterIsFollowedByAZeroCharacterArea) {
    C64CharImage image;
    image.SetRegisters(6, 14, 3);
    const Char c{0x3C, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3C};
    // All cells share one bitmap and differ only in colour, so they share character 0 while the
    // colour RAM values run through 0 to 15.
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(static_cast<std::uint8_t>(k % 16), c.data(), k);
    const auto& prg = image.BuildPrgImage();
    ExpectFixedParts(prg);
    EXPECT_EQ(prg[1002], 6);
    EXPECT_EQ(prg[1003], 14);
    EXPECT_EQ(prg[1004], 3);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(prg[1026 + i], c[i]);
    // Character 0 ends at 1026 + 8 = 1034, and the character area ends at 1026 + 256 * 8 = 3074.
    for (std::size_t i = 1034; i < 3074; ++i)
        ASSERT_EQ(prg[i], 0) << i;
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(prg[2 + i], i % 16) << i;
        ASSERT_EQ(prg[3074 + i], 0) << i;
    }
}

TEST(ProgramFile, TwoHundredFiftySixCharactersFillTheCharacterArea) {
    C64CharImage image;
    image.SetRegisters(15, 0, 9);
    // Bitmaps repeat after 256 cells, so cell 256 uses character 0 again and the 1000 cells need
    // exactly 256 characters.
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(static_cast<std::uint8_t>(8 + k % 8), NumberedChar(k % 256).data(), k);
    ASSERT_EQ(image.GetCharCount(), 256);
    const auto& prg = image.BuildPrgImage();
    ExpectFixedParts(prg);
    for (std::size_t k = 0; k < 256; ++k)
        for (std::size_t b = 0; b < 8; ++b)
            ASSERT_EQ(prg[1026 + 8 * k + b], NumberedChar(static_cast<int>(k))[b]) << k;
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(prg[2 + i], 8 + i % 8);
        ASSERT_EQ(prg[3074 + i], i % 256);
    }
}

TEST(ProgramFile, OnlyTheFirst256CharactersAndTheLowByteOfTheCodesAreWritten) {
    C64CharImage image;
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(1, NumberedChar(k).data(), k);
    const auto& prg = image.BuildPrgImage();
    // Character 255 fills the last eight bytes before 3074. One more character would run into the
    // screen codes.
    EXPECT_EQ(prg[1026 + 8 * 255], NumberedChar(255)[0]);
    // 300 is stored as 44 and 999 as 231.
    EXPECT_EQ(prg[3074 + 300], 300 & 0xFF);
    EXPECT_EQ(prg[3074 + 999], 999 & 0xFF);
}

TEST(ProgramFile, BeforeAnyConvertEverythingButTheLoadAddressIsZero) {
    C64CharImage image;
    const auto& prg = image.BuildPrgImage();
    EXPECT_EQ(prg[0], 0x00);
    EXPECT_EQ(prg[1], 0x3C);
    for (std::size_t i = 2; i < kPrgFileSize; ++i)
        ASSERT_EQ(prg[i], 0) << i;
}

TEST(ProgramFile, SaveWritesTheImageAndSavingAgainGivesTheSameFile) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    C64CharImage image;
    image.SetRegisters(1, 2, 3);
    // 300 distinct characters are more than the file can hold. The count checked at the end shows
    // that saving does not cut down the image itself.
    for (int k = 0; k < kCellCount; ++k)
        image.AddCell(static_cast<std::uint8_t>(k % 16), NumberedChar(k % 300).data(), k);
    const auto path = folder.path() / "logo.prg";
    ASSERT_TRUE(image.SaveToFile(path.string()));
    const auto first = ReadBytes(path);
    // The size must be settled first, because std::equal below takes its length from the file
    // alone.
    ASSERT_EQ(first.size(), kPrgFileSize);
    const auto& prg = image.BuildPrgImage();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), prg.begin()));
    // The staging buffer is rebuilt from scratch: stray bytes in it do not reach the file.
    image.PrgImage.fill(0xEE);
    ASSERT_TRUE(image.SaveToFile(path.string()));
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_EQ(image.GetCharCount(), 300);
}

TEST(ProgramFile, AFailedSaveReportsFalseAndLeavesWhatWasThere) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    C64CharImage image;
    image.AddCell(1, NumberedChar(1).data(), 0);

    // No such folder.
    EXPECT_FALSE(image.SaveToFile((folder.path() / "missing" / "a.prg").string()));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    // A folder of that name.
    const auto sub = folder.path() / "sub";
    std::filesystem::create_directory(sub);
    // The file inside shows whether the failed save emptied or replaced the folder.
    testing::WriteBytes(sub / "inside", {1, 2, 3});
    EXPECT_FALSE(image.SaveToFile(sub.string()));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(ReadBytes(sub / "inside"), (std::vector<std::uint8_t>{1, 2, 3}));
    // An empty name.
    EXPECT_FALSE(image.SaveToFile(""));
    // Only the one file remains in the folder: no temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ProgramFile, AWriteCutShortKeepsTheOldFile) {
    // A file size limit below 4074 bytes makes the write stop part way, as a full disk would.
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto path = folder.path() / "old.prg";
    // 100 bytes fit under the limit of 1000 set below, and they differ from a program file in both
    // length and content.
    const std::vector<std::uint8_t> old(100, 0x5A);
    testing::WriteBytes(path, old);

    C64CharImage image;
    image.AddCell(1, NumberedChar(1).data(), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
    // returns an error that SaveToFile can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and has
    // to be restored before anything else writes.
    const bool saved1 = image.SaveToFile(path.string());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace mosaikon
