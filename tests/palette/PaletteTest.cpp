/*
 * Pins the colour arithmetic, the preset palettes and the palette file format. A colour keeps red
 * in its lowest byte, green in the next and blue in the third; a palette file stores 16 such
 * colours, four bytes each, lowest byte first. The file tests work in a scratch folder per test,
 * where bytes go out through Write or SavePaletteFile and come back through Read or
 * LoadPaletteFile. A refused load gives an empty result, and its reason is read from
 * LastFileFailure straight after the call.
 */
#include "files/FileFailure.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

TEST(Color, SwapRedBlueExchangesLowAndThirdByteOnly) {
    // Four different bytes show each move: 0x11 and 0x33 change places while 0x44 and 0x22 stay.
    EXPECT_EQ(SwapRedBlue(0x44332211u), 0x44112233u);
    EXPECT_EQ(SwapRedBlue(SwapRedBlue(0xA1B2C3D4u)), 0xA1B2C3D4u);
    EXPECT_EQ(SwapRedBlue(0x0000FF00u), 0x0000FF00u);
}

TEST(Color, ComposeKeepsLowBytesAndTakesApart) {
    EXPECT_EQ(MakeColor(146, 74, 64), 0x00404A92u);
    EXPECT_EQ(RedOf(0x00404A92u), 146);
    EXPECT_EQ(GreenOf(0x00404A92u), 74);
    EXPECT_EQ(BlueOf(0x00404A92u), 64);
    // Each argument is cut to its low byte: 256 gives 0x00, 511 gives 0xFF and -1 gives 0xFF,
    // hence 0x00FFFF00.
    EXPECT_EQ(MakeColor(256, 255 + 256, -1), 0x00FFFF00u);
}

// The composed values as the published preset tables list them.
TEST(PaletteModel, PresetsMatchPublishedValues) {
    const Palette vice = {0x00000000, 0x00FFFFFF, 0x00404A92, 0x00CCC584, 0x00B65193, 0x004BB172,
                          0x00AA3A48, 0x007CDFD5, 0x002D6999, 0x00005267, 0x007881C1, 0x00606060,
                          0x008A8A8A, 0x0091ECB3, 0x00DE7A86, 0x00B3B3B3};
    const Palette ccs = {0x00000000, 0x00FFFFFF, 0x00202F68, 0x00BAA96C, 0x008A3570, 0x003A9053,
                         0x007D1F2D, 0x0069D0C0, 0x00194A70, 0x0000323D, 0x005464A0, 0x003E3E3E,
                         0x00696969, 0x0082DE9C, 0x00BF5969, 0x00999999};
    const Palette pepto = {0x00000000, 0x00FFFFFF, 0x002B3768, 0x00B2A470, 0x00863D6F, 0x00438D58,
                           0x00792835, 0x006FC7B8, 0x00254F6F, 0x00003943, 0x0059679A, 0x00444444,
                           0x006C6C6C, 0x0084D29A, 0x00B55E6C, 0x00959595};
    EXPECT_EQ(VicePreset(), vice);
    EXPECT_EQ(CcsPreset(), ccs);
    EXPECT_EQ(PeptoPreset(), pepto);
}

TEST(PaletteModel, ColorLabels) {
    EXPECT_EQ(ColorLabel(0), "0 : Black");
    // The code in front of the name is one hex digit, so 10 reads A and 15 reads F.
    EXPECT_EQ(ColorLabel(10), "A : L.red");
    EXPECT_EQ(ColorLabel(15), "F : L.grey");
}

class PaletteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mosaikon-palette-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const auto path = (dir / name).string();
        // The stream lives only for this statement; it is flushed and closed before the path is
        // handed to a loader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::vector<unsigned char> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

TEST_F(PaletteFileTest, SavedViceMatchesTheDocumentedBytesAndLoadsBack) {
    const auto path = (dir / "vice.bin").string();
    ASSERT_TRUE(SavePaletteFile(path, VicePreset()));
    const auto bytes = Read(path);
    ASSERT_EQ(bytes.size(), 64u);
    // The third colour, 0x00404A92, has to appear as 92 4A 40 00: red, green, blue and a zero
    // byte.
    const std::vector<unsigned char> head = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                             0x92, 0x4A, 0x40, 0x00, 0x84, 0xC5, 0xCC, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 4, bytes.end()),
              (std::vector<unsigned char>{0xB3, 0xB3, 0xB3, 0x00}));
    const auto loaded = LoadPaletteFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, VicePreset());
}

TEST_F(PaletteFileTest, LongFileUsesFirst64BytesAndIgnoresFourthBytes) {
    const auto encoded = EncodePalette(CcsPreset());
    auto bytes = std::vector<unsigned char>(encoded.begin(), encoded.end());
    // Indices 3, 7, up to 63 are the unused fourth bytes of the 16 colours. The loader must drop
    // the 0x5A put there, or the comparison with the preset fails.
    for (std::size_t i = 3; i < 64; i += 4)
        bytes[i] = 0x5A;
    // Adds 36 bytes behind the 64 that count.
    bytes.resize(100, 0xEE);
    const auto loaded = LoadPaletteFile(Write("long.bin", bytes));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, CcsPreset());
    // Saving again writes zero fourth bytes.
    const auto again = (dir / "again.bin").string();
    ASSERT_TRUE(SavePaletteFile(again, *loaded));
    const auto saved = Read(again);
    for (std::size_t i = 3; i < 64; i += 4)
        EXPECT_EQ(saved[i], 0) << i;
}

TEST_F(PaletteFileTest, ShortMissingOrFolderIsNotAPaletteAndTellsWhy) {
    // The files are written while this table is being filled, so all of them exist before the
    // first load. With 63 bytes the file is one short of a palette.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Write("short.bin", std::vector<unsigned char>(63, 1)),
         "A palette file holds exactly 64 bytes and this one has 63."},
        {Write("empty.bin", {}), "A palette file holds exactly 64 bytes and this one has 0."},
        {(dir / "missing.bin").string(), "The file does not exist."},
        {dir.string(), "The name is a folder, not a file."},
        {"/dev/null", "The name is a device, pipe or socket, not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(LoadPaletteFile(c.path).has_value());
        EXPECT_EQ(FailureText(LastFileFailure()), c.reason);
    }
    // Exactly 64 bytes are enough. The loop above ended in a failure, so this also shows that a
    // successful load clears the old reason instead of leaving it for the next reader.
    EXPECT_TRUE(LoadPaletteFile(Write("fine.bin", std::vector<unsigned char>(64, 1))));
    EXPECT_EQ(LastFileFailure().kind, FileFailure::Kind::None);
}

} // namespace
} // namespace mosaikon
