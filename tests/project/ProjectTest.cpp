// The project file: every choice comes back as it was saved, every broken, hostile or newer
// file is refused with its reason, the picture is named relative to the project and found
// again beside it, and the steps of the history are named after the choice they change.
#include "project/Project.h"

#include "files/FileFailure.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// The starting point of the comparisons below: default choices with the VICE palette. ParseProject
// must give the same set when a file leaves its choices out, so a change to either side shows up
// in MissingChoicesTakeTheDefaults.
RoadChoices Defaults() {
    RoadChoices c;
    c.palette = VicePreset();
    return c;
}

// Sets of choices that differ from the defaults in every member at least once.
std::vector<RoadChoices> ChoiceTable() {
    // The order matters to one caller: SavedProjectReadsBackAndAFailedSaveChangesNothing takes
    // entry 1, the set that changes the most basic choices at once. New sets are best added at the
    // end.
    std::vector<RoadChoices> table;
    table.push_back(Defaults());
    RoadChoices a = Defaults();
    a.sizeIndex = kSizeOriginal;
    a.offsetX = -7;
    // A large offset and a negative one, both inside the accepted range;
    // BrokenFilesAreRefusedWithTheirReason has 99999999 as one outside it.
    a.offsetY = 123456;
    a.palette = PeptoPreset();
    a.process = {DitherMethod::Bayer8, 37, kBrightnessPerceptual};
    a.registerMode = RegisterMode::Chosen;
    a.chosen = {15, 0, 9};
    a.resolutionIndex = kResolutionMultiOnly;
    // The lowest limit accepted while the layout leaves 8 codes or more.
    a.maxChars = 8;
    a.reduceMethod = ReduceMethod::Cluster;
    a.structureWeight = 0.1 + 0.2; // a weight with no short decimal form
    table.push_back(a);
    RoadChoices b = Defaults();
    b.keepAspect = true;
    b.palette = CcsPreset();
    // Three different channel values, so that red and blue changing places on the way through the
    // "#rrggbb" text would be noticed.
    b.palette[3] = MakeColor(1, 2, 254);
    b.process = {DitherMethod::StevensonArce, 0, kBrightnessReduced};
    b.registerMode = RegisterMode::Best;
    // 31 times 8, a multiple of 8 just below the full 256.
    b.maxChars = 248;
    b.reduce = false;
    b.structureWeight = kMaxStructureWeight;
    b.bestQuality = true;
    table.push_back(b);
    RoadChoices c = Defaults();
    c.process.dither = DitherMethod::SierraLite;
    c.structureWeight = 0.0;
    table.push_back(c);
    // The screen's layout: an area with a fill and a pad, codes from 64 without some, and a
    // font of every byte value.
    RoadChoices d = Defaults();
    // The area touches the right and bottom edges: 3 + 37 = 40 columns and 20 + 5 = 25 rows. One
    // more in either direction would be refused on reading.
    d.layout.area = {3, 20, 37, 5};
    d.layout.firstChar = 64;
    d.layout.reserved.set(96).set(97).set(98).set(255);
    d.layout.font.resize(32);
    // Byte i goes to row i % 8 of character i / 8, so value 255 ends in the last row of character
    // 31 and each byte value occurs exactly once. A hex digit written or read wrongly cannot hide.
    for (std::size_t i = 0; i < 32 * 8; ++i)
        d.layout.font[i / 8][i % 8] = static_cast<std::uint8_t>(i);
    d.layout.fillChar = 32;
    d.layout.fillColour = 14;
    d.layout.pad = 6;
    // 192 codes less the four reserved ones. 188 is no multiple of 8 and is accepted only because
    // it is exactly the number of free codes. The fill code 32 lies below the first code and takes
    // nothing away.
    d.maxChars = 188; // every code left free: 64-255 without four
    table.push_back(d);
    // A font of 128 characters and codes reserved at the top; the fill stays empty, the pad as
    // shown.
    RoadChoices e = Defaults();
    e.layout.font.assign(128, CharBytes{0xFF, 0, 0x81, 0x7E, 1, 2, 3, 0xAA});
    // Reserves 56 codes, 200 to 255. Together with the 128 of the font that leaves 256 - 128 - 56
    // = 72.
    for (int code = 200; code < 256; ++code)
        e.layout.reserved.set(static_cast<std::size_t>(code));
    e.maxChars = 64; // of the 72 codes 128-199
    table.push_back(e);
    return table;
}

TEST(ProjectFile, EveryChoiceComesBackAsSaved) {
    // Each set goes to text, back to a Project and to text again. Both directions have to agree,
    // so a member that the writer or the reader forgets is caught by the comparisons below.
    for (const RoadChoices& choices : ChoiceTable()) {
        Project project;
        // A name with a parent folder, a space and a two-byte UTF-8 letter; the palette name adds
        // quotation marks, which the writer has to escape to keep the text valid JSON.
        project.picture = "../pictures/caf\xC3\xA9 1.png";
        project.choices = choices;
        project.paletteName = "my \"own\" palette.pal";
        // The font's file name is set only along with font characters, so this test makes no
        // demand on a name without a font.
        if (!choices.layout.font.empty())
            project.fontFile = "fonts/petscii \"upper\".bin";
        const std::string text = ProjectText(project);
        const ProjectReadResult read = ParseProject(text);
        ASSERT_TRUE(read.project) << read.error << "\n" << text;
        EXPECT_EQ(read.project->picture, project.picture);
        EXPECT_EQ(read.project->paletteName, project.paletteName);
        EXPECT_EQ(read.project->fontFile, project.fontFile);
        EXPECT_TRUE(SameChoices(read.project->choices, choices)) << text;
        // Layout, limit and weight are compared directly as well as through SameChoices, so the
        // test does not depend on that function noticing every difference. The weight has to be
        // equal to the last bit: 0.1 + 0.2 is 0.30000000000000004, and a text with fewer digits
        // reads back as another number.
        EXPECT_EQ(read.project->choices.layout, choices.layout) << text;
        EXPECT_EQ(read.project->choices.maxChars, choices.maxChars);
        EXPECT_EQ(read.project->choices.structureWeight, choices.structureWeight);
        // Writing what was read gives the same bytes, so opening and saving a project without a
        // change leaves the file as it was.
        EXPECT_EQ(ProjectText(*read.project), text);
        EXPECT_EQ(text.back(), '\n');
    }
}

