// The C source through gcc and cc65 (a program built from it gives back the data file on the
// host and on sim65), the CharPad project through a reader written here from the format's
// description, and the disk image through a reader of the 1541's layout written here.
#include "LogoCases.h"

#include "formats/Exports.h"
#include "formats/ToolchainExports.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testing::LogoCase;
using testing::NumberedImage;

// BuildPrgImage is called on a local copy because the parameter is const; the bytes go into a
// vector of their own, so the result outlives that copy.
Bytes DataFileOf(const C64CharImage& image) {
    C64CharImage copy = image;
    const auto& prg = copy.BuildPrgImage();
    return Bytes(prg.begin(), prg.end());
}

using testing::Shell;

// ---- C source ----

// A program that puts the data file together from the exported names, byte by byte, and
// writes it to standard output.
std::string RebuildProgram(const std::string& header, const std::string& name,
                           const std::string& macro) {
    // The array is static and so starts as zeros, which supplies the bytes the program never
    // writes: the first load address byte, the gap at 1005 to 1025 and the characters past the
    // exported count. The offsets tile the whole file: colour RAM 2 to 1001, registers 1002 to
    // 1004, character area 1026 to 3073, screen codes 3074 to 4073. With 3 characters the charset
    // loop writes only 1026 to 1049.
    return "#include <stdio.h>\n#include \"" + header + "\"\n" +
           "static unsigned char prg[4074];\n"
           "int main(void) {\n"
           "    unsigned i;\n"
           "    prg[1] = 0x3C;\n"
           "    for (i = 0; i < 1000; ++i) {\n"
           "        prg[2 + i] = " +
           name +
           "_colorram[i];\n"
           "        prg[3074 + i] = " +
           name +
           "_screen[i];\n"
           "    }\n"
           "    prg[1002] = " +
           macro +
           "_BACKGROUND;\n"
           "    prg[1003] = " +
           macro +
           "_MULTICOLOR1;\n"
           "    prg[1004] = " +
           macro +
           "_MULTICOLOR2;\n"
           "    for (i = 0; i < " +
           macro +
           "_CHARS * 8; ++i)\n"
           "        prg[1026 + i] = " +
           name +
           "_charset[i];\n"
           "    for (i = 0; i < 4074; ++i)\n"
           "        putchar(prg[i]);\n"
           "    return 0;\n"
           "}\n";
}

class CExport : public ::testing::TestWithParam<LogoCase> {};

TEST_P(CExport, ProgramBuiltWithGccAndCc65GivesBackTheDataFile) {
    const auto image = GetParam().make();
    testing::TempFolder folder;
    const std::string dir = folder.path().string();
    // A prefix whose name is no C identifier as it stands.
    ASSERT_TRUE(SaveCSource(*image, dir + "/2nd logo-v1"));
    ASSERT_TRUE(fs::exists(folder.path() / "2nd logo-v1.h"));
    ASSERT_TRUE(fs::exists(folder.path() / "2nd logo-v1.c"));
    // Only the source is renamed. The header must keep its name, because both the exported source
    // and main.c include it as 2nd logo-v1.h.
    fs::rename(folder.path() / "2nd logo-v1.c", folder.path() / "logo.c"); // no spaces for cl65
    {
        // The inner block closes the stream, so main.c is completely written before the compiler
        // reads it.
        std::ofstream main(folder.path() / "main.c");
        // The name starts with a digit, so it gets the prefix logo_, and its space and hyphen
        // become underscores. Macros use the same name in capitals.
        main << RebuildProgram("2nd logo-v1.h", "logo_2nd_logo_v1", "LOGO_2ND_LOGO_V1");
    }
    const Bytes expected = DataFileOf(*image);

    std::string warnings;
    ASSERT_EQ(Shell("cd " + dir + " && gcc -std=c99 -Wall -Wextra -pedantic -o host main.c logo.c",
                    &warnings),
              0)
        << warnings;
    // An exit status of 0 is not enough: a single warning leaves text here and fails the test.
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(std::system(("cd " + dir + " && ./host > host.prg").c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "host.prg"), expected);

    ASSERT_EQ(
        Shell("cd " + dir + " && " MOSAIKON_CL65 " -t sim6502 -O -o c64 main.c logo.c", &warnings),
        0)
        << warnings;
    EXPECT_EQ(warnings, "");
    // The simulator writes to a file of its own, so output left by the host program can't pass for
    // its result.
    ASSERT_EQ(std::system(("cd " + dir + " && " MOSAIKON_SIM65 " c64 > sim65.prg").c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "sim65.prg"), expected);
}

