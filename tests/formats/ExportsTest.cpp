// The raw parts and the assembler source: their bytes against the character image, the
// source through both assemblers, and the raw files' all-or-nothing save.
#include "PhotoImage.h"
#include "tests/charimage/TestSupport.h"

#include "formats/Exports.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<C64CharImage> ImageOfChars(int chars, std::uint8_t background,
                                           std::uint8_t multicolor1, std::uint8_t multicolor2) {
    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(background, multicolor1, multicolor2);
    for (int cell = 0; cell < kCellCount; ++cell) {
        // 37 has no common divisor with 3, 256 or 300, so each of these counts is fully used on
        // the 1000 cells; with 256, cell 7 shows 259 % 256 = 3. The colours step by 5 and go
        // through all 16 values.
        const auto c = testing::NumberedChar((cell * 37) % chars);
        image->AddCell(static_cast<std::uint8_t>((cell * 5) % 16), c.data(), cell);
    }
    return image;
}

// The image is made by a function, so it is built when its test runs and not when the table is set
// up.
struct ImageCase {
    const char* name;
    std::function<std::unique_ptr<C64CharImage>()> make;
    // The number of characters the image must have, or -1 where it is not fixed beforehand, as for
    // the photos.
    int chars;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const ImageCase& k, std::ostream* os) {
    *os << k.name;
}

const ImageCase kImages[] = {
    {"OneChar", [] { return ImageOfChars(1, 0, 15, 9); }, 1},
    {"AllChars", [] { return ImageOfChars(256, 11, 12, 13); }, 256},
    {"Coffee128",
     [] { return testing::PhotoCharImage("coffee", kDitherNone, kResolutionMultiHires, 128); }, -1},
    {"Chelsea200",
     [] {
         return testing::PhotoCharImage("chelsea", kDitherStevensonArce, kResolutionMultiOnly, 200);
     },
     -1},
};

// charset, screen and colour RAM as the data file holds them, characters in use only.
Bytes PartsOfTheDataFile(C64CharImage image) {
    // The image is passed by value, so building the file here does not touch the caller's. In the
    // file two bytes of load address come first, then the colour RAM at 2, the charset at 1026 and
    // the screen at 3074, up to 4074. The result has them in the order of the exports: charset,
    // screen, colour RAM.
    const auto& file = image.BuildPrgImage();
    // The data file has room for 256 characters, 2048 bytes, so a larger count must not read on
    // into the screen.
    const auto chars = static_cast<std::size_t>(std::min(image.CharCount, 256));
    Bytes out(file.begin() + 1026, file.begin() + 1026 + static_cast<std::ptrdiff_t>(8 * chars));
    out.insert(out.end(), file.begin() + 3074, file.begin() + 4074);
    out.insert(out.end(), file.begin() + 2, file.begin() + 1002);
    return out;
}

int Shell(const std::string& command) {
    // The tools' output is dropped; callers look at the result alone, where 0 means that the
    // command succeeded.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// NAME = VALUE lines of a 64tass label list (decimal, or hexadecimal after $).
std::map<std::string, unsigned> Labels(const fs::path& path) {
    std::map<std::string, unsigned> labels;
    std::ifstream in(path);
    const std::regex line(R"(^(\w+)\s*= (\$?)([0-9a-fA-F]+)\s*$)");
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_match(text, m, line))
            labels[m[1]] = static_cast<unsigned>(std::stoul(m[3], nullptr, m[2] == "$" ? 16 : 10));
    return labels;
}

class Exports : public ::testing::TestWithParam<ImageCase> {};

TEST_P(Exports, RawFilesHoldTheCharactersInUseTheScreenAndTheColourRam) {
    const auto image = GetParam().make();
    if (GetParam().chars > 0) {
        ASSERT_EQ(image->GetCharCount(), GetParam().chars);
    }
    ASSERT_TRUE(image->Fits());
    testing::TempFolder folder;
    // The save adds -charset.bin, -screen.bin and -colour.bin to this prefix itself.
    const std::string prefix = (folder.path() / "logo").string();
    ASSERT_TRUE(SaveRawExports(*image, prefix));

    const Bytes charset = testing::ReadBytes(folder.path() / "logo-charset.bin");
    const Bytes screen = testing::ReadBytes(folder.path() / "logo-screen.bin");
    const Bytes colour = testing::ReadBytes(folder.path() / "logo-colour.bin");
    ASSERT_EQ(charset.size(), 8u * static_cast<std::size_t>(image->GetCharCount()));
    for (std::size_t k = 0; k < charset.size() / 8; ++k)
        for (std::size_t y = 0; y < 8; ++y)
            ASSERT_EQ(charset[8 * k + y], image->Charset[k][y]) << "char " << k;
    ASSERT_EQ(screen.size(), 1000u);
    ASSERT_EQ(colour.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(screen[i], image->ScreenCodes[i]) << "cell " << i;
        ASSERT_EQ(colour[i], image->ColorRam[i]) << "cell " << i;
    }
    // The parts were compared with the image above; joined, they are compared with the data file,
    // so the two ways out of the program cannot drift apart.
    Bytes all = charset;
    all.insert(all.end(), screen.begin(), screen.end());
    all.insert(all.end(), colour.begin(), colour.end());
    EXPECT_EQ(all, PartsOfTheDataFile(*image));
}

