// Reading a saved logo back: every data file the program writes reads back to the same
// bytes and the same picture, and a file that is no logo is refused with its reason.
#include "LogoCases.h"

#include "formats/LogoFile.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testing::LogoCase;
using testing::NumberedImage;

class LogoRoundTrip : public ::testing::TestWithParam<LogoCase> {};

// The picture built in memory is saved, loaded and built again. The loaded registers, counts and
// drawn picture are compared too, since equal bytes alone would not show that the object's own
// fields were set.
TEST_P(LogoRoundTrip, DataFileReadsBackToTheSameBytesAndPicture) {
    auto original = GetParam().make();
    const auto prg = original->BuildPrgImage();
    testing::TempFolder folder;
    const fs::path path = folder.path() / "logo.prg";
    testing::WriteBytes(path, Bytes(prg.begin(), prg.end()));

    const LogoReadResult read = LoadLogoFile(path.string());
    // Stops with the reader's reason, because the next line dereferences the image.
    ASSERT_TRUE(read.image) << read.error;
    C64CharImage& image = *read.image;
    EXPECT_EQ(image.BuildPrgImage(), prg);
    EXPECT_EQ(image.BackgroundColor, original->BackgroundColor);
    EXPECT_EQ(image.Multicolor1, original->Multicolor1);
    EXPECT_EQ(image.Multicolor2, original->Multicolor2);
    // The counts are comparable only when every cell was added as hires or multicolour. In
    // BlankLast the highest code, 39, is blank but in use, so the count read back must still
    // include it.
    if (original->GetHiresCount() + original->GetMultiCount() == kCellCount) {
        EXPECT_EQ(image.GetCharCount(), original->GetCharCount());
        EXPECT_EQ(image.GetHiresCount(), original->GetHiresCount());
        EXPECT_EQ(image.GetMultiCount(), original->GetMultiCount());
    } else {
        // Saved before any conversion: every cell shows the empty character 0 in black.
        EXPECT_EQ(image.GetCharCount(), 1);
        // Black is colour 0, with bit 3 clear, and in multicolour text mode the VIC-II draws such
        // a cell as hires.
        EXPECT_EQ(image.GetHiresCount(), kCellCount);
    }
    EXPECT_TRUE(image.FitsFlag);

    Picture before, after;
    DrawCharImage(*original, before, VicePreset());
    DrawCharImage(image, after, VicePreset());
    EXPECT_TRUE(before == after);
}

INSTANTIATE_TEST_SUITE_P(Logos, LogoRoundTrip, ::testing::ValuesIn(testing::kLogoCases),
                         testing::LogoCaseName);

TEST(LogoFile, RefusesWhatIsNoLogoAndSaysWhy) {
    const auto prg = NumberedImage(64, 16)->BuildPrgImage();
    struct Case {
        const char* what;
        // Changes a copy of the valid file in place, its length included.
        std::function<void(Bytes&)> spoil;
        const char* reason;
    };
    // Two load address bytes come before the colour RAM, so b[2 + 41] is cell 41, and 41 = 1 * 40
    // + 1 gives row 1, column 1. b[1003] is the second byte after the 1000 colour values. 0xF3
    // must be refused as 243, although its low four bits alone would be a valid colour.
    const Case cases[] = {
        {"one byte short", [](Bytes& b) { b.pop_back(); },
         "The file has 4073 bytes; a logo has 4074."},
        {"one byte more", [](Bytes& b) { b.push_back(0); },
         "The file has 4075 bytes; a logo has 4074."},
        {"empty", [](Bytes& b) { b.clear(); }, "The file has 0 bytes; a logo has 4074."},
        {"BASIC program", [](Bytes& b) { b[0] = 0x01, b[1] = 0x08; },
         "The file loads at $0801; a logo loads at $3C00."},
        {"colour RAM 16", [](Bytes& b) { b[2 + 41] = 16; },
         "The colour RAM value of cell 41 (column 1, row 1) is 16; colour codes are 0-15."},
        {"colour RAM upper bits", [](Bytes& b) { b[2 + 999] = 0xF3; },
         "The colour RAM value of cell 999 (column 39, row 24) is 243; colour codes are 0-15."},
        {"register", [](Bytes& b) { b[1003] = 0x10; },
         "The colour of $D022 is 16; colour codes are 0-15."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so a case carries only its own fault.
        Bytes bytes(prg.begin(), prg.end());
        c.spoil(bytes);
        const LogoReadResult read = ReadLogo(bytes.data(), bytes.size());
        EXPECT_FALSE(read.image);
        EXPECT_EQ(read.error, c.reason);

        testing::TempFolder folder;
        testing::WriteBytes(folder.path() / "x.prg", bytes);
        EXPECT_EQ(LoadLogoFile((folder.path() / "x.prg").string()).error, c.reason);
    }
}

// Files that are not there, not files, or enormous: a reason, no hang, nothing read in.
TEST(LogoFile, RefusesMissingFoldersPipesAndHugeFiles) {
    testing::TempFolder folder;
    EXPECT_EQ(LoadLogoFile((folder.path() / "missing.prg").string()).error,
              "The file cannot be opened.");
    EXPECT_EQ(LoadLogoFile(folder.path().string()).error, "This is not a file.");
    const fs::path fifo = folder.path() / "pipe";
    // A blocking open for reading waits until a pipe has a writer, and none comes here, so the
    // path's type must be known first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadLogoFile(fifo.string()).error, "This is not a file.");
    const fs::path huge = folder.path() / "huge.prg";
    // The load address is right, which leaves only the size to refuse. At 2^32 bytes, a size cut
    // to 32 bits would read as 0.
    testing::WriteBytes(huge, {0x00, 0x3C});
    fs::resize_file(huge, std::uintmax_t{1} << 32);
    EXPECT_EQ(LoadLogoFile(huge.string()).error, "The file has 4294967296 bytes; a logo has 4074.");
}

} // namespace
} // namespace mosaikon