INSTANTIATE_TEST_SUITE_P(Images, CExport, ::testing::ValuesIn(testing::kLogoCases),
                         testing::LogoCaseName);

// A plain TEST beside the parameterised suite of the same name: gtest lists those instances under
// Images/CExport, so the two do not clash.
TEST(CExport, NamesComeFromThePrefixsFileName) {
    EXPECT_EQ(CIdentifier("out/logo"), "logo");
    EXPECT_EQ(CIdentifier("Title_Screen"), "Title_Screen");
    // The folder is cut off first, so the dot in b.c plays no part; the dot in the file name
    // itself becomes an underscore.
    EXPECT_EQ(CIdentifier("a/b.c/my logo.v2"), "my_logo_v2");
    EXPECT_EQ(CIdentifier("2024"), "logo_2024");
    EXPECT_EQ(CIdentifier("_x"), "logo__x");
    // The first letter is two bytes in UTF-8 and each becomes an underscore. The name then starts
    // with an underscore, so logo_ goes in front, which makes three in a row.
    EXPECT_EQ(CIdentifier("Über"), "logo___ber");
    const CSource c = CSourceFiles(*NumberedImage(3, 16), "out/demo");
    EXPECT_NE(c.header.find("#define DEMO_CHARS 3\n"), std::string::npos);
    EXPECT_NE(c.header.find("#define DEMO_BACKGROUND 11 /* $D021 */\n"), std::string::npos);
    EXPECT_NE(c.source.find("#include \"demo.h\"\n"), std::string::npos);
}

TEST(CExport, RefusedTargetLeavesBothFiles) {
    testing::TempFolder folder;
    const Bytes old = {'o', 'l', 'd'};
    testing::WriteBytes(folder.path() / "logo.h", old);
    // A folder already holding the name logo.c makes it impossible to write the source there,
    // while the header alone could be written. The save must fail as a whole and leave the old
    // header as it was.
    fs::create_directory(folder.path() / "logo.c");
    EXPECT_FALSE(SaveCSource(*NumberedImage(3, 16), (folder.path() / "logo").string()));
    EXPECT_EQ(testing::ReadBytes(folder.path() / "logo.h"), old);
    EXPECT_FALSE(SaveCSource(*NumberedImage(3, 16), (folder.path() / "").string()));
}

// ---- CharPad project: a reader of file version 7 as its format description has it ----

struct CharPadProject {
    int background = 0, multicolor1 = 0, multicolor2 = 0;
    int colouring = 0, displayMode = 0, flags = 0;
    // Entry k of chars and entry k of attributes belong to the same character, and the map holds
    // such indexes, row by row.
    std::vector<std::array<std::uint8_t, 8>> chars;
    std::vector<std::uint8_t> attributes;
    int mapWidth = 0, mapHeight = 0;
    std::vector<int> map;
};