// A project text with `choices` (the inside of the object) and the rest as given.
std::string WithChoices(const std::string& choices) {
    // The opening part ends inside the choices object, and the two braces at the end close that
    // object and the whole. An empty string therefore gives an empty choices object. The version
    // is 1, which the reader still has to accept.
    return R"({"format":"mosaikon-project","version":1,"picture":"a.png","choices":{)" + choices +
           "}}";
}

TEST(ProjectFile, MissingChoicesTakeTheDefaults) {
    const ProjectReadResult read =
        ParseProject(R"({"format": "mosaikon-project", "version": 1, "picture": "a.png"})");
    ASSERT_TRUE(read.project) << read.error;
    EXPECT_TRUE(SameChoices(read.project->choices, Defaults()));
    // One choice given, the others left out: the file's "charsetLimit" arrives as maxChars and
    // everything else stays at the defaults.
    const ProjectReadResult some = ParseProject(
        R"({"format":"mosaikon-project","version":1,"picture":"a.png","choices":{"charsetLimit":64}})");
    ASSERT_TRUE(some.project) << some.error;
    RoadChoices expected = Defaults();
    expected.maxChars = 64;
    EXPECT_TRUE(SameChoices(some.project->choices, expected));
    // Without a limit, a layout's logo may take every code it leaves free; a limit of them
    // all is kept though it is no multiple of 8, as is a budget of fewer than 8.
    struct Case {
        std::string choices;
        int maxChars;
    };
    // Worked out: first code 100 leaves 256 - 100 = 156 codes, and first code 250 leaves 6. An
    // area of 40 by 24 has a row outside it, so the fill needs its code: 256 less the reserved 0-7
    // and less code 255 is 247. An area of the full 40 by 25 has no outside, and all 256 remain.
    const Case limits[] = {
        {R"("firstCode":100)", 156},
        {R"("firstCode":100,"charsetLimit":156)", 156},
        {R"("firstCode":100,"charsetLimit":152)", 152},
        {R"("firstCode":250,"charsetLimit":6)", 6},
        {R"("area":[0,0,40,24],"fillCode":255,"reservedCodes":"0-7")", 247},
        {R"("area":[0,0,40,25],"fillCode":255)", 256}, // no cell outside: the fill takes none
    };
    for (const Case& c : limits) {
        const ProjectReadResult limited = ParseProject(WithChoices(c.choices));
        ASSERT_TRUE(limited.project) << limited.error << "\n" << c.choices;
        EXPECT_EQ(limited.project->choices.maxChars, c.maxChars) << c.choices;
    }
}

