/*
 * Checks how a save gets its name: filter text is parsed into types, the typed name and the chosen
 * entry settle the file name and kind, and a proposed name must not land on the picture being
 * converted. Filter entries and the resulting kinds count from 1, as the dialogs do, while the
 * parsed vector counts from 0. The tests on plain strings come first; those with the
 * SaveNamesFilesTest fixture need real files, because links to the picture can be recognised only
 * on disk.
 */
#include "files/SaveNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// The filters of the windows' save dialogs.
const char* const kAssembler =
    "Assembler source for 64tass and ca65|*.s;*.asm|"
    "Raw binaries NAME-charset.bin, NAME-screen.bin, NAME-colour.bin|*.bin|"
    "C source NAME.h and NAME.c|*.c;*.h|CharPad project|*.ctm|All files|*.*";
// A filter is a row of name|patterns pairs, and a pair's place in the row, from 1, is the number
// that the tests below expect as the type.
const char* const kRunnable = "C64 PRG|*.prg|D64 disk image with the program and the data "
                              "file|*.d64|All files|*.*";
// The three PNG entries share one extension, so only the chosen entry can tell them apart.
const char* const kPng = "PNG|*.png|PNG, every pixel 2 x 2|*.png|PNG, every pixel 3 x 3|*.png|"
                         "All files|*.*";
const char* const kBmp = "BMP (*.bmp)|*.bmp|All files|*.*";
const char* const kPrg = "C64 PRG|*.prg;*.bin|All files|*.*";

TEST(SaveNamesTest, FiltersGiveTheirTypesAndExtensions) {
    const auto types = ParseSaveFileTypes(kAssembler);
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[0].name, "Assembler source for 64tass and ca65");
    EXPECT_EQ(types[0].extensions, (std::vector<std::string>{"s", "asm"}));
    EXPECT_EQ(types[2].extensions, (std::vector<std::string>{"c", "h"}));
    EXPECT_EQ(types[4].name, "All files");
    // An empty list stands for *.*, which fixes no extension.
    EXPECT_TRUE(types[4].extensions.empty());
    // Upper case, blanks, a pattern that is no extension and a name without patterns.
    const auto odd = ParseSaveFileTypes(" Pics | *.PNG ; *; x*.gif ;*.tar.gz|Lonely");
    // "Lonely" has no pattern half and gives no type. In the first pair the blanks go and PNG
    // becomes png; "*" and "x*.gif" are dropped because they are not "*." and an extension, while
    // "*.tar.gz" stays whole.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].name, "Pics");
    EXPECT_EQ(odd[0].extensions, (std::vector<std::string>{"png", "tar.gz"}));
    EXPECT_TRUE(ParseSaveFileTypes("").empty());
}

