// The project file: every choice comes back as it was saved, every broken, hostile or newer
// file is refused with its reason, the picture is named relative to the project and found
// again beside it, and the steps of the history are named after the choice they change.
#include "project/Project.h"

#include "files/FileFailure.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

RoadChoices Defaults() {
    RoadChoices c;
    c.palette = VicePreset();
    return c;
}

// Sets of choices that differ from the defaults in every member at least once.
std::vector<RoadChoices> ChoiceTable() {
    std::vector<RoadChoices> table;
    table.push_back(Defaults());
    RoadChoices a = Defaults();
    a.sizeIndex = kSizeOriginal;
    a.offsetX = -7;
    a.offsetY = 123456;
    a.palette = PeptoPreset();
    a.process = {DitherMethod::Bayer8, 37, kBrightnessPerceptual};
    a.registerMode = RegisterMode::Chosen;
    a.chosen = {15, 0, 9};
    a.resolutionIndex = kResolutionMultiOnly;
    a.maxChars = 8;
    a.reduceMethod = ReduceMethod::Cluster;
    a.structureWeight = 0.1 + 0.2; // a weight with no short decimal form
    table.push_back(a);
    RoadChoices b = Defaults();
    b.keepAspect = true;
    b.palette = CcsPreset();
    b.palette[3] = MakeColor(1, 2, 254);
    b.process = {DitherMethod::StevensonArce, 0, kBrightnessReduced};
    b.registerMode = RegisterMode::Best;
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
    d.layout.area = {3, 20, 37, 5};
    d.layout.firstChar = 64;
    d.layout.reserved.set(96).set(97).set(98).set(255);
    d.layout.font.resize(32);
    for (std::size_t i = 0; i < 32 * 8; ++i)
        d.layout.font[i / 8][i % 8] = static_cast<std::uint8_t>(i);
    d.layout.fillChar = 32;
    d.layout.fillColour = 14;
    d.layout.pad = 6;
    d.maxChars = 188; // every code left free: 64-255 without four
    table.push_back(d);
    // A font of 128 characters and codes reserved at the top; the fill stays empty, the pad as
    // shown.
    RoadChoices e = Defaults();
    e.layout.font.assign(128, CharBytes{0xFF, 0, 0x81, 0x7E, 1, 2, 3, 0xAA});
    for (int code = 200; code < 256; ++code)
        e.layout.reserved.set(static_cast<std::size_t>(code));
    e.maxChars = 64; // of the 72 codes 128-199
    table.push_back(e);
    return table;
}

TEST(ProjectFile, EveryChoiceComesBackAsSaved) {
    for (const RoadChoices& choices : ChoiceTable()) {
        Project project;
        project.picture = "../pictures/caf\xC3\xA9 1.png";
        project.choices = choices;
        project.paletteName = "my \"own\" palette.pal";
        if (!choices.layout.font.empty())
            project.fontFile = "fonts/petscii \"upper\".bin";
        const std::string text = ProjectText(project);
        const ProjectReadResult read = ParseProject(text);
        ASSERT_TRUE(read.project) << read.error << "\n" << text;
        EXPECT_EQ(read.project->picture, project.picture);
        EXPECT_EQ(read.project->paletteName, project.paletteName);
        EXPECT_EQ(read.project->fontFile, project.fontFile);
        EXPECT_TRUE(SameChoices(read.project->choices, choices)) << text;
        EXPECT_EQ(read.project->choices.layout, choices.layout) << text;
        EXPECT_EQ(read.project->choices.maxChars, choices.maxChars);
        EXPECT_EQ(read.project->choices.structureWeight, choices.structureWeight);
        EXPECT_EQ(ProjectText(*read.project), text);
        EXPECT_EQ(text.back(), '\n');
    }
}

// A project text with `choices` (the inside of the object) and the rest as given.
std::string WithChoices(const std::string& choices) {
    return R"({"format":"mosaikon-project","version":1,"picture":"a.png","choices":{)" + choices +
           "}}";
}

TEST(ProjectFile, MissingChoicesTakeTheDefaults) {
    const ProjectReadResult read =
        ParseProject(R"({"format": "mosaikon-project", "version": 1, "picture": "a.png"})");
    ASSERT_TRUE(read.project) << read.error;
    EXPECT_TRUE(SameChoices(read.project->choices, Defaults()));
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
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Case cases[] = {
        {"", "not JSON (at byte 1)"},
        {R"({"format":"mosaikon-project","version":1,"picture":"a.png")", "not JSON"},
        {"\xEF\xBB", "not JSON"},
        {"[1, 2]", "holds no JSON object"},
        {R"({"version":1,"picture":"a.png"})", "\"format\" is not \"mosaikon-project\""},
        {R"({"format":"charpad","version":1,"picture":"a.png"})", "is not \"mosaikon-project\""},
        {R"({"format":"mosaikon-project","picture":"a.png"})", "has no \"version\""},
        {R"({"format":"mosaikon-project","version":2,"picture":"a.png"})",
         "version 2, made by a newer MOSAIKON; this one reads version 1"},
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
        EXPECT_FALSE(read.project) << c.text.substr(0, 200);
        EXPECT_NE(read.error.find(c.reason), std::string::npos)
            << c.text.substr(0, 200) << "\ngave: " << read.error << "\nwanted: " << c.reason;
    }
}