TEST(ProjectFile, BrokenFilesAreRefusedWithTheirReason) {
    struct Case {
        std::string text;
        std::string reason; // a part of the reason
    };
    // 100000 open brackets in a row. A reader that goes one call deeper for each of them could
    // exhaust the stack, so it has to stop at a depth limit and report that instead.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each text is wrong in one place wherever possible, so the reason shows which check refused
    // it. Some numbers sit right at a limit: an area at column 30 and 20 wide ends at 50 of 40,
    // one at row 20 and 6 high ends at 26 of 25, and 4112 hex digits are 257 characters. First
    // code 200 leaves 56 codes, so a limit of 64 is too many and 50 is neither a multiple of 8 nor
    // all 56. With 6 codes left the lowest limit falls from 8 to 6, and 5 is refused.
    const Case cases[] = {
        {"", "not JSON (at byte 1)"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png")", "not JSON"},
        {"\xEF\xBB", "not JSON"},
        {"[1, 2]", "holds no JSON object"},
        {R"({"version":1,"picture":"a.png"})", "\"format\" is not \"mosaikon-project\""},
        {R"({"format":"charpad","version":1,"picture":"a.png"})", "is not \"mosaikon-project\""},
        {R"({"format":"mosaikon-project","picture":"a.png"})", "has no \"version\""},
        {R"({"format":"mosaikon-project","version":3,"picture":"a.png"})",
         "version 3, made by a newer MOSAIKON; this one reads version 2"},
        {R"({"format":"mosaikon-project","version":99999999999999999999,"picture":"a.png"})",
         "\"version\" must be a whole number"},
        {R"({"format":"mosaikon-project","version":0,"picture":"a.png"})",
         "\"version\" must be a whole number from 1"},
        {R"({"format":"mosaikon-project","version":"1","picture":"a.png"})",
         "\"version\" must be a whole number"},
        {R"({"format":"mosaikon-project","version":1})", "has no \"picture\""},
        {R"({"format":"mosaikon-project","version":1,"picture":""})", "names no file"},
        {R"({"format":"mosaikon-project","version":1,"picture":7})",
         "\"picture\" must be a string"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a\u0000b"})", "zero character"},
        {R"({"format":"mosaikon-project","version":1,"picture":")" + std::string(5000, 'x') + "\"}",
         "longer than 4096 bytes"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png","extra":1})",
         "unknown key \"extra\""},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png","choices":[]})",
         "\"choices\" is not an object"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png","edits":[{"cell":1}]})",
         "holds edits, which this version of MOSAIKON cannot apply"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png","locks":{}})",
         "\"locks\" must be a list"},
        {WithChoices(R"("size":"huge")"), "\"size\" must be \"fit\" or \"original\""},
        {WithChoices(R"("keepAspect":1)"), "\"keepAspect\" must be true or false"},
        {WithChoices(R"("offset":[1])"), "\"offset\" must be a list of two"},
        {WithChoices(R"("offset":[1, 2.5])"), "\"offset\" must be a whole number"},
        {WithChoices(R"("offset":[1, 99999999])"), "\"offset\" must be a whole number from"},
        {WithChoices(R"("palette":{"colours":[]})"), "list of the 16 colours"},
        {WithChoices(R"("palette":{})"), "\"palette\" has no \"colours\""},
        {WithChoices(R"("palette":{"colours":["#000000","#000000","#000000","#000000","#000000",)"
                     R"("#000000","#000000","#000000","#000000","#000000","#000000","#000000",)"
                     R"("#000000","#000000","#000000","#00000G"]})"),
         "Colour 15 of \"colours\" is not of the form"},
        {WithChoices(R"("dither":"random")"), "\"dither\" must be \"none\""},
        {WithChoices(R"("strength":101)"), "\"strength\" must be a whole number from 0 to 100"},
        {WithChoices(R"("strength":-1)"), "\"strength\" must be a whole number from 0 to 100"},
        {WithChoices(R"("match":"bright")"), "\"match\" must be \"normal\", \"reduced\" or"},
        {WithChoices(R"("sharedColours":"mine")"), "\"sharedColours\" must be \"proposal\""},
        {WithChoices(R"("own":[0,1,16])"), "\"own\" must be a whole number from 0 to 15"},
        {WithChoices(R"("own":[0,1])"), "\"own\" must be a list of three colour codes"},
        {WithChoices(R"("resolution":"hires")"), "\"resolution\" must be \"multi+hires\" or"},
        {WithChoices(R"("charsetLimit":257)"), "\"charsetLimit\" must be a whole number from 8"},
        {WithChoices(R"("charsetLimit":100)"), "\"charsetLimit\" must be a multiple of 8"},
        {WithChoices(R"("charsetLimit":0)"), "\"charsetLimit\" must be a whole number from 8"},
        {WithChoices(R"("charsetLimit":7)"), "\"charsetLimit\" must be a whole number from 8"},

        {WithChoices(R"("reduce":null)"), "\"reduce\" must be true or false"},
        {WithChoices(R"("reduceMethod":"fast")"), "\"reduceMethod\" must be \"merge\" or"},
        {WithChoices(R"("structureWeight":100.5)"), "\"structureWeight\" must be a number from 0"},
        {WithChoices(R"("structureWeight":"4")"), "\"structureWeight\" must be a number from 0"},
        {WithChoices(R"("zoom":3)"), "\"choices\" has the unknown key \"zoom\""},
        {WithChoices(R"("quality":true)"), "\"quality\" must be \"chosen\" or \"best\""},
        {WithChoices(R"("area":[0,0,40])"), "\"area\" must be a list of four whole numbers"},
        {WithChoices(R"("area":[0,0,41,25])"), "\"area\" must be a whole number from 0 to 40"},
        {WithChoices(R"("area":[-1,0,40,25])"), "\"area\" must be a whole number from 0 to 40"},
        {WithChoices(R"("area":[30,0,20,25])"), "\"area\" does not lie on the screen"},
        {WithChoices(R"("area":[0,20,40,6])"), "\"area\" does not lie on the screen"},
        {WithChoices(R"("area":[0,0,0,25])"), "\"area\" does not lie on the screen"},
        {WithChoices(R"("firstCode":256)"), "\"firstCode\" must be a whole number from 0 to 255"},
        {WithChoices(R"("reservedCodes":"0-300")"), "\"reservedCodes\" is no list of codes"},
        {WithChoices(R"("reservedCodes":[1,2])"), "\"reservedCodes\" must be a string"},
        {WithChoices(R"("reservedCodes":"0-255")"), "leave no code for the logo's own"},
        {WithChoices(R"("font":{"bytes":"00112233445566"})"), "16 hex digits each"},
        {WithChoices(R"("font":{"bytes":""})"), "16 hex digits each"},
        {WithChoices(R"("font":{"bytes":"001122334455667g"})"), "no hex digit"},
        {WithChoices(R"("font":{"file":"a.bin"})"), "\"font\" has no \"bytes\""},
        {WithChoices(R"("font":{"bytes":")" + std::string(4112, '0') + "\"}"),
         "\"bytes\" is longer than 4096 bytes"},
        {WithChoices(R"("font":{"bytes":"0011223344556677","size":8})"),
         "\"font\" has the unknown key \"size\""},
        {WithChoices(R"("font":"petscii.bin")"), "\"font\" is not an object"},
        {WithChoices(R"("fillCode":-1)"), "\"fillCode\" must be a whole number from 0 to 255"},
        {WithChoices(R"("fillColour":16)"), "\"fillColour\" must be a whole number from 0 to 15"},
        {WithChoices(R"("pad":"black")"), "\"pad\" must be a whole number from 0 to 15"},
        {WithChoices(R"("firstCode":200,"charsetLimit":64)"),
         "\"charsetLimit\" 64 is more than the 56 codes the screen leaves free"},
        {WithChoices(R"("firstCode":200,"charsetLimit":50)"),
         "\"charsetLimit\" must be a multiple of 8, or the 56 codes"},
        {WithChoices(R"("firstCode":250,"charsetLimit":5)"),
         "\"charsetLimit\" must be a whole number from 6 to 256"},
        {deep, "nests deeper than a project does"},
    };
    for (const Case& c : cases) {
        const ProjectReadResult read = ParseProject(c.text);
        // Only the start of the text is printed, since the nested case alone is 200000 characters
        // long.
        EXPECT_FALSE(read.project) << c.text.substr(0, 200);
        // The wanted reason is searched for within the message, so its wording may grow around
        // that part. A refusal with an empty message fails here, because no wanted reason is
        // empty.
        EXPECT_NE(read.error.find(c.reason), std::string::npos)
            << c.text.substr(0, 200) << "\ngave: " << read.error << "\nwanted: " << c.reason;
    }
}

