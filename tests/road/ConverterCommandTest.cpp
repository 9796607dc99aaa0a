// The converter command made for a set of choices makes the road's logo: parsed by the
// converter and run, it writes the program file the road gives; and the line a shell reads.
#include "road/ConverterCommand.h"
#include "tests/charimage/TestSupport.h"

#include "cli/Converter.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// One set of choices to try: change edits choices that already hold the Vice palette, and font
// asks the test to write a font file and load it into the layout.
struct CommandCase {
    const char* name;
    const char* photo;
    void (*change)(RoadChoices&);
    bool font;
};

// GoogleTest finds this overload by its name and the argument's namespace, and shows the case by
// name in messages instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandForChoices : public ::testing::TestWithParam<CommandCase> {};

// The same choices take two ways to a program file: through the command's arguments into RunCli,
// and straight into Road::Run. The two results must agree in every byte and in length.
TEST_P(CommandForChoices, MakesTheRoadsLogo) {
    const CommandCase& param = GetParam();
    const testing::TempFolder folder;
    const fs::path& dir = folder.path();
    RoadChoices choices;
    choices.palette = VicePreset();
    param.change(choices);
    ConverterFiles files;
    files.picture = std::string(MOSAIKON_PHOTOS_DIR) + "/" + param.photo;
    if (param.font) {
        std::vector<char> bytes(8 * 48);
        // 48 characters of 8 bytes each. Character 32 (bytes 256 to 263) is blank; elsewhere the
        // lowest bit is forced on, so no other row is empty: byte 2 gives 26 | 1 = 27.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i / 8 == 32 ? 0 : (i * 13) | 1);
        files.fontFile = (dir / "font.bin").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFontFile reads it.
        std::ofstream(files.fontFile, std::ios::binary).write(bytes.data(), bytes.size());
        std::string error;
        choices.layout.font = LoadFontFile(files.fontFile, error).value();
        choices.maxChars = 160;
    }
    const ConverterCommand command = ConverterCommandFor(choices, files);
    EXPECT_FALSE(command.unnamedPalette || command.unnamedFont);

    std::vector<std::string> args = command.args;
    // Added to a copy, so the output options stay apart from what ConverterCommandFor gave.
    args.insert(args.end(), {"-q", "--prg", (dir / "logo.prg").string()});
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunCli(args, out, err), cli::kExitOk) << err.str();

    Road road;
    auto picture = std::make_shared<KitImage>();
    ASSERT_TRUE(picture->Load(files.picture, 0));
    ASSERT_TRUE(road.Run({picture, nullptr}, choices));
    // A named copy, because bytes below is a reference and may point into the image it was built
    // from.
    C64CharImage image = road.Result().image;
    const auto& bytes = image.BuildPrgImage();
    std::ifstream in(dir / "logo.prg", std::ios::binary);
    // Stream buffer iterators take raw bytes and skip no whitespace. A file that could not be
    // opened gives an empty vector, which then fails the comparison.
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), written);
}

// The lambdas must capture nothing, since change is a plain function pointer.
const CommandCase kCommandCases[] = {
    {"Defaults", "coffee.png", [](RoadChoices&) {}, false},
    {"OriginalPeptoSierraOwnColours", "hubble_deep_field.jpg",
     [](RoadChoices& c) {
         c.sizeIndex = kSizeOriginal;
         c.offsetX = 200;
         c.offsetY = 17;
         c.palette = PeptoPreset();
         c.process = {DitherMethod::SierraLite, 70, kBrightnessReduced};
         c.registerMode = RegisterMode::Chosen;
         c.chosen = {0, 11, 12};
         c.resolutionIndex = kResolutionMultiOnly;
         c.maxChars = 176;
     },
     false},
    {"AreaCodesCluster", "chelsea.png",
     [](RoadChoices& c) {
         c.keepAspect = true;
         c.process = {DitherMethod::StevensonArce, 100, kBrightnessReduced};
         c.layout.area = {1, 2, 30, 14};
         c.layout.pad = 9;
         c.layout.fillChar = 7;
         c.layout.fillColour = 13;
         c.layout.firstChar = 16;
         c.layout.reserved.set(20);
         c.layout.reserved.set(100);
         c.layout.reserved.set(101);
         c.layout.reserved.set(102);
         c.maxChars = 200;
         c.reduceMethod = ReduceMethod::Cluster;
         c.structureWeight = 2.25;
     },
     false},
    {"FontInStrip", "rocket.jpg",
     [](RoadChoices& c) {
         c.layout.area = {0, 15, 40, 10};
         c.process = {DitherMethod::Bayer4, 100, kBrightnessPerceptual};
     },
     true},
};

// The names become part of the test names, so they must be unique and without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Choices, CommandForChoices, ::testing::ValuesIn(kCommandCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ConverterCommand, NamesOnlyWhatDiffersAndQuotesForTheShell) {
    RoadChoices choices;
    choices.palette = VicePreset();
    ConverterFiles files{"my picture.png", "", ""};
    EXPECT_EQ(ConverterCommandFor(choices, files).args, std::vector<std::string>{"my picture.png"});
    // One altered entry and no palette file: the command has no way to name this palette and must
    // say so. Giving a file below clears the flag.
    choices.palette[3] = MakeColor(1, 2, 3);
    EXPECT_TRUE(ConverterCommandFor(choices, files).unnamedPalette);
    files.paletteFile = "it's.bin";
    const ConverterCommand command = ConverterCommandFor(choices, files);
    EXPECT_FALSE(command.unnamedPalette);
    // Inside single quotes a shell cannot escape an apostrophe, so the quote is closed, an escaped
    // apostrophe added and the quote opened again.
    EXPECT_EQ(ShellLine("mosaikon-cli", command.args),
              "mosaikon-cli 'my picture.png' --palette 'it'\\''s.bin'");
    // A comma needs no quotes; a bare $3000 would be expanded by the shell, and an empty argument
    // would vanish.
    EXPECT_EQ(ShellLine("p", {"a,b", "$3000", ""}), "p a,b '$3000' ''");

    std::bitset<kCodeCount> codes;
    for (const int code : {0, 1, 2, 3, 7, 9, 10, 254, 255})
        codes.set(static_cast<std::size_t>(code));
    // The run of four is shortened to 0-3, while the pairs 9,10 and 254,255 stay written out.
    EXPECT_EQ(CodeListText(codes), "0-3,7,9,10,254,255");
    EXPECT_EQ(CodeListText({}), "");
}

} // namespace
} // namespace mosaikon