TEST(SaveNamesTest, ExtensionsOfTheLastComponent) {
    struct Case {
        const char* name;
        bool has;
        const char* extension;
    };
    // A dot in a folder's name does not count. "logo." has an extension that is empty, which is
    // why HasExtension is asked apart from ExtensionOf: the text alone would look the same as for
    // "/a.b/logo".
    for (const Case& c :
         {Case{"logo.PNG", true, "png"}, Case{"/a.b/logo", false, ""}, Case{"logo.", true, ""},
          Case{"x.tar.gz", true, "gz"}, Case{".hidden", true, "hidden"}, Case{"", false, ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasExtension(c.name), c.has);
        EXPECT_EQ(ExtensionOf(c.name), c.extension);
    }
}

// The typed name's extension picks the kind of file; the chosen entry's extension goes only
// onto a name without one.
TEST(SaveNamesTest, TheNameNotTheFilterPicksTheKindOfFile) {
    struct Case {
        const char* filter;
        int filterIndex;
        const char* typed;
        const char* defaultExtension;
        const char* fileName;
        int type;
    };
    // For example, typed.ctm in entry 1 gives 4, since the CharPad pair is the fourth of
    // kAssembler, and the name stays as typed. "/d/parts" in entry 2 has no extension, so it gets
    // that entry's first one and becomes parts.bin, kind 2. The letters' case does not matter for
    // the match but is kept in the name.
    const Case cases[] = {
        {kAssembler, 1, "/d/typed.ctm", "s", "/d/typed.ctm", 4},
        {kAssembler, 1, "/d/typed.CTM", "s", "/d/typed.CTM", 4},
        {kAssembler, 1, "/d/typed", "s", "/d/typed.s", 1},
        {kAssembler, 1, "/d/typed.asm", "s", "/d/typed.asm", 1},
        {kAssembler, 2, "/d/parts", "s", "/d/parts.bin", 2},
        {kAssembler, 1, "/d/parts.bin", "s", "/d/parts.bin", 2},
        {kAssembler, 3, "/d/logo", "s", "/d/logo.c", 3},
        {kAssembler, 4, "/d/logo.h", "s", "/d/logo.h", 3},
        {kAssembler, 4, "/d/logo.txt", "s", "/d/logo.txt", 4}, // unknown: the chosen entry
        {kAssembler, 5, "/d/logo.txt", "s", "/d/logo.txt", 1}, // All files: the default's
        {kAssembler, 5, "/d/logo", "s", "/d/logo.s", 1},       // All files: default extension
        {kAssembler, 5, "/d/logo.ctm", "s", "/d/logo.ctm", 4}, // All files: by the extension
        {kAssembler, 9, "/d/logo", "s", "/d/logo.s", 1},       // out of range
        {kRunnable, 1, "/d/typed.d64", "prg", "/d/typed.d64", 2},
        {kRunnable, 2, "/d/typed.prg", "prg", "/d/typed.prg", 1},
        {kRunnable, 2, "/d/Coffee Disk", "prg", "/d/Coffee Disk.d64", 2},
        {kRunnable, 1, "/d/my.disk/show", "prg", "/d/my.disk/show.prg", 1},
        {kPng, 3, "/d/logo.png", "png", "/d/logo.png", 3}, // the chosen of alike entries
        {kPng, 4, "/d/logo.png", "png", "/d/logo.png", 1}, // All files: the first
        {kPng, 2, "/d/logo.bmp", "png", "/d/logo.bmp", 2},
        {kBmp, 1, "/d/logo.png", "bmp", "/d/logo.png", 1}, // BMP content, name kept
        {kBmp, 2, "/d/logo", "bmp", "/d/logo.bmp", 1},
        {kPrg, 1, "/d/logo.bin", "prg", "/d/logo.bin", 1},
        {kPrg, 1, "/d/logo.", "prg", "/d/logo.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in entry " + std::to_string(c.filterIndex));
        const SaveChoice choice = ChooseSavedFile(ParseSaveFileTypes(c.filter), c.filterIndex,
                                                  c.typed, c.defaultExtension);
        EXPECT_EQ(choice.fileName, c.fileName);
        EXPECT_EQ(choice.type, c.type);
    }
}

TEST(SaveNamesTest, TheDialogAddsTheChosenEntrysExtension) {
    const auto types = ParseSaveFileTypes(kAssembler);
    // Entry 3 lists *.c;*.h and gives the first, c. Entry 5, All files, has no extension of its
    // own and entry 6 is past the end, so both fall back to the default s.
    const char* const expected[] = {"s", "bin", "c", "ctm", "s", "s"};
    for (int entry = 1; entry <= 6; ++entry)
        EXPECT_EQ(ExtensionForType(types, entry, "s"), expected[entry - 1]) << entry;
}

class SaveNamesFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the six X in place, so it needs a string it may
        // change, and dir can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "mosaikon-savenames-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "out");
        // These are 18 bytes, the size that the saved line's test expects for logo.png.
        std::ofstream(dir / "logo.png") << "the user's drawing";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string At(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(SaveNamesFilesTest, NoProposedNameIsThePicture) {
    const std::string picture = At("logo.png");
    struct Case {
        const char* folder;
        const char* suffix;
        const char* extension;
        const char* proposed;
    };
    fs::create_symlink(dir, dir / "again");              // the picture's folder under a second name
    fs::create_hard_link(picture, dir / "out/logo.png"); // the picture under a second name
    fs::create_hard_link(picture, dir / "out/logo-c64.png");
    // In "out" both logo.png and logo-c64.png are hard links to the picture, so the first free
    // name is logo-c64-2.png. In the picture's own folder, reached directly or through "again",
    // only logo.png is taken and logo-c64.png is proposed. Another extension or a suffix already
    // avoids the picture, so -c64 is not added.
    for (const Case& c :
         {Case{"", "", "png", "logo-c64.png"}, Case{"", "", "bmp", "logo.bmp"},
          Case{"", "-show", "png", "logo-show.png"}, Case{"again", "", "png", "logo-c64.png"},
          Case{"out", "", "png", "logo-c64-2.png"}, Case{"out", "-show", "prg", "logo-show.prg"}}) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.extension);
        const std::string folder = (dir / c.folder).string();
        const std::string proposed = ProposedSaveName(folder, picture, c.suffix, c.extension);
        EXPECT_EQ(proposed, c.proposed);
        // Whatever the table says, a proposal must also pass the check that is made before saving.
        EXPECT_FALSE(SavesOverPicture({folder + "/" + proposed}, picture));
    }
    EXPECT_EQ(ProposedSaveName(dir.string(), "", "", "png"), "");
    // Only the last extension is replaced, and the picture need not exist for that.
    EXPECT_EQ(ProposedSaveName(dir.string(), At("archive.tar.gz"), "", "prg"), "archive.tar.prg");
    // A picture with a hundred names in the folder: no name is proposed.
    fs::create_hard_link(picture, dir / "out/logo-c64-2.png");
    // With -2 linked just above, logo.png, logo-c64.png and logo-c64-2.png to logo-c64-99.png are
    // all the picture: 1 + 1 + 98 = 100 names. The links come after the table because its "out"
    // case needs -2 to be free.
    for (int i = 3; i <= 99; ++i)
        fs::create_hard_link(picture, dir / ("out/logo-c64-" + std::to_string(i) + ".png"));
    EXPECT_EQ(ProposedSaveName((dir / "out").string(), picture, "", "png"), "");
}