// A logo edited by hand: three characters over the screen, cells in both modes, and the locks
// of some cells.
EditableLogo SampleLogo() {
    // The logo is filled by arithmetic, so its content is the same on every run and varied enough
    // that a cell or row in the wrong place changes the program file.
    EditableLogo logo;
    C64CharImage& image = logo.image;
    image.SetRegisters(6, 14, 3);
    image.CharCount = 3;
    // Values above 255 wrap: the last row of character 2 is 2 * 81 + 7 * 29 = 365, stored as 109.
    // The three characters all differ, so mixing them up is noticed.
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t row = 0; row < 8; ++row)
            image.Charset[k][row] = static_cast<std::uint8_t>(k * 0x51 + row * 0x1D);
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(kCellCount); ++cell) {
        // As 7 leaves 1 when divided by 3, the codes run 0, 1, 2, 0 and so on, always below
        // CharCount as the reader demands.
        image.ScreenCodes[cell] = static_cast<std::int32_t>(cell * 7 % 3);
        // Steps of 5 modulo 16 pass through all 16 colour values before repeating: 0, 5, 10, 15, 4
        // and on. Neighbouring cells thus differ, and both modes occur.
        image.ColorRam[cell] = static_cast<std::uint8_t>(cell * 5 % 16);
        // The conditional picks the counter itself, not a copy, so one increment serves both.
        // Colour RAM below 8 means a hires cell and 8 or more a multicolour one; the 1000 cells
        // split into 500 and 500. The counts have to agree with the colours, as the reader's
        // results are compared with them.
        ++(image.ColorRam[cell] < 8 ? image.HiresCount : image.MultiCount);
    }
    // The first and the last cell are among the locks, to catch an index that is off by one at
    // either end.
    for (const int cell : {0, 17, 512, 999})
        logo.locked[static_cast<std::size_t>(cell)] = true;
    return logo;
}

// Two logos are compared through the program file they give. The image is copied first, so
// building the file leaves the caller's image untouched.
std::array<std::uint8_t, kPrgFileSize> PrgOf(const C64CharImage& image) {
    C64CharImage copy = image;
    return copy.BuildPrgImage();
}

// Version 2 keeps the logo edited by hand and its locks: read back, the logo gives the same
// program file, its locks are the choices' (for a new run) and the text is written again
// unchanged. Without them the file says so in empty places.
TEST(ProjectFile, TheLogoEditedByHandAndItsLocksComeBackAsSaved) {
    Project project;
    project.picture = "a.png";
    project.choices = Defaults();
    // A limit unlike the default, so that it can be recognised again in the logo's MaxChars
    // further down.
    project.choices.maxChars = 128;
    const std::string plain = ProjectText(project);
    EXPECT_NE(plain.find("\"version\": 2"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"locks\": []"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"logo\": null"), std::string::npos) << plain;
    ASSERT_TRUE(ParseProject(plain).project);
    // The empty places have to come back as nothing at all, not as an empty logo or an empty list
    // of locks; both members are tested for presence alone.
    EXPECT_FALSE(ParseProject(plain).project->edited);
    EXPECT_FALSE(ParseProject(plain).project->choices.locks);

    project.edited = SampleLogo();
    // The locks live in two places: as flags in the edited logo and as a list with cell, colour
    // and character in the choices. The list is made from the logo so that both agree; a project
    // in which they differ is refused on reading.
    const std::vector<LockedCell> locks = LockedCells(*project.edited);
    ASSERT_EQ(locks.size(), 4u);
    // The list is shared and constant, so copies of the choices can point to the same one without
    // any of them changing it for the others.
    project.choices.locks = std::make_shared<const std::vector<LockedCell>>(locks);
    const std::string text = ProjectText(project);
    const ProjectReadResult read = ParseProject(text);
    ASSERT_TRUE(read.project) << read.error << "\n" << text.substr(0, 2000);
    ASSERT_TRUE(read.project->edited);
    const EditableLogo& back = *read.project->edited;
    EXPECT_EQ(PrgOf(back.image), PrgOf(project.edited->image));
    EXPECT_EQ(back.locked, project.edited->locked);
    EXPECT_EQ(back.image.CharCount, 3);
    // The logo's text carries only registers, characters, colours and screen codes. The two counts
    // therefore have to be worked out again from the colours.
    EXPECT_EQ(back.image.HiresCount, project.edited->image.HiresCount);
    EXPECT_EQ(back.image.MultiCount, project.edited->image.MultiCount);
    // SampleLogo sets no limit, so the 128 can only come from the "charsetLimit" of the choices in
    // the same file.
    EXPECT_EQ(back.image.MaxChars, 128);
    ASSERT_TRUE(read.project->choices.locks);
    // The lists are compared by content, since the one that was read is a separate object behind a
    // pointer of its own.
    EXPECT_EQ(*read.project->choices.locks, locks);
    EXPECT_EQ(ProjectText(*read.project), text);

    // The locks alone (the road's logo shown as it is): a new run keeps them.
    project.edited.reset();
    // Dropping the logo leaves the list in project.choices, and that is what gets written. Without
    // a logo there are no cells to check the locks against, so they are taken as they stand.
    const ProjectReadResult locked = ParseProject(ProjectText(project));
    ASSERT_TRUE(locked.project) << locked.error;
    EXPECT_FALSE(locked.project->edited);
    ASSERT_TRUE(locked.project->choices.locks);
    EXPECT_EQ(*locked.project->choices.locks, locks);
}

