// mosaikon-cli --project: a project's outputs are the converter's for the same choices (and so
// the studio's saves), only outputs go with a project, and a project that cannot be used is
// told with its reason before anything is written.
#include "CliTestSupport.h"

#include "palette/PaletteModel.h"
#include "project/Project.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mosaikon::cli::testing {
namespace {

namespace fs = std::filesystem;

// Runs the command line in process with fresh streams and hands back its exit code. The normal
// output is dropped; the error text replaces what errText held, so one string can serve several
// runs in a row.
int RunArgs(const std::vector<std::string>& args, std::string* errText = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err);
    if (errText)
        *errText = err.str();
    return code;
}

// A project beside a copy of the photograph, naming it by its file name alone.
std::string ProjectBeside(const ScratchDir& dir, const RoadChoices& choices) {
    fs::copy_file(Photo("coffee.png"), dir / "coffee.png", fs::copy_options::overwrite_existing);
    Project project;
    // The bare name resolves only while the copy lies in the project's own folder, so the copy and
    // the project file have to stay together.
    project.picture = "coffee.png";
    project.choices = choices;
    const std::string file = dir / "logo.mosaikon";
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string does not allow.
    EXPECT_TRUE(SaveProjectFile(file, project));
    return file;
}

// Each case is run twice, once from a saved project and once from the picture with the matching
// options, and the files of both runs are compared byte for byte. A changed default on either side
// shows up here too, since the first case sets no choice and passes no option.
TEST(ProjectRun, EveryOutputIsTheConvertersForTheSameChoices) {
    struct Case {
        // A plain function pointer, so the lambdas below cannot capture anything; they change only
        // the choices handed to them.
        void (*choose)(RoadChoices&);
        std::vector<std::string> options; // the converter's options for the same choices
    };
    const Case cases[] = {
        {[](RoadChoices&) {}, {}},
        {[](RoadChoices& c) {
             c.process.dither = DitherMethod::Bayer4;
             c.maxChars = 128;
         },
         {"--dither", "bayer4", "--max-chars", "128"}},
        {[](RoadChoices& c) {
             c.sizeIndex = kSizeOriginal;
             c.offsetX = 40;
             // Both runs get this large offset as it stands, so they have to treat it alike.
             c.offsetY = 9999;
             c.palette = PeptoPreset();
             c.registerMode = RegisterMode::Chosen;
             c.chosen = {0, 11, 15};
             c.resolutionIndex = kResolutionMultiOnly;
             c.maxChars = 64;
             c.reduceMethod = ReduceMethod::Cluster;
         },
         {"--size", "original", "--offset", "40,9999", "--palette", "pepto", "--registers",
          "0,11,15", "--resolution", "multi-only", "--max-chars", "64", "--reduce-method",
          "cluster"}},
        {[](RoadChoices& c) {
             c.bestQuality = true;
             c.maxChars = 128;
         },
         {"--quality", "best", "--max-chars", "128"}},
        // A logo on an area of the screen, its codes from 32 without some, a font kept.
        {[](RoadChoices& c) {
             // Column, row, width and height in cells: columns 4 to 33 and rows 2 to 13.
             c.layout.area = {4, 2, 30, 12};
             c.layout.firstChar = 32;
             c.layout.reserved.set(40).set(41).set(42).set(200);
             c.layout.font.assign(3, CharBytes{0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0, 0});
             // The middle one of the three characters is blank, and 1 is also the fill character
             // chosen below.
             c.layout.font[1] = CharBytes{};
             c.layout.fillChar = 1;
             c.layout.fillColour = 5;
             c.layout.pad = 2;
             // Codes 32 to 255 are 224, less the four reserved ones (40, 41, 42 and 200) makes
             // 220. The options name no --max-chars, so the converter has to arrive at this number
             // itself.
             c.maxChars = 220; // every code left free
         },
         {"--area", "4,2,30,12", "--first-char", "32", "--reserve", "40-42,200", "--font", "FONT",
          "--fill-char", "1", "--fill-colour", "5", "--pad", "2"}},
        {[](RoadChoices& c) {
             c.layout.area = {0, 10, 40, 15};
             // Leaves codes 128 to 255, which is 128 codes, so the limit of 64 below fits.
             c.layout.firstChar = 128;
             c.maxChars = 64;
         },
         {"--area", "0,10,40,15", "--first-char", "128", "--max-chars", "64"}},
    };
    const std::vector<std::string> outputs = {"--prg", "--bmp", "--asm", "--runnable-prg",
                                              "--work-bmp"};
    for (const Case& c : cases) {
        ScratchDir dir;
        RoadChoices choices;
        // Set before the case's own choices, so that a case can replace it. Cases without
        // --palette rely on this being the converter's default.
        choices.palette = VicePreset();
        c.choose(choices);
        const std::string project = ProjectBeside(dir, choices);
        std::vector<std::string> fromProject = {"--project", project, "--quiet"};
        std::vector<std::string> fromPicture = c.options;
        // The converter reads the font from a file; the project holds its bytes.
        for (std::string& option : fromPicture)
            if (option == "FONT") {
                // The option is a reference, so the placeholder in the argument list itself
                // becomes the path. The table cannot hold that path, as each case gets its own
                // scratch folder.
                option = dir / "font.bin";
                std::vector<std::uint8_t> bytes;
                for (const CharBytes& row : choices.layout.font)
                    bytes.insert(bytes.end(), row.begin(), row.end());
                WriteBytes(option, bytes);
            }
        fromPicture.insert(fromPicture.end(), {dir / "coffee.png", "--quiet"});
        // Of the same names in two folders: the assembler's labels come from the name.
        fs::create_directory(dir / "p");
        fs::create_directory(dir / "c");
        for (const std::string& flag : outputs) {
            // The flag is part of the file name, such as "p/logo--prg", which keeps the outputs of
            // one run apart.
            fromProject.insert(fromProject.end(),
                               {flag, (dir.path() / "p" / ("logo" + flag)).string()});
            fromPicture.insert(fromPicture.end(),
                               {flag, (dir.path() / "c" / ("logo" + flag)).string()});
        }
        std::string err;
        ASSERT_EQ(RunArgs(fromProject, &err), kExitOk) << err;
        ASSERT_EQ(RunArgs(fromPicture, &err), kExitOk) << err;
        for (const std::string& flag : outputs) {
            const auto made = ReadBytes((dir.path() / "p" / ("logo" + flag)).string());
            // Two empty results would compare equal, so the bytes have to be there first.
            EXPECT_FALSE(made.empty()) << flag;
            EXPECT_EQ(made, ReadBytes((dir.path() / "c" / ("logo" + flag)).string())) << flag;
        }
    }
}