// Fails the test on anything the description does not allow; reads the file to its end.
CharPadProject ReadCharPad(const Bytes& file) {
    // All reads go through one cursor, so fields must be read in file order, and a value of no
    // interest still has to be read to keep the later ones in place.
    CharPadProject p;
    std::size_t at = 0;
    const auto byte = [&]() -> int {
        if (at >= file.size())
            throw std::runtime_error("file ends early");
        return file[at++];
    };
    const auto word = [&] { return byte() | (byte() << 8); };
    int block = 0;
    const auto marker = [&] {
        // The second marker byte carries the block's number, counted from 0: the three blocks read
        // here start with DA B0, DA B1 and DA B2.
        if (byte() != 0xDA || byte() != (0xB0 | block++))
            throw std::runtime_error("block marker wrong");
    };
    if (byte() != 'C' || byte() != 'T' || byte() != 'M' || byte() != 7)
        throw std::runtime_error("not a version 7 CTM file");
    p.background = byte();
    p.multicolor1 = byte();
    p.multicolor2 = byte();
    byte(); // $D024
    byte(); // the project's character colour
    p.colouring = byte();
    p.displayMode = byte();
    p.flags = byte();
    marker();
    // The file stores the number of characters less one, so a stored 255 means 256 characters.
    const int chars = word() + 1;
    for (int k = 0; k < chars; ++k) {
        std::array<std::uint8_t, 8> c{};
        for (auto& b : c)
            b = static_cast<std::uint8_t>(byte());
        p.chars.push_back(c);
    }
    marker();
    for (int k = 0; k < chars; ++k)
        p.attributes.push_back(static_cast<std::uint8_t>(byte()));
    if (p.flags & 1)
        throw std::runtime_error("tiles are not expected");
    marker();
    p.mapWidth = word();
    p.mapHeight = word();
    for (int i = 0; i < p.mapWidth * p.mapHeight; ++i)
        p.map.push_back(word());
    if (at != file.size())
        throw std::runtime_error("bytes after the map");
    return p;
}

// The screen as a C64 shows the map: each cell its character in its character's colour; in
// multicolour mode a colour of 8 or more makes the cell multicolour.
std::vector<TColor> RenderCharPad(const CharPadProject& p, const Palette& palette) {
    // The picture is fixed at 320 by 200 pixels, so the map may be at most 40 cells wide and 25
    // high.
    std::vector<TColor> screen(320 * 200);
    for (int row = 0; row < p.mapHeight; ++row)
        for (int column = 0; column < p.mapWidth; ++column) {
            const auto number = static_cast<std::size_t>(
                p.map[static_cast<std::size_t>(row * p.mapWidth + column)]);
            // at() turns a map entry beyond the last character into an exception instead of a read
            // past the end.
            const auto& c = p.chars.at(number);
            const int colour = p.attributes.at(number) & 15;
            const bool multi = p.displayMode == 1 && colour >= 8;
            // Ordered by the value of a bit pair: 00 background, 01 and 10 the two multicolours,
            // 11 the cell's own colour. That last one keeps only three bits, as the fourth selects
            // multicolour: colour 12 shows as colour 4.
            const TColor shared[4] = {palette[static_cast<std::size_t>(p.background)],
                                      palette[static_cast<std::size_t>(p.multicolor1)],
                                      palette[static_cast<std::size_t>(p.multicolor2)],
                                      palette[static_cast<std::size_t>(colour & 7)]};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int bits = c[static_cast<std::size_t>(y)];
                    // In multicolour, x & 6 gives both pixels of a pair the same shift. For the
                    // byte 00 01 10 11 and x = 3 the shift is 4, which yields 01, the first
                    // multicolour. Otherwise each bit is one pixel, the highest bit leftmost.
                    const TColor pixel =
                        multi ? shared[(bits >> (6 - (x & 6))) & 3]
                              : ((bits >> (7 - x)) & 1 ? palette[static_cast<std::size_t>(colour)]
                                                       : shared[0]);
                    screen[static_cast<std::size_t>((row * 8 + y) * 320 + column * 8 + x)] = pixel;
                }
        }
    return screen;
}

class CharPadExport : public ::testing::TestWithParam<LogoCase> {};