TEST_F(SaveNamesFilesTest, SavesOverThePictureThroughAnyOfItsNames) {
    const std::string picture = At("logo.png");
    // The link's target is relative and is resolved from the link's own folder, so it leads to the
    // picture wherever the test is run from.
    fs::create_symlink("logo.png", dir / "link.png");
    fs::create_hard_link(picture, dir / "hard.png");
    EXPECT_TRUE(SavesOverPicture({picture}, picture));
    // One hit among the files to be written is enough, at any place in the list.
    EXPECT_TRUE(SavesOverPicture({At("other.bin"), At("link.png")}, picture));
    EXPECT_TRUE(SavesOverPicture({At("hard.png")}, picture));
    EXPECT_TRUE(SavesOverPicture({At("out/../logo.png")}, picture));
    // An equal file name in another folder is another file; here, unlike in the test before, out
    // holds no link to the picture.
    EXPECT_FALSE(SavesOverPicture({At("logo-c64.png"), At("out/logo.png")}, picture));
    EXPECT_FALSE(SavesOverPicture({picture}, ""));
    EXPECT_FALSE(SavesOverPicture({}, picture));
}

TEST_F(SaveNamesFilesTest, TheSavedLineNamesEachFileAndItsSize) {
    std::ofstream(dir / "out/a.bin") << std::string(2048, 'x');
    std::ofstream(dir / "out/b.bin") << "12345";
    EXPECT_EQ(SavedFilesText({At("logo.png")}), "Saved logo.png (18 bytes)");
    EXPECT_EQ(SavedFilesText({At("out/a.bin"), At("out/b.bin")}),
              "Saved a.bin (2048 bytes), b.bin (5 bytes)");
    // A file whose size cannot be read is still named, with a question mark for the size.
    EXPECT_EQ(SavedFilesText({At("gone.prg")}), "Saved gone.prg (? bytes)");
}

} // namespace
} // namespace mosaikon