// A version 2 text with the inside of the top object after "picture".
std::string Version2(const std::string& rest) {
    // Meant for "locks", "edits" and "logo", which stand beside "choices" and not inside it. The
    // comma after the picture is already there, so an empty argument would give broken JSON.
    return R"({"format":"mosaikon-project","version":2,"picture":"a.png",)" + rest + "}";
}

// Builds the "logo" member from hex digits: 16 digits for each character and two for each of the
// 1000 cells in colours and screen. The arguments go in unchecked, so a test can break exactly one
// of them and leave the others valid.
std::string LogoText(const std::string& charset, const std::string& colours,
                     const std::string& screen, const std::string& registers = "[6,14,3]") {
    return R"("logo":{"registers":)" + registers + R"(,"charset":")" + charset +
           R"(","colours":")" + colours + R"(","screen":")" + screen + "\"}";
}

TEST(ProjectFile, BrokenLocksAndLogosAreRefusedWithTheirReason) {
    // Two characters, one all zero and one all set, so codes 0 and 1 are valid and 2 is the first
    // beyond them. With colours and screen all zero, each cell shows character 0 in colour 0.
    const std::string chars = std::string(16, '0') + std::string(16, 'f');
    const std::string colours(2000, '0');
    const std::string screen(2000, '0');
    // This lock agrees with that logo, which is what lets the last part of the test read it
    // successfully.
    const std::string lock = R"({"cell":5,"colour":0,"character":"0000000000000000"})";
    struct Case {
        std::string text;
        std::string reason;
    };
    // Version 1 knows neither locks with content nor a logo, so the same members are refused there
    // for another reason. In the later cases "10" is 16, one above the highest colour, and the
    // "02" put in after 10 digits lands on cell 5, as each cell takes two digits. The "zoom" case
    // cuts off the closing brace of a valid logo and adds a key before closing it again.
    const Case cases[] = {
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png","locks":[)" + lock + "]}",
         "holds locks, which this version of MOSAIKON cannot apply"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png",)" +
             LogoText(chars, colours, screen) + "}",
         "unknown key \"logo\""},
        {Version2(R"("edits":[{"cell":1}])"), "holds edits, which this version"},
        {Version2(R"("locks":{})"), "\"locks\" must be a list"},
        {Version2(R"("locks":[5])"), "A lock is not an object"},
        {Version2(R"("locks":[{"cell":1000,"colour":0,"character":"0000000000000000"}])"),
         "\"cell\" must be a whole number from 0 to 999"},
        {Version2(R"("locks":[{"cell":-1,"colour":0,"character":"0000000000000000"}])"),
         "\"cell\" must be a whole number from 0 to 999"},
        {Version2(R"("locks":[{"cell":1,"colour":16,"character":"0000000000000000"}])"),
         "\"colour\" must be a whole number from 0 to 15"},
        {Version2(R"("locks":[{"cell":1,"colour":1,"character":"00000000000000"}])"),
         "\"character\" must be 8 bytes"},
        {Version2(R"("locks":[{"cell":1,"colour":1,"character":"000000000000000x"}])"),
         "\"character\" holds a character that is no hex digit"},
        {Version2(R"("locks":[{"cell":1,"colour":1}])"), "A lock has no \"character\""},
        {Version2(R"("locks":[{"cell":1,"colour":1,"character":"0000000000000000","x":1}])"),
         "A lock has the unknown key \"x\""},
        {Version2(R"("locks":[)" + lock + "," + lock + "]"), "once each, in ascending order"},
        {Version2(R"("locks":[)" +
                  [&] {
                      // The same lock 1001 times. It breaks the rule of ascending cells too, yet
                      // the wanted reason is the number, so the count has to be checked before the
                      // order.
                      std::string many;
                      for (int i = 0; i < 1001; ++i)
                          many += (i ? "," : "") + lock;
                      return many;
                  }() +
                  "]"),
         "more than the 1000 cells"},
        {Version2(LogoText("", colours, screen)), "\"charset\" must be 1 to 256 characters"},
        {Version2(LogoText(std::string(16 * 257, '0'), colours, screen)),
         "\"charset\" is longer than 4096 bytes"},
        {Version2(LogoText(chars + "00", colours, screen)), "\"charset\" must be 1 to 256"},
        {Version2(LogoText(chars, colours.substr(2), screen)), "\"colours\" must be 1000 bytes"},
        {Version2(LogoText(chars, colours + "00", screen)), "\"colours\" is longer than"},
        {Version2(LogoText(chars, "10" + colours.substr(2), screen)),
         "\"colours\" gives cell 0 a colour RAM value above 15"},
        {Version2(LogoText(chars, colours, screen.substr(0, 10) + "02" + screen.substr(12))),
         "\"screen\" gives cell 5 code 2, beyond the 2 characters"},
        {Version2(LogoText(chars, colours, "zz" + screen.substr(2))), "no hex digit"},
        {Version2(LogoText(chars, colours, screen, "[6,14]")), "\"registers\" must be a list"},
        {Version2(LogoText(chars, colours, screen, "[6,14,16]")),
         "\"registers\" must be a whole number from 0 to 15"},
        {Version2(R"("logo":{"registers":[0,0,0]})"), "\"logo\" has no \"charset\""},
        {Version2(R"("logo":[])"), "\"logo\" is not an object"},
        {Version2(LogoText(chars, colours, screen)
                      .substr(0, LogoText(chars, colours, screen).size() - 1) +
                  R"(,"zoom":2})"),
         "\"logo\" has the unknown key \"zoom\""},
        // Cell 5 shows character 0 (all zero) in colour 0: a lock of another colour or
        // character is no lock of this logo.
        {Version2(R"("locks":[{"cell":5,"colour":1,"character":"0000000000000000"}],)" +
                  LogoText(chars, colours, screen)),
         "The lock of cell 5 keeps another colour or character"},
        {Version2(R"("locks":[{"cell":5,"colour":0,"character":"ffffffffffffffff"}],)" +
                  LogoText(chars, colours, screen)),
         "The lock of cell 5 keeps another colour or character"},
    };
    for (const Case& c : cases) {
        const ProjectReadResult read = ParseProject(c.text);
        EXPECT_FALSE(read.project) << c.text.substr(0, 300);
        // The message has to name the wanted reason; being refused for something else counts as a
        // failure.
        EXPECT_NE(read.error.find(c.reason), std::string::npos)
            << c.text.substr(0, 300) << "\ngave: " << read.error << "\nwanted: " << c.reason;
    }
    // The same with a lock that matches reads.
    const ProjectReadResult good =
        ParseProject(Version2(R"("locks":[)" + lock + "]," + LogoText(chars, colours, screen)));
    // Shows that the parts used above are valid together, so the refusals come from the one thing
    // each case changes.
    ASSERT_TRUE(good.project) << good.error;
    ASSERT_TRUE(good.project->edited);
    // The lock is given only in the "locks" list, and reading has to set the flag in the logo from
    // it.
    EXPECT_TRUE(good.project->edited->locked[5]);
    // The number of characters is not stored; 32 hex digits at 16 each give 2.
    EXPECT_EQ(good.project->edited->image.CharCount, 2);
}