// Each test's own scratch folder, removed at the end.
class ProjectFiles : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("mosaikon-project-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(ProjectFiles, FilesThatAreNoProjectAreToldWhy) {
    const fs::path big = folder / "big.mosaikon";
    { std::ofstream(big) << ' '; }
    fs::resize_file(big, kMaxProjectBytes + 1);
    const fs::path pipe = folder / "pipe.mosaikon";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        FileFailure failure;
    };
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
        EXPECT_EQ(read.error, FailureText(c.failure)) << c.path;
    }
}

TEST_F(ProjectFiles, SavedProjectReadsBackAndAFailedSaveChangesNothing) {
    Project project;
    project.picture = "coffee.png";
    project.choices = ChoiceTable()[1];
    const fs::path file = folder / "logo.mosaikon";
    ASSERT_TRUE(SaveProjectFile(file.string(), project));
    const ProjectReadResult read = ReadProjectFile(file.string());
    ASSERT_TRUE(read.project) << read.error;
    EXPECT_TRUE(SameChoices(read.project->choices, project.choices));

    // Into a folder that is missing: nothing is written, the reason is told.
    EXPECT_FALSE(SaveProjectFile((folder / "no" / "x.mosaikon").string(), project));
    EXPECT_EQ(TakeFileFailure().kind, FileFailure::Kind::FolderMissing);
    // Over a folder: refused, and the folder stays.
    fs::create_directory(folder / "dir.mosaikon");
    EXPECT_FALSE(SaveProjectFile((folder / "dir.mosaikon").string(), project));
    EXPECT_TRUE(fs::is_directory(folder / "dir.mosaikon"));
    TakeFileFailure();
}

TEST_F(ProjectFiles, ThePictureIsNamedFromTheProjectsFolder) {
    struct Case {
        std::string picture;
        std::string project;
        std::string stored;
    };
    const std::string f = folder.string();
    const Case cases[] = {
        {f + "/coffee.png", f + "/logo.mosaikon", "coffee.png"},
        {f + "/pics/coffee.png", f + "/logo.mosaikon", "pics/coffee.png"},
        {f + "/pics/coffee.png", f + "/work/logo.mosaikon", "../pics/coffee.png"},
        {f + "/./pics/../coffee.png", f + "/work/./logo.mosaikon", "../coffee.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturePathFor(c.picture, c.project), c.stored) << c.picture;
        EXPECT_EQ(ResolvePicture(c.stored, c.project), fs::path(c.picture).lexically_normal())
            << c.stored;
    }
}

TEST_F(ProjectFiles, AnAbsolutePictureThatMovedIsFoundBesideTheProject) {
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
        void (*change)(RoadChoices&);
        const char* name;
    };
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
             c.layout.area.x = 1;
             c.layout.area.w = 39;
             c.layout.font.push_back({});
         },
         "screen area"},
        // Stevenson-Arce takes the reduced match with it: the dithering is the step.
        {[](RoadChoices& c) {
             c.process.dither = DitherMethod::StevensonArce;
             c.process.brightnessIndex = kBrightnessReduced;
         },
         "dithering"},
    };
    for (const Case& c : cases) {
        RoadChoices after = Defaults();
        c.change(after);
        EXPECT_EQ(ChangeName(Defaults(), after), c.name);
        EXPECT_EQ(ChangeName(after, Defaults()), c.name);
        EXPECT_FALSE(SameChoices(Defaults(), after)) << c.name;
    }
    EXPECT_EQ(ChangeName(Defaults(), Defaults()), "");
    EXPECT_TRUE(SameChoices(Defaults(), Defaults()));
    // The budget the studio takes down to the codes a layout leaves free is no change of the
    // limit: the layout is the step. A limit below them is the limit's.
    struct Budget {
        void (*change)(RoadChoices&);
        int maxChars;
        const char* name;
    };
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
        if (b.maxChars < 156)
            before.maxChars = b.maxChars;
        RoadChoices after = before;
        b.change(after);
        after.maxChars = b.maxChars;
        EXPECT_EQ(ChangeName(before, after), b.name) << b.maxChars;
        EXPECT_EQ(ChangeName(after, before), b.name) << b.maxChars;
        EXPECT_FALSE(SameChoices(before, after)) << b.name;
    }
    RoadChoices capped = Defaults();
    capped.layout.firstChar = 100;
    capped.maxChars = 156;
    RoadChoices lower = capped;
    lower.maxChars = 152;
    EXPECT_EQ(ChangeName(capped, lower), "charset limit");
    EXPECT_FALSE(SameChoices(capped, lower));
    // Two fonts of the same characters but for one byte are two fonts.
    RoadChoices one = Defaults();
    one.layout.font.assign(4, CharBytes{1, 2, 3, 4, 5, 6, 7, 8});
    RoadChoices other = one;
    other.layout.font[3][7] = 9;
    EXPECT_EQ(ChangeName(one, other), "font");
    EXPECT_FALSE(SameChoices(one, other));
    EXPECT_TRUE(SameChoices(one, RoadChoices(one)));
}

} // namespace
} // namespace mosaikon