TEST_P(CharPadExport, EveryCellRendersAsTheOutputPicture) {
    const auto image = GetParam().make();
    testing::TempFolder folder;
    const fs::path path = folder.path() / "logo.ctm";
    ASSERT_TRUE(SaveCharPadProject(*image, path.string()));
    CharPadProject p;
    try {
        p = ReadCharPad(testing::ReadBytes(path));
    } catch (const std::exception& e) {
        // FAIL returns from the test, so the checks below never run on a half-read project.
        FAIL() << e.what();
    }
    EXPECT_EQ(p.background, image->BackgroundColor);
    EXPECT_EQ(p.multicolor1, image->Multicolor1);
    EXPECT_EQ(p.multicolor2, image->Multicolor2);
    EXPECT_EQ(p.colouring, 2);
    EXPECT_EQ(p.displayMode, image->GetMultiCount() > 0 ? 1 : 0);
    EXPECT_EQ(p.mapWidth, 40);
    EXPECT_EQ(p.mapHeight, 25);

    // Characters 0-255 are the data file's character area.
    const Bytes prg = DataFileOf(*image);
    // This has to be fatal, since the loop below indexes 256 characters without a check.
    ASSERT_GE(p.chars.size(), 256u);
    for (std::size_t k = 0; k < 256; ++k)
        for (std::size_t y = 0; y < 8; ++y)
            ASSERT_EQ(p.chars[k][y], prg[1026 + 8 * k + y]) << "char " << k;
    // Copies only for colours a character is shown in besides its own, each needed.
    std::set<std::pair<std::vector<std::uint8_t>, int>> shapes;
    // insert reports false when the same shape with the same colour is already in the set, which
    // would be a needless second copy.
    for (std::size_t k = 256; k < p.chars.size(); ++k)
        EXPECT_TRUE(shapes.insert({{p.chars[k].begin(), p.chars[k].end()}, p.attributes[k]}).second)
            << "copy " << k << " twice";
    std::set<int> used(p.map.begin(), p.map.end());
    for (std::size_t k = 256; k < p.chars.size(); ++k)
        EXPECT_TRUE(used.count(static_cast<int>(k))) << "copy " << k << " unused";

    for (const Palette& palette : {VicePreset(), PeptoPreset()}) {
        Picture output;
        DrawCharImage(*image, output, palette);
        const auto screen = RenderCharPad(p, palette);
        // Picture pixels hold red and blue the other way round from TColor, so they are swapped
        // before the comparison.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(screen[static_cast<std::size_t>(y * 320 + x)],
                          SwapRedBlue(output.At(x, y)))
                    << "pixel " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CharPadExport, ::testing::ValuesIn(testing::kLogoCases),
                         testing::LogoCaseName);

TEST(CharPadExport, CharactersTakeTheColourMostOfTheirCellsHave) {
    auto image = std::make_unique<C64CharImage>();
    const auto a = testing::NumberedChar(1);
    const auto b = testing::NumberedChar(2);
    // Even cells show b and odd cells a. Cell 0 comes first, so b becomes character 0 and a
    // character 1.
    for (int cell = 0; cell < kCellCount; ++cell)
        image->AddCell(cell < 600 ? 3 : 5, (cell % 2 ? a : b).data(), cell);
    // Cell 999 was filled by the loop with a in 5; this call replaces it, which leaves 199 cells
    // of a in 5.
    image->AddCell(12, a.data(), 999); // a multicolour cell
    const CharPadProject p = ReadCharPad(CharPadProjectBytes(*image));
    EXPECT_EQ(p.displayMode, 1);
    ASSERT_EQ(p.chars.size(), 256u + 3u); // b in 5; a in 5 and in 12
    EXPECT_EQ(p.attributes[0], 3);        // b: 300 cells in 3, 200 in 5
    EXPECT_EQ(p.attributes[1], 3);        // a: 300 cells in 3, 199 in 5, 1 in 12
    EXPECT_EQ(p.map[600], 256);           // b in 5: the first copy
    EXPECT_EQ(p.map[601], 257);           // a in 5
    EXPECT_EQ(p.map[999], 258);           // a in 12
    EXPECT_EQ(p.attributes[258], 12);
}

// ---- 1541 disk image: a reader of its layout ----