// The example of docs/project-format.md is a project as the writer writes it, byte for byte,
// and holds what its text says.
TEST(ProjectFile, TheDescriptionsExampleIsWhatTheWriterWrites) {
    // Opened as binary, so that line ends arrive as they are stored and the comparison byte for
    // byte means what it says.
    std::ifstream doc(MOSAIKON_FORMAT_DOC, std::ios::binary);
    ASSERT_TRUE(doc) << MOSAIKON_FORMAT_DOC;
    const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
    const std::string open = "```json\n";
    // The first JSON block of the document counts. Another one put ahead of it would become the
    // example tested here.
    const std::size_t from = text.find(open);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = text.find("```", from + open.size());
    ASSERT_NE(to, std::string::npos);
    // The cut starts after the line break of the opening fence and ends right before the closing
    // one. The last line break stays in, which the comparison needs because ProjectText ends with
    // one.
    const std::string example = text.substr(from + open.size(), to - from - open.size());
    const ProjectReadResult read = ParseProject(example);
    ASSERT_TRUE(read.project) << read.error;
    EXPECT_EQ(ProjectText(*read.project), example);
    const RoadChoices& c = read.project->choices;
    EXPECT_EQ(c.palette, VicePreset());
    EXPECT_EQ(c.process.dither, DitherMethod::Bayer4);
    EXPECT_EQ(c.maxChars, 128);
    ASSERT_TRUE(c.locks);
    ASSERT_EQ(c.locks->size(), 1u);
    // Cells are counted row by row with 40 to a row, so column 12 of row 2 is cell 92.
    EXPECT_EQ(c.locks->front().cell, 12 + 2 * 40);
    EXPECT_EQ(c.locks->front().colorRam, 9);
    EXPECT_FALSE(read.project->edited);
}

// Each test's own scratch folder, removed at the end.
class ProjectFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps two runs at the same time apart, and the test name keeps the
        // tests of one run apart.
        folder = fs::temp_directory_path() /
                 ("mosaikon-project-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers come round again, so a folder of an earlier run may still stand under
        // this name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(ProjectFiles, FilesThatAreNoProjectAreToldWhy) {
    const fs::path big = folder / "big.mosaikon";
    { std::ofstream(big) << ' '; }
    // Grows the file to one byte over the limit without writing that much data.
    fs::resize_file(big, kMaxProjectBytes + 1);
    const fs::path pipe = folder / "pipe.mosaikon";
    // Opening a pipe that nobody writes to can wait forever. The reader has to look at the kind of
    // file before it reads, or this test hangs instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        FileFailure failure;
    };
    // The failure carries numbers for its message: the size that was found and the largest size
    // allowed. Both have to be set here, as the texts are compared in full.
    FileFailure tooLarge{FileFailure::Kind::FileTooLarge};
    tooLarge.first = static_cast<std::int64_t>(kMaxProjectBytes + 1);
    tooLarge.limit = static_cast<std::int64_t>(kMaxProjectBytes);
    const Case cases[] = {
        {folder / "none.mosaikon", ReadFailure(ENOENT)},
        {folder, {FileFailure::Kind::IsFolder}},
        {pipe, {FileFailure::Kind::NotRegularFile}},
        {big, tooLarge},
    };
    for (const Case& c : cases) {
        const ProjectReadResult read = ReadProjectFile(c.path.string());
        EXPECT_FALSE(read.project) << c.path;
        // The reader hands on the common wording of FailureText, so a project that cannot be
        // opened is explained in the same words as any other file.
        EXPECT_EQ(read.error, FailureText(c.failure)) << c.path;
    }
}