TEST_P(Exports, AssemblerSourceGivesTheSameBytesWith64tassAndCa65) {
    const auto image = GetParam().make();
    testing::TempFolder folder;
    const fs::path source = folder.path() / "logo.s";
    ASSERT_TRUE(SaveAssemblerSource(*image, source.string()));
    const std::string dir = folder.path().string();

    // Warnings count as errors here. --nostart leaves out the load address, so the output holds
    // the three parts and nothing before them and can be compared directly.
    ASSERT_EQ(Shell(std::string(MOSAIKON_64TASS) + " -q -Wall -Werror --nostart -o " + dir +
                    "/tass.bin -l " + dir + "/tass.labels " + source.string()),
              0);
    ASSERT_EQ(Shell(std::string(MOSAIKON_CA65) + " -o " + dir + "/logo.o " + source.string()), 0);
    // The object file still has to be linked; the target none puts no header of a machine in front
    // of the bytes.
    ASSERT_EQ(
        Shell(std::string(MOSAIKON_LD65) + " -t none -o " + dir + "/ca65.bin " + dir + "/logo.o"),
        0);
    const Bytes expected = PartsOfTheDataFile(*image);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "tass.bin"), expected);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "ca65.bin"), expected);

    // Labels where each part starts, constants for the registers and the count.
    auto labels = Labels(folder.path() / "tass.labels");
    const unsigned chars = static_cast<unsigned>(image->GetCharCount());
    EXPECT_EQ(labels["logo_background"], image->BackgroundColor);
    EXPECT_EQ(labels["logo_multicolor1"], image->Multicolor1);
    EXPECT_EQ(labels["logo_multicolor2"], image->Multicolor2);
    EXPECT_EQ(labels["logo_chars"], chars);
    // The source sets no address of its own, so labels count from 0: with 256 characters the
    // screen is at 2048 and the colour RAM at 3048.
    EXPECT_EQ(labels["logo_charset"], 0u);
    EXPECT_EQ(labels["logo_screen"], 8 * chars);
    EXPECT_EQ(labels["logo_colorram"], 8 * chars + 1000);
}

INSTANTIATE_TEST_SUITE_P(Images, Exports, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<ImageCase>& param) {
                             // Becomes part of the test's name, so the names in kImages must be
                             // made of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

// One of the three raw files cannot be written (its name is a folder, or a file without
// write permission): none is written, the others keep what they held.
TEST(RawExports, RefusedTargetLeavesAllThreeFiles) {
    const auto image = ImageOfChars(3, 1, 2, 3);
    const Bytes old = {'o', 'l', 'd'};
    // Each of the three files is blocked in turn, since a save that wrote them one after another
    // would already have replaced the first when it met a blocked second or third.
    for (const bool asFolder : {true, false})
        for (const char* blocked : {"logo-charset.bin", "logo-screen.bin", "logo-colour.bin"}) {
            SCOPED_TRACE(std::string(blocked) + (asFolder ? " folder" : " read-only"));
            testing::TempFolder folder;
            for (const char* name : {"logo-charset.bin", "logo-screen.bin", "logo-colour.bin"})
                testing::WriteBytes(folder.path() / name, old);
            const fs::path target = folder.path() / blocked;
            if (asFolder) {
                fs::remove(target);
                fs::create_directory(target);
            } else {
                // On POSIX systems a rename over a read-only file succeeds if the folder can be
                // written to, so putting finished files in place does not by itself notice this.
                fs::permissions(target, fs::perms::owner_read | fs::perms::group_read |
                                            fs::perms::others_read);
            }
            EXPECT_FALSE(SaveRawExports(*image, (folder.path() / "logo").string()));
            for (const char* name : {"logo-charset.bin", "logo-screen.bin", "logo-colour.bin"}) {
                if (asFolder && std::string(name) == blocked)
                    EXPECT_TRUE(fs::is_directory(folder.path() / name));
                else
                    EXPECT_EQ(testing::ReadBytes(folder.path() / name), old) << name;
            }
            // Three entries, the blocked one among them: whatever the save made on its way must be
            // gone again.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3)
                << "temporary file left behind";
        }
    testing::TempFolder folder;
    // The parent folder does not exist and must not be created, as the empty folder below shows.
    EXPECT_FALSE(SaveRawExports(*image, (folder.path() / "missing" / "logo").string()));
    EXPECT_FALSE(SaveRawExports(*image, ""));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// More than 256 characters (a charset that was never reduced): only the first 256 go
// along, as in the data file, and the screen codes keep their low 8 bits.
TEST(Exports, OversizedCharsetIsCutAt256LikeTheDataFile) {
    // All 300 characters are on the screen, so codes above 255 do occur: 299 is written as 299 -
    // 256 = 43.
    const auto image = ImageOfChars(300, 0, 1, 2);
    ASSERT_EQ(image->GetCharCount(), 300);
    const RawExport raw = RawExportBytes(*image);
    EXPECT_EQ(raw.charset.size(), 2048u);
    Bytes all = raw.charset;
    all.insert(all.end(), raw.screen.begin(), raw.screen.end());
    all.insert(all.end(), raw.colorRam.begin(), raw.colorRam.end());
    EXPECT_EQ(all, PartsOfTheDataFile(*image));
    // The runnable program may be at most 256 bytes longer than the data file, even with a charset
    // that is too large.
    EXPECT_LE(RunnableProgramBytes(*image).size(), kPrgFileSize + 256);
}

} // namespace
} // namespace mosaikon