int SectorsOn(int track) {
    // The zones add up to 17 x 21 + 7 x 19 + 6 x 18 + 5 x 17 = 683 sectors, which at 256 bytes
    // each make the 174848 bytes of the image.
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

// Tracks count from 1 and sectors from 0. Track 18, sector 0 lies after 17 tracks of 21 sectors,
// at 357 x 256 = 91392.
std::size_t SectorOffset(int track, int sector) {
    std::size_t offset = 0;
    for (int t = 1; t < track; ++t)
        offset += static_cast<std::size_t>(SectorsOn(t)) * 256;
    return offset + static_cast<std::size_t>(sector) * 256;
}

struct DiskFile {
    int type = 0;
    std::string name;
    // The count the directory entry states, kept apart from the sectors found by following the
    // chain so that a test can compare the two.
    int blocks = 0;
    Bytes bytes;
    std::vector<std::pair<int, int>> sectors;
};

std::string PaddedName(const std::uint8_t* at) {
    std::string name(reinterpret_cast<const char*>(at), 16);
    // Names are padded with A0 bytes. A name that fills all 16 has none; find then gives npos and
    // substr keeps the whole field.
    return name.substr(0, name.find('\xA0'));
}

struct Disk {
    std::string name, id;
    int freeBlocks = 0;
    // Unlike freeBlocks, this includes the free sectors of track 18.
    std::set<std::pair<int, int>> freeInBam;
    std::vector<DiskFile> files;
};

Disk ReadDisk(const Bytes& d) {
    if (d.size() != 174848)
        throw std::runtime_error("not 174848 bytes");
    Disk disk;
    const std::uint8_t* bam = d.data() + SectorOffset(18, 0);
    if (bam[0] != 18 || bam[1] != 1 || bam[2] != 0x41)
        throw std::runtime_error("BAM header");
    for (int t = 1; t <= 35; ++t) {
        int count = 0;
        for (int s = 0; s < 24; ++s) {
            // Each track has four bytes: the count of free sectors, then three bytes of bits,
            // lowest bit first, where a set bit means free. Sector 10 is bit 2 of the second
            // bitmap byte.
            const bool free = (bam[4 * t + 1 + s / 8] >> (s % 8)) & 1;
            if (free && s >= SectorsOn(t))
                throw std::runtime_error("BAM frees a sector that is not there");
            if (free) {
                ++count;
                disk.freeInBam.insert({t, s});
            }
        }
        if (count != bam[4 * t])
            throw std::runtime_error("BAM count of track " + std::to_string(t));
        if (t != 18)
            disk.freeBlocks += count; // what the directory listing shows
    }
    disk.name = PaddedName(bam + 0x90);
    disk.id = std::string(reinterpret_cast<const char*>(bam + 0xA2), 2);
    if (std::string(reinterpret_cast<const char*>(bam + 0xA5), 2) != "2A")
        throw std::runtime_error("DOS type");

    // One set serves the directory and all file chains, so a sector shared by two files is caught
    // as well as a loop.
    std::set<std::pair<int, int>> seen;
    for (int t = 18, s = 1; t != 0;) {
        if (!seen.insert({t, s}).second)
            throw std::runtime_error("directory loops");
        const std::uint8_t* dir = d.data() + SectorOffset(t, s);
        for (int e = 0; e < 8; ++e) {
            const std::uint8_t* entry = dir + 32 * e;
            // Type 0 marks an unused slot; entries after it may still be in use, so the scan goes
            // on.
            if (entry[2] == 0)
                continue;
            DiskFile f;
            f.type = entry[2];
            f.name = PaddedName(entry + 5);
            f.blocks = entry[30] | (entry[31] << 8);
            // Inside this loop fs is a sector number and hides the namespace alias of that name.
            for (int ft = entry[3], fs = entry[4]; ft != 0;) {
                if (ft > 35 || fs >= SectorsOn(ft) || !seen.insert({ft, fs}).second)
                    throw std::runtime_error("chain of " + f.name + " broken");
                f.sectors.push_back({ft, fs});
                const std::uint8_t* sector = d.data() + SectorOffset(ft, fs);
                // A link to track 0 marks the last sector, whose second byte is then the index of
                // its last used byte. Data starts at index 2, so a full sector gives 254 bytes and
                // a last index of 11 gives 10.
                const int last = sector[0] == 0 ? sector[1] : 255;
                f.bytes.insert(f.bytes.end(), sector + 2, sector + last + 1);
                ft = sector[0];
                fs = sector[1];
            }
            disk.files.push_back(f);
        }
        t = dir[0];
        s = dir[1];
    }
    // The BAM's own sector is in no chain, so it is added by hand before the accounting.
    seen.insert({18, 0});
    for (const auto& used : seen)
        if (disk.freeInBam.count(used))
            throw std::runtime_error("a sector in use is free in the BAM");
    // The loop above has shown that no sector is both used and free, so a sum of 683 means each
    // sector of the disk is accounted for exactly once.
    if (seen.size() + disk.freeInBam.size() != 683)
        throw std::runtime_error("sectors neither used nor free");
    return disk;
}

class DiskExport : public ::testing::TestWithParam<LogoCase> {};

TEST_P(DiskExport, DirectoryHoldsTheRunnableProgramFirstAndTheDataFile) {
    const auto image = GetParam().make();
    testing::TempFolder folder;
    const fs::path path = folder.path() / "logo.d64";
    ASSERT_TRUE(SaveDiskImage(*image, "coffee-logo", path.string()));
    Disk disk;
    try {
        disk = ReadDisk(testing::ReadBytes(path));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(disk.name, "COFFEE-LOGO");
    ASSERT_EQ(disk.files.size(), 2u);
    const Bytes runnable = RunnableProgramBytes(*image);
    const Bytes data = DataFileOf(*image);
    EXPECT_EQ(disk.files[0].name, "COFFEE-LOGO");
    EXPECT_EQ(disk.files[0].type, 0x82);
    EXPECT_EQ(disk.files[0].bytes, runnable);
    // Exactly 16 characters, the longest name a directory entry can hold.
    EXPECT_EQ(disk.files[1].name, "COFFEE-LOGO DATA");
    EXPECT_EQ(disk.files[1].type, 0x82);
    EXPECT_EQ(disk.files[1].bytes, data);
    int used = 0;
    for (const DiskFile& f : disk.files) {
        EXPECT_EQ(f.blocks, static_cast<int>(f.sectors.size())) << f.name;
        // Division rounded up, with 254 data bytes to a sector: the data file's 4074 bytes take 17
        // blocks.
        EXPECT_EQ(f.blocks, static_cast<int>((f.bytes.size() + 253) / 254)) << f.name;
        used += f.blocks;
    }
    // 664 is the 683 sectors of the disk less the 19 of track 18, which the free count leaves out.
    EXPECT_EQ(disk.freeBlocks, 664 - used);
}

INSTANTIATE_TEST_SUITE_P(Images, DiskExport, ::testing::ValuesIn(testing::kLogoCases),
                         testing::LogoCaseName);

TEST(DiskExport, NamesAreUpperCaseAndAtMost16Characters) {
    EXPECT_EQ(DiskFileName("coffee"), "COFFEE");
    EXPECT_EQ(DiskFileName("A very long picture name"), "A VERY LONG PICT");
    EXPECT_EQ(DiskFileName("x*y?z,\"w\":=1"), "X-Y-Z--W---1");
    EXPECT_EQ(DiskFileName(""), "LOGO");
    // The accented letter is two bytes in UTF-8, and each becomes a hyphen.
    EXPECT_EQ(DiskFileName("caf\xC3\xA9"), "CAF--");
    EXPECT_EQ(DiskDataFileName("COFFEE"), "COFFEE DATA");
    // The name is cut to 11 characters so that the five of the ending still fit into 16.
    EXPECT_EQ(DiskDataFileName("A VERY LONG PICT"), "A VERY LONG DATA");
    // The data file never takes the program's name.
    const Disk disk = ReadDisk(DiskImageBytes(*NumberedImage(3, 16), "ABCDEFGHIJK DATA"));
    // Cutting this name to 11 characters and adding the ending would give the same name again, so
    // the data file takes a dot in place of the space.
    EXPECT_EQ(disk.files[0].name, "ABCDEFGHIJK DATA");
    EXPECT_EQ(disk.files[1].name, "ABCDEFGHIJK.DATA");
}

} // namespace
} // namespace mosaikon