TEST_F(ProjectFiles, SavedProjectReadsBackAndAFailedSaveChangesNothing) {
    Project project;
    project.picture = "coffee.png";
    // A set far from the defaults, so a file that lost its choices would not pass by reading as
    // defaults.
    project.choices = ChoiceTable()[1];
    const fs::path file = folder / "logo.mosaikon";
    ASSERT_TRUE(SaveProjectFile(file.string(), project));
    const ProjectReadResult read = ReadProjectFile(file.string());
    ASSERT_TRUE(read.project) << read.error;
    EXPECT_TRUE(SameChoices(read.project->choices, project.choices));

    // Into a folder that is missing: nothing is written, the reason is told.
    EXPECT_FALSE(SaveProjectFile((folder / "no" / "x.mosaikon").string(), project));
    // The reason is taken straight after the refused save, before another file operation can put
    // its own in place.
    EXPECT_EQ(TakeFileFailure().kind, FileFailure::Kind::FolderMissing);
    // Over a folder: refused, and the folder stays.
    fs::create_directory(folder / "dir.mosaikon");
    EXPECT_FALSE(SaveProjectFile((folder / "dir.mosaikon").string(), project));
    EXPECT_TRUE(fs::is_directory(folder / "dir.mosaikon"));
    // Picks up the reason left by the refused save and drops it; this case checks only the refusal
    // and the folder.
    TakeFileFailure();
}