TEST(ProjectRun, OnlyOutputsGoWithAProject) {
    ScratchDir dir;
    RoadChoices choices;
    choices.palette = VicePreset();
    const std::string project = ProjectBeside(dir, choices);
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The fourth case aims the output at the project file itself; the refusal has the same wording
    // as for a picture.
    const Case cases[] = {
        {{"--project", project, dir / "coffee.png", "--prg", dir / "x.prg"},
         "a picture cannot go with --project"},
        {{"--project", project, "--dither", "bayer4", "--prg", dir / "x.prg"},
         "--dither cannot go with --project"},
        {{"--project", project, "--logo", dir / "x.prg", "--bmp", dir / "x.bmp"},
         "--logo cannot go with --project"},
        {{"--project", project, "--prg", project}, "would write over the picture"},
        // The project's own picture, found only once the project is read.
        {{"--project", project, "--bmp", dir / "coffee.png"}, "would write over the picture"},
    };
    for (const Case& c : cases) {
        std::string err;
        // The --logo case names an x.prg that does not exist, yet a usage error is expected: the
        // pair of options is refused whatever the file holds.
        EXPECT_EQ(RunArgs(c.args, &err), kExitUsage) << c.reason;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "x.prg"));
        EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    }
    EXPECT_EQ(ReadBytes(dir / "coffee.png"), ReadBytes(Photo("coffee.png")));
}

TEST(ProjectRun, AProjectThatCannotBeUsedIsToldAndWritesNothing) {
    ScratchDir dir;
    // Writes the text without a terminating zero and returns the path, so the files come into
    // being while the table below is filled.
    const auto write = [&](const char* name, const std::string& text) {
        const std::string path = dir / name;
        WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return path;
    };
    struct Case {
        std::string project;
        std::string reason;
    };
    // The newer project names a picture that is not there either, so its version has to be told
    // first. In the third case the project itself is good, and the reason names the lost picture
    // instead.
    const Case cases[] = {
        {write("newer.mosaikon", R"({"format":"mosaikon-project","version":3,"picture":"a.png"})"),
         "Can't load project! The project is of version 3, made by a newer MOSAIKON"},
        {write("cut.mosaikon", R"({"format":"mosaikon-project","vers)"),
         "Can't load project! The file is not a project: it is not JSON"},
        {write("lost.mosaikon",
               R"({"format":"mosaikon-project","version":1,"picture":"gone.png"})"),
         "gone.png: Can't load selected picture!"},
        {dir / "none.mosaikon", "none.mosaikon: Can't load project!"},
    };
    for (const Case& c : cases) {
        std::string err;
        // A file error and not a usage error, also when only the picture is missing: the command
        // line itself is in order.
        EXPECT_EQ(RunArgs({"--project", c.project, "--prg", dir / "x.prg"}, &err), kExitFileError);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "x.prg"));
    }
}

} // namespace
} // namespace mosaikon::cli::testing