TEST_F(ProjectFiles, ThePictureIsNamedFromTheProjectsFolder) {
    struct Case {
        std::string picture;
        std::string project;
        std::string stored;
    };
    const std::string f = folder.string();
    // None of these pictures exists, so the result has to come from the names alone. The project's
    // folder is the base: from work/ the path goes up one level first, giving
    // "../pics/coffee.png". In the last case "." and "pics/.." have to cancel out before the paths
    // are compared.
    const Case cases[] = {
        {f + "/coffee.png", f + "/logo.mosaikon", "coffee.png"},
        {f + "/pics/coffee.png", f + "/logo.mosaikon", "pics/coffee.png"},
        {f + "/pics/coffee.png", f + "/work/logo.mosaikon", "../pics/coffee.png"},
        {f + "/./pics/../coffee.png", f + "/work/./logo.mosaikon", "../coffee.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturePathFor(c.picture, c.project), c.stored) << c.picture;
        // The way back has to lead to the same picture. It is compared in its normalised form,
        // since "/./pics/../coffee.png" comes back as "/coffee.png" under the folder.
        EXPECT_EQ(ResolvePicture(c.stored, c.project), fs::path(c.picture).lexically_normal())
            << c.stored;
    }
}

TEST_F(ProjectFiles, AnAbsolutePictureThatMovedIsFoundBesideTheProject) {
    // The stored path leads nowhere, so only its last part, coffee.png, is looked for in the
    // folder of this project. The project file itself is never created, as its name is enough to
    // find the folder.
    const fs::path project = folder / "logo.mosaikon";
    { std::ofstream(folder / "coffee.png") << 'x'; }
    // Where the picture stood on the machine the project was saved on.
    EXPECT_EQ(ResolvePicture("/nowhere/at/all/coffee.png", project.string()),
              (folder / "coffee.png").string());
    // A file that is there stays as named; a missing one is named as it was when no file of
    // its name is beside the project either.
    EXPECT_EQ(ResolvePicture((folder / "coffee.png").string(), "/elsewhere/x.mosaikon"),
              (folder / "coffee.png").string());
    EXPECT_EQ(ResolvePicture("/nowhere/tea.png", project.string()), "/nowhere/tea.png");
}

TEST(ProjectSteps, AChangeIsNamedAfterTheFirstChoiceItReaches) {
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(RoadChoices&);
        const char* name;
    };
    // Each entry changes one choice, except those that test which name wins when several change.
    // The smallest differences are included: one bit of one palette colour, one row of the area,
    // and a font character that is all zero but still makes the font longer.
    const Case cases[] = {
        {[](RoadChoices& c) { c.sizeIndex = kSizeOriginal; }, "picture size"},
        {[](RoadChoices& c) { c.keepAspect = true; }, "keep aspect ratio"},
        {[](RoadChoices& c) { c.offsetY = 3; }, "offset"},
        {[](RoadChoices& c) { c.palette[15] ^= 1; }, "palette"},
        {[](RoadChoices& c) { c.process.dither = DitherMethod::Atkinson; }, "dithering"},
        {[](RoadChoices& c) { c.process.strength = 50; }, "strength"},
        {[](RoadChoices& c) { c.process.brightnessIndex = kBrightnessReduced; }, "colour match"},
        {[](RoadChoices& c) { c.registerMode = RegisterMode::Best; }, "shared colours"},
        {[](RoadChoices& c) { c.chosen.multicolor2 = 4; }, "shared colours"},
        {[](RoadChoices& c) { c.resolutionIndex = kResolutionMultiOnly; }, "resolution"},
        {[](RoadChoices& c) { c.maxChars = 128; }, "charset limit"},
        {[](RoadChoices& c) { c.reduceMethod = ReduceMethod::Cluster; }, "reduction"},
        {[](RoadChoices& c) { c.structureWeight = 1.0; }, "structure weight"},
        {[](RoadChoices& c) { c.bestQuality = true; }, "quality"},
        {[](RoadChoices& c) {
             c.layout.area = {2, 3, 10, 5};
         },
         "screen area"},
        {[](RoadChoices& c) { c.layout.area.h = 24; }, "screen area"},
        {[](RoadChoices& c) { c.layout.firstChar = 64; }, "first code"},
        {[](RoadChoices& c) { c.layout.reserved.set(255); }, "reserved codes"},
        {[](RoadChoices& c) { c.layout.font.push_back({}); }, "font"},
        {[](RoadChoices& c) {
             c.layout.font.push_back({0, 0, 0, 0, 0, 0, 0, 1});
         },
         "font"},
        {[](RoadChoices& c) { c.layout.fillChar = 0; }, "fill"},
        {[](RoadChoices& c) { c.layout.fillColour = 14; }, "fill"},
        {[](RoadChoices& c) { c.layout.pad = 0; }, "pad"},
        // A change of the area and the font at once is named after the area, higher up.
        {[](RoadChoices& c) {
             // Moving the area one column in and making it one narrower keeps it on the screen: 1
             // + 39 = 40.
             c.layout.area.x = 1;
             c.layout.area.w = 39;
             c.layout.font.push_back({});
         },
         "screen area"},
        // Stevenson-Arce takes the reduced match with it: the dithering is the step.
        {[](RoadChoices& c) {
             // Both the dithering and the colour match differ from the defaults here, so the
             // dithering has to be looked at first or the step would be called "colour match".
             c.process.dither = DitherMethod::StevensonArce;
             c.process.brightnessIndex = kBrightnessReduced;
         },
         "dithering"},
    };
    for (const Case& c : cases) {
        RoadChoices after = Defaults();
        c.change(after);
        // The name has to be the same in both directions, so a step is called alike whichever of
        // its two states is taken as the earlier one.
        EXPECT_EQ(ChangeName(Defaults(), after), c.name);
        EXPECT_EQ(ChangeName(after, Defaults()), c.name);
        EXPECT_FALSE(SameChoices(Defaults(), after)) << c.name;
    }
    // No difference gives an empty name.
    EXPECT_EQ(ChangeName(Defaults(), Defaults()), "");
    EXPECT_TRUE(SameChoices(Defaults(), Defaults()));
    // The budget the studio takes down to the codes a layout leaves free is no change of the
    // limit: the layout is the step. A limit below them is the limit's.
    struct Budget {
        void (*change)(RoadChoices&);
        int maxChars;
        const char* name;
    };
    // Worked out: first code 100 leaves 156 codes, one reserved code leaves 255, and a font of 10
    // characters leaves 246. In these three rows the limit falls only because the layout takes
    // codes away. The rows with 128 keep the same limit before and after.
    const Budget budgets[] = {
        {[](RoadChoices& c) { c.layout.firstChar = 100; }, 156, "first code"},
        {[](RoadChoices& c) { c.layout.reserved.set(3); }, 255, "reserved codes"},
        {[](RoadChoices& c) { c.layout.font.resize(10); }, 246, "font"},
        // Below the free codes the limit stays as chosen.
        {[](RoadChoices& c) { c.layout.firstChar = 100; }, 128, "first code"},
        {[](RoadChoices& c) { c.layout.area.w = 20; }, 128, "screen area"},
    };
    for (const Budget& b : budgets) {
        RoadChoices before = Defaults();
        // Tells the two kinds of row apart. Those with 128 start with that limit already chosen;
        // the others start from the default, and their lower limit arrives together with the
        // layout.
        if (b.maxChars < 156)
            before.maxChars = b.maxChars;
        RoadChoices after = before;
        b.change(after);
        // Set after the layout change, to stand in for the limit being taken down to the codes
        // that are left.
        after.maxChars = b.maxChars;
        EXPECT_EQ(ChangeName(before, after), b.name) << b.maxChars;
        EXPECT_EQ(ChangeName(after, before), b.name) << b.maxChars;
        // The layouts differ, so the choices are not the same even though the limit alone would
        // not count as a change.
        EXPECT_FALSE(SameChoices(before, after)) << b.name;
    }
    RoadChoices capped = Defaults();
    capped.layout.firstChar = 100;
    capped.maxChars = 156;
    RoadChoices lower = capped;
    // The layout stays as it is and 152 is below the 156 free codes, so nothing but the limit can
    // explain the difference.
    lower.maxChars = 152;
    EXPECT_EQ(ChangeName(capped, lower), "charset limit");
    EXPECT_FALSE(SameChoices(capped, lower));
    // Two fonts of the same characters but for one byte are two fonts.
    RoadChoices one = Defaults();
    one.layout.font.assign(4, CharBytes{1, 2, 3, 4, 5, 6, 7, 8});
    RoadChoices other = one;
    // The last byte of the last character, so a comparison that stops early or looks only at the
    // number of characters would miss it.
    other.layout.font[3][7] = 9;
    EXPECT_EQ(ChangeName(one, other), "font");
    EXPECT_FALSE(SameChoices(one, other));
    // A copy holds its own font characters and still counts as the same, so fonts are compared by
    // content.
    EXPECT_TRUE(SameChoices(one, RoadChoices(one)));
}

} // namespace
} // namespace mosaikon
