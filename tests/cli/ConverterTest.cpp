// The whole road through RunCli: real photographs in each mode, the files written, the
// report, and the failures that end with exit code 1.
#include "cli/Converter.h"

#include "CliTestSupport.h"
#include "charimage/RegisterSearch.h"
#include "formats/BmpFile.h"
#include "formats/Exports.h"
#include "load/PngFile.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace mosaikon::cli {
namespace {

using testing::Photo;
using testing::ReadBytes;
using testing::RunInProcess;
using testing::RunResult;
using testing::ScratchDir;

// The same road, called step by step on the engine with the settings spelled out.
struct Road {
    // The defaults have to stay equal to what the command line takes when no option is given: the
    // Fit case passes no options and is compared with a plain Road{}. Change a default of the
    // converter and the field here has to follow.
    int formatHint = kFormatNone;
    int sizeIndex = kSizeFit;
    bool keepAspect = false;
    int offsetX = 0;
    int offsetY = 0;
    Palette palette = VicePreset();
    int dithering = kDitherNone;
    int brightness = kBrightnessNormal;
    // Empty means the three codes are worked out from the pixel counts of the reduced picture, as
    // the converter does without --registers. A value here replaces that proposal.
    std::optional<RegisterChoice> registers;
    int resolution = kResolutionMultiHires;
    int maxChars = 256;
    bool reduce = true;
    ReduceMethod reduceMethod = ReduceMethod::Merge;
    double structureWeight = kDefaultStructureWeight;
};

// What one run leaves for comparison: the picture as drawn, after colour reduction and as a logo,
// then the counts and the program bytes. The output picture and the bytes show the reduced set if
// a reduction ran, while charsBeforeReduce keeps the earlier number.
struct EngineResult {
    Picture input, work, output;
    PixelCounts counts{};
    int charsBeforeReduce = 0;
    std::vector<std::uint8_t> prg;
};

// Goes load, draw, reduce colours, choose registers, convert, reduce characters, build the bytes.
// Each step feeds on the one before, so the order is fixed: the register choice needs the counts,
// and the character reduction needs both the converted image and the input picture.
EngineResult RunEngine(const std::string& picture, const Road& road) {
    EngineResult r;
    KitImage source;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so only
    // compile in functions returning void.
    EXPECT_TRUE(source.Load(picture, road.formatHint));
    DrawPicture(source, r.input, road.sizeIndex, road.keepAspect, road.offsetX, road.offsetY);
    r.counts = ReduceColors(r.input, r.work, road.palette, road.dithering, road.brightness);
    const RegisterChoice regs = road.registers ? *road.registers : ChooseRegisterColors(r.counts);
    auto image = std::make_unique<C64CharImage>();
    image->SetMaxChars(road.maxChars);
    Convert(r.work, road.palette, regs, road.resolution, *image, r.output);
    // Has to be read before the reduction below, which changes the count. The report prints this
    // first number even when a reduction follows.
    r.charsBeforeReduce = image->GetCharCount();
    // A set that already fits is left as converted, so road.reduce makes no difference for it.
    // With reduce switched off a set over the maximum goes on unreduced, which is what the
    // --no-reduce test compares its picture with.
    if (road.reduce && !image->Fits()) {
        ReduceWithMethod(road.reduceMethod, *image, road.maxChars, r.input, road.palette,
                         road.structureWeight);
        // Convert drew the output from the unreduced set and ReduceWithMethod is not handed that
        // picture, so without drawing again r.output would show characters that the program bytes
        // no longer hold.
        DrawCharImage(*image, r.output, road.palette);
    }
    const auto& prg = image->BuildPrgImage();
    // Copied into the result's own vector, since the image is destroyed when this function
    // returns.
    r.prg.assign(prg.begin(), prg.end());
    return r;
}

// The 16 counts of the report, in code order.
std::vector<int> ReportedCounts(const std::string& report) {
    // Skips lines up to the heading, then takes the last word of each following line as a number,
    // until 16 are held or the text ends. A report without the heading gives an empty vector,
    // which the caller's size check turns into a failure that prints the report.
    std::vector<int> counts;
    std::istringstream in(report);
    std::string line;
    bool inList = false;
    // The size limit matters as much as the end of the text: the lines after the sixteenth count
    // are other parts of the report, and std::stoi throws on a word that is no number.
    while (std::getline(in, line) && counts.size() < 16) {
        if (line == "Pixels per colour:") {
            inList = true;
            continue;
        }
        if (inList)
            counts.push_back(std::stoi(line.substr(line.find_last_of(' ') + 1)));
    }
    return counts;
}

// 54 bytes of headers and four bytes for each pixel: 54 + 256000 = 256054. At 32 bits a pixel the
// rows need no padding.
constexpr std::size_t kBmpFileSize = 54 + 320 * 200 * 4;

// One row of the table: args is what the command line gets and road is the same request in engine
// terms, so the two have to be changed together. The test adds the output options and the photo
// itself, so args holds neither.
struct RoadCase {
    // Not only a label: the test compares it with "PaletteFile" to add the palette file, so
    // renaming that row would silently turn it into a run with the default palette.
    const char* name;
    const char* photo;
    std::vector<std::string> args;
    Road road;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages; without it the struct would be shown as raw bytes.
void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.name;
}

// The leading :: is needed because a bare testing in this namespace means the project's own
// helpers. The plain TEST cases further down may share the suite name, since the instantiated
// suite is registered with the prefix Cli/.
class RoadThroughCli : public ::testing::TestWithParam<RoadCase> {};

// Runs the converter first, then the same request through RunEngine, and compares program bytes,
// three pictures and the printed figures. The expected values are computed, not stored, so a
// change in the engine moves both sides together; what this catches is the command line passing on
// different settings or reporting other numbers.
TEST_P(RoadThroughCli, WritesWhatTheEngineGives) {
    const RoadCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> args = c.args;
    Road road = c.road;
    // The palette file lies in the scratch folder, whose path is known only while the test runs,
    // so the table row cannot spell out the option and both args and road are completed here.
    if (std::string(c.name) == "PaletteFile") {
        // PEPTO with junk in the fourth bytes, which a palette file reader ignores.
        auto bytes = EncodePalette(PeptoPreset());
        // Touches indexes 3, 7, 11 and so on, the last byte of each four-byte entry. Were those
        // bytes read as part of a colour, the result would differ from the preset put into
        // road.palette.
        for (std::size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0xA5;
        testing::WriteBytes(dir / "pepto.bin", {bytes.begin(), bytes.end()});
        args.insert(args.end(), {"--palette", dir / "pepto.bin"});
        road.palette = PeptoPreset();
    }
    args.insert(args.end(), {"--prg", dir / "out.prg", "--bmp", dir / "out.bmp", "--work-bmp",
                             dir / "work.bmp", "--input-bmp", dir / "input.bmp", Photo(c.photo)});

    const RunResult run = RunInProcess(args);
    ASSERT_EQ(run.code, kExitOk) << run.err;
    // An empty error stream is required of each table row, so a row whose options make the
    // converter print a note does not belong in this table. That is why the Stevenson-Arce rows
    // leave --brightness out.
    EXPECT_EQ(run.err, "");

    const EngineResult expected = RunEngine(Photo(c.photo), road);
    const auto prg = ReadBytes(dir / "out.prg");
    ASSERT_EQ(prg.size(), kPrgFileSize);
    // The first two bytes of a PRG file are the load address, low byte first: 0x00, 0x3C is $3C00.
    // File offset n is therefore loaded at $3C00 + n - 2, which puts the charset at offset 1026 on
    // $4000 and the screen at offset 3074 on $4800.
    EXPECT_EQ(prg[0], 0x00);
    EXPECT_EQ(prg[1], 0x3C);
    EXPECT_TRUE(prg == expected.prg);
    // Checked against the numbers of the table row and not against RunEngine, so an exchange of
    // two registers made alike on both sides would still show. The order in the file is
    // background, multicolor 1, multicolor 2.
    if (road.registers) {
        EXPECT_EQ(prg[1002], road.registers->background);
        EXPECT_EQ(prg[1003], road.registers->multicolor1);
        EXPECT_EQ(prg[1004], road.registers->multicolor2);
    }
    // Whatever the picture, the written set fits the chosen maximum.
    for (std::size_t i = 3074; i < kPrgFileSize; ++i)
        ASSERT_LT(prg[i], road.maxChars) << "screen byte " << i - 3074;
    // Characters take 8 bytes each from offset 1026, so with a maximum of 64 the bytes from 1026 +
    // 512 = 1538 up to 3073 must be zero. With 256 the start is 3074 and the loop has nothing to
    // check.
    for (std::size_t i = 1026 + 8 * static_cast<std::size_t>(road.maxChars); i < 3074; ++i)
        ASSERT_EQ(prg[i], 0) << "charset byte " << i - 1026;

    const std::pair<const char*, const Picture*> pictures[] = {{"out.bmp", &expected.output},
                                                               {"work.bmp", &expected.work},
                                                               {"input.bmp", &expected.input}};
    for (const auto& [file, picture] : pictures) {
        const auto bmp = ReadBytes(dir / file);
        EXPECT_EQ(bmp.size(), kBmpFileSize) << file;
        EXPECT_TRUE(bmp == EncodeBmp(*picture)) << file;
    }

    // The report: what the windows show after Load, Process, Convert and Reduce.
    const std::vector<int> counts = ReportedCounts(run.out);
    // Has to stop the test here: the loop below reads 16 entries, and a report with fewer would be
    // read past its end.
    ASSERT_EQ(counts.size(), 16u) << run.out;
    int sum = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(counts[i], expected.counts[i]) << "colour " << i;
        sum += counts[i];
    }
    // One count for each pixel of the 320 x 200 picture, so a pixel left out or counted twice
    // shows even if the engine agrees with the report.
    EXPECT_EQ(sum, 64000);
    EXPECT_NE(run.out.find("Processed chars: 1000 / Hires: "), std::string::npos) << run.out;
    // The line break closes the number, so an expected 12 is not found inside a printed 128.
    EXPECT_NE(run.out.find("Charset size: " + std::to_string(expected.charsBeforeReduce) + "\n"),
              std::string::npos)
        << run.out;
    if (expected.charsBeforeReduce > road.maxChars) {
        EXPECT_NE(run.out.find("After Reduce: Charset size: "), std::string::npos) << run.out;
    }
    // Worked out again from the counts, because EngineResult does not carry the registers
    // RunEngine used. The rule has to be the same as there: given codes first, the proposal
    // otherwise.
    const RegisterChoice regs =
        road.registers ? *road.registers : ChooseRegisterColors(expected.counts);
    EXPECT_NE(run.out.find("$D021 Background color: " + ColorLabel(regs.background) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("$D023 Multicolor2: " + ColorLabel(regs.multicolor2) + "\n"),
              std::string::npos)
        << run.out;
    // The difference figures after the charset lines: the output and the work picture
    // against the input picture.
    const std::string output =
        "\nDifference: " + DifferenceText(*PictureDifference(expected.input, expected.output));
    const std::string work = "\nDifference of the work picture: " +
                             DifferenceText(*PictureDifference(expected.input, expected.work));
    // Then the structure figures.
    const std::string structure =
        "\nStructure: " + StructureText(*PictureStructure(expected.input, expected.output)) +
        "\nStructure of the work picture: " +
        StructureText(*PictureStructure(expected.input, expected.work)) + "\n";
    // The pieces start with a line break and the last one also ends with one, so finding them
    // joined requires the four lines to follow each other directly in this order, with nothing
    // printed between them.
    EXPECT_NE(run.out.find(output + work + structure), std::string::npos) << run.out;
    // rfind takes the last charset line, which is the one after the reduction if there was one, so
    // the difference figures have to come after both.
    EXPECT_GT(run.out.find(output), run.out.rfind("Charset size: ")) << run.out;
}

// Takes a plain function pointer, so the lambdas in the table must not capture anything. A row
// then names just the settings that differ from the defaults.
Road With(void (*change)(Road&)) {
    Road road;
    change(road);
    return road;
}

const RoadCase kRoadCases[] = {
    {"Fit", "coffee.png", {}, Road{}},
    // 640 x 427 is narrower than 1.6 : 1, so bands stay left and right.
    {"KeepAspect", "rocket.jpg", {"--keep-aspect"}, With([](Road& r) { r.keepAspect = true; })},
    {"OriginalWithOffset",
     "coffee.png",
     {"--size", "original", "--offset", "100,50"},
     With([](Road& r) {
         r.sizeIndex = kSizeOriginal;
         r.offsetX = 100;
         r.offsetY = 50;
     })},
    // 600 x 400: offset X runs 0-280 and offset Y 0-200.
    {"OriginalOffsetBroughtWithinPicture",
     "coffee.png",
     {"--size", "original", "--offset=5000,-7"},
     With([](Road& r) {
         r.sizeIndex = kSizeOriginal;
         // The picture has 600 - 320 = 280 columns and 400 - 200 = 200 rows to spare, so 5000
         // comes down to 280 and -7 comes up to 0.
         r.offsetX = 280;
         r.offsetY = 0;
     })},
    {"StevensonArce",
     "chelsea.png",
     {"--dither", "stevenson-arce", "--max-chars", "128"},
     With([](Road& r) {
         r.dithering = kDitherStevensonArce;
         // The row gives no --brightness: choosing this dithering alone brings the reduced
         // brightness with it, and the engine has to be told so explicitly.
         r.brightness = kBrightnessReduced;
         r.maxChars = 128;
     })},
    {"MultiOnlyReducedBrightness",
     "astronaut.png",
     {"--resolution", "multi-only", "--brightness", "reduced"},
     With([](Road& r) {
         r.resolution = kResolutionMultiOnly;
         r.brightness = kBrightnessReduced;
     })},
    {"RegistersGiven",
     "coffee.png",
     {"--registers", "0,11,12", "--max-chars", "250"},
     With([](Road& r) {
         r.registers = RegisterChoice{0, 11, 12};
         // The maximum goes down to a multiple of 8: 250 becomes 31 * 8 = 248.
         r.maxChars = 248;
     })},
    // Below the track bar's 128: the studio's limits, 8-256.
    {"SixtyFourChars", "coffee.png", {"--max-chars", "64"}, With([](Road& r) { r.maxChars = 64; })},
    {"EightCharsCluster",
     "clock_motion.png",
     {"--max-chars", "15", "--reduce-method", "cluster"},
     With([](Road& r) {
         // 15 shows the direction of the rounding: the nearest multiple of 8 would be 16, but the
         // converter takes 8, which is also the smallest maximum allowed.
         r.maxChars = 8;
         r.reduceMethod = ReduceMethod::Cluster;
     })},
    {"PresetInCapitals", "coffee.png", {"--palette", "PEPTO"}, With([](Road& r) {
         r.palette = PeptoPreset();
     })},
    {"PaletteFile", "chelsea.png", {}, Road{}},
    {"ReduceMethodCluster",
     "chelsea.png",
     {"--dither", "stevenson-arce", "--max-chars", "128", "--reduce-method", "cluster"},
     With([](Road& r) {
         r.dithering = kDitherStevensonArce;
         r.brightness = kBrightnessReduced;
         r.maxChars = 128;
         r.reduceMethod = ReduceMethod::Cluster;
     })},
    {"ClusterByColourAlone",
     "astronaut.png",
     {"--max-chars", "128", "--reduce-method", "cluster", "--structure-weight", "0"},
     With([](Road& r) {
         r.maxChars = 128;
         r.reduceMethod = ReduceMethod::Cluster;
         r.structureWeight = 0.0;
     })},
    {"PresetCcs", "coffee.png", {"--palette", "ccs"}, With([](Road& r) {
         r.palette = CcsPreset();
     })},
    // A JPEG named with the BMP filter entry: the BMP decoder fails, detection finds JPEG.
    {"JpegWithBmpHint", "rocket.jpg", {"--format", "bmp"}, With([](Road& r) {
         r.formatHint = kFormatBmp;
     })},
};

INSTANTIATE_TEST_SUITE_P(Cli, RoadThroughCli, ::testing::ValuesIn(kRoadCases),
                         testing::CaseName<RoadCase>);

// Quiet silences both streams but not the work: the program file still has its full size.
TEST(RoadThroughCli, QuietPrintsNothing) {
    ScratchDir dir;
    const RunResult run = RunInProcess({"-q", "--prg", dir / "a.prg", Photo("chelsea.png")});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir / "a.prg").size(), kPrgFileSize);
}

// A 320 x 200 picture comes through Load unchanged: at its own size from (0, 0), and fitted
// with or without its aspect ratio (1.6 exactly, so drawn at (0, 0) as 320 x 200).
TEST(RoadThroughCli, PanesizedPictureIsTheInputPicture) {
    // The same pixels serve as source and as expected result, so no engine run is needed here.
    // They are wrapped in a 24-bit BMP, which stores them without loss.
    const auto fixture = mosaikon::testing::ReadPpm(Photo("coffee-320x200.ppm"));
    ASSERT_TRUE(fixture.has_value());
    ScratchDir dir;
    testing::WriteBytes(dir / "coffee.bmp", testing::EncodeBmp24(*fixture));

    const std::vector<std::vector<std::string>> modes = {
        {"--size", "original", "--offset", "0,0"}, {"--size", "fit"}, {"--keep-aspect"}};
    // The input picture is the one to look at, since it is taken before the colours are reduced.
    // The third mode gives no size and so runs with the default, fit.
    for (const auto& mode : modes) {
        std::vector<std::string> args = mode;
        args.insert(args.end(), {"-q", "--input-bmp", dir / "in.bmp", dir / "coffee.bmp"});
        const RunResult run = RunInProcess(args);
        ASSERT_EQ(run.code, kExitOk) << run.err;
        const auto pixels = testing::ReadBmp32Pixels(ReadBytes(dir / "in.bmp"), 320, 200);
        ASSERT_EQ(pixels.size(), fixture->pixels.size()) << mode[1];
        EXPECT_TRUE(pixels == fixture->pixels) << mode[1];
    }
}

// An explicit normal brightness does not survive this dithering: the run succeeds, uses the
// reduced one and says so on the error stream. The last comparison proves the replacement by
// giving the engine the reduced brightness directly.
TEST(RoadThroughCli, BrightnessNormalWithDitheringIsNoted) {
    ScratchDir dir;
    const std::vector<std::string> args = {
        "--dither", "stevenson-arce", "--brightness",      "normal",
        "--prg",    dir / "a.prg",    Photo("chelsea.png")};
    const RunResult run = RunInProcess(args);
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_NE(run.err.find("reduced brightness"), std::string::npos) << run.err;
    std::vector<std::string> quiet = args;
    quiet.insert(quiet.begin(), "-q");
    // This run writes a.prg a second time, so the bytes compared below are those of the quiet run:
    // silencing the note leaves the replacement in force.
    EXPECT_EQ(RunInProcess(quiet).err, "");
    Road road;
    road.dithering = kDitherStevensonArce;
    road.brightness = kBrightnessReduced;
    EXPECT_TRUE(ReadBytes(dir / "a.prg") == RunEngine(Photo("chelsea.png"), road).prg);
}

// With --no-reduce a charset over the maximum is never written as a PRG file; the pictures
// asked for are still written, showing the unreduced set.
TEST(RoadThroughCli, NoReduceRefusesPrgThatDoesNotFit) {
    ScratchDir dir;
    Road road;
    road.maxChars = 128;
    road.reduce = false;
    const EngineResult expected = RunEngine(Photo("coffee.png"), road);
    // The precondition of the whole test. Were the photo to fit into 128 characters, there would
    // be nothing to refuse and the checks below would fail for a misleading reason.
    ASSERT_GT(expected.charsBeforeReduce, 128) << "the photograph must need more than 128 chars";

    const RunResult run = RunInProcess({"--no-reduce", "--max-chars", "128", "--prg", dir / "a.prg",
                                        "--bmp", dir / "a.bmp", Photo("coffee.png")});
    EXPECT_EQ(run.code, kExitFileError);
    EXPECT_NE(run.err.find("Can't save picture!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--no-reduce"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.prg"));
    // The expected picture comes from a road with reduce off, so this also shows that the refusal
    // did not lead to a reduction behind the user's back.
    EXPECT_TRUE(ReadBytes(dir / "a.bmp") == EncodeBmp(expected.output));
    EXPECT_NE(run.out.find("Charset size: " + std::to_string(expected.charsBeforeReduce)),
              std::string::npos);
    EXPECT_EQ(run.out.find("After Reduce"), std::string::npos);
}

// A flat picture needs a single character, so --no-reduce has nothing to refuse.
TEST(RoadThroughCli, NoReduceWritesPrgThatFits) {
    ScratchDir dir;
    // Without dithering one source colour becomes one palette colour, so the 1000 cells are alike
    // and share a single character, far below the 128 allowed.
    testing::WriteBytes(dir / "flat.bmp", testing::EncodeBmp24(Picture(320, 200, 0x336699)));
    const RunResult run = RunInProcess(
        {"--no-reduce", "--max-chars", "128", "--prg", dir / "a.prg", dir / "flat.bmp"});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.out.find("Charset size: 1\n"), std::string::npos) << run.out;
    Road road;
    road.maxChars = 128;
    road.reduce = false;
    EXPECT_TRUE(ReadBytes(dir / "a.prg") == RunEngine(dir / "flat.bmp", road).prg);
}

// --registers best: the codes the search gives, written into the PRG and printed as the
// proposal is, and a logo no further from the picture than the proposal's; with Bayer 4 x 4
// and the perceptual match the work picture is that of the engine.
TEST(RoadThroughCli, BestRegistersAreTheSearchsAndWritten) {
    ScratchDir dir;
    const std::string photo = Photo("chelsea.png");
    const RunResult run =
        RunInProcess({"--dither", "bayer4", "--dither-strength", "60", "--brightness", "perceptual",
                      "--registers", "best", "--max-chars", "128", "--reduce-method", "merge",
                      "--prg", dir / "a.prg", "--work-bmp", dir / "w.bmp", photo});
    ASSERT_EQ(run.code, kExitOk) << run.err;

    KitImage source;
    ASSERT_TRUE(source.Load(photo, kFormatNone));
    Picture input, work;
    DrawPicture(source, input, kSizeFit, false, 0, 0);
    // ReduceColorsWith does two jobs here: it returns the counts the proposal is made from and
    // fills work, which the search below and the last comparison read. It therefore has to run
    // before both.
    const RegisterChoice proposal = ChooseRegisterColors(ReduceColorsWith(
        input, work, VicePreset(), {DitherMethod::Bayer4, 60, kBrightnessPerceptual}));
    // These have to repeat the options of the run above: 128 characters, merge, and the default
    // resolution, since none was given. With other settings the search judges other logos and may
    // settle on different codes.
    const RegisterSearchSettings settings{kResolutionMultiHires, 128, ReduceMethod::Merge};
    const auto best = SearchRegisters(input, work, VicePreset(), proposal, settings,
                                      LogoObjective(input, kDefaultStructureWeight));
    ASSERT_TRUE(best.has_value());
    const auto prg = ReadBytes(dir / "a.prg");
    ASSERT_EQ(prg.size(), kPrgFileSize);
    EXPECT_EQ(prg[1002], best->registers.background);
    EXPECT_EQ(prg[1003], best->registers.multicolor1);
    EXPECT_EQ(prg[1004], best->registers.multicolor2);
    EXPECT_NE(run.out.find("$D021 Background color: " + ColorLabel(best->registers.background)),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Best colours: " + DifferenceText(best->judged.difference) +
                           " against the proposal's " +
                           DifferenceText(best->proposalJudged.difference)),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Difference: " + DifferenceText(best->judged.difference) + "\n"),
              std::string::npos);
    // The proposal is the yardstick: the search may end level with it, but not further from the
    // picture.
    EXPECT_LE(best->judged.difference, best->proposalJudged.difference);
    EXPECT_TRUE(ReadBytes(dir / "w.bmp") == EncodeBmp(work));
}

// --quality best with --palette auto on MOSAIKON's own output picture: the preset is found,
// the logo is exact and its picture is the one converted, byte for byte as PNG.
TEST(RoadThroughCli, QualityBestGivesOwnLogosBackExactly) {
    struct Case {
        const char* palette;
        const char* resolution;
    };
    // The first run turns a photo into a logo of at most 128 characters and saves its picture; the
    // second converts that picture under the same limit and resolution. An exact answer must
    // exist, so anything but a difference of 0.00 is a failure of the search, not of the material.
    for (const Case& c : {Case{"pepto", "multi-hires"}, Case{"ccs", "multi-only"}}) {
        SCOPED_TRACE(c.palette);
        // A new folder for each pass, so that the files of the first case cannot stand in for
        // files the second did not write.
        ScratchDir dir;
        const RunResult first = RunInProcess({"--palette", c.palette, "--resolution", c.resolution,
                                              "--max-chars", "128", "--reduce-method", "cluster",
                                              "--png", dir / "a.png", Photo("coffee.png")});
        ASSERT_EQ(first.code, kExitOk) << first.err;
        const RunResult again = RunInProcess(
            {"--quality", "best", "--palette", "auto", "--resolution", c.resolution, "--max-chars",
             "128", "--png", dir / "b.png", "--prg", dir / "b.prg", dir / "a.png"});
        ASSERT_EQ(again.code, kExitOk) << again.err;
        EXPECT_NE(again.out.find(std::string("Palette: ") + c.palette +
                                 " (the picture is made of its colours)"),
                  std::string::npos)
            << again.out;
        EXPECT_NE(again.out.find("Quality best: exact"), std::string::npos) << again.out;
        EXPECT_NE(again.out.find("Difference: 0.00\n"), std::string::npos) << again.out;
        EXPECT_EQ(ReadBytes(dir / "a.png"), ReadBytes(dir / "b.png"));
        EXPECT_EQ(ReadBytes(dir / "b.prg").size(), kPrgFileSize);
    }
    // A photograph is not made of one preset's colours: VICE, and a lossy logo that fits.
    ScratchDir dir;
    // The opposite case: here auto has to fall back to vice and say why, and the word exact must
    // not appear, while the program file is still written in full.
    const RunResult photo =
        RunInProcess({"--quality", "best", "--palette", "auto", "--max-chars", "128", "--prg",
                      dir / "p.prg", Photo("clock_motion.png")});
    ASSERT_EQ(photo.code, kExitOk) << photo.err;
    EXPECT_NE(photo.out.find("Palette: vice (the picture is not made of one preset's colours)"),
              std::string::npos)
        << photo.out;
    EXPECT_EQ(photo.out.find("Quality best: exact"), std::string::npos) << photo.out;
    EXPECT_EQ(ReadBytes(dir / "p.prg").size(), kPrgFileSize);
}

// The search reduces its candidates with the structure weight the converter then reduces
// with, so the figure it reports is the one of the logo written, at any weight.
TEST(RoadThroughCli, BestRegistersFigureIsTheLogosAtAnyStructureWeight) {
    const std::string photo = Photo("rocket.jpg");
    // Two weights far apart, because a search that reduced with a fixed weight of its own could
    // agree with the converter at one value by chance.
    for (const char* weight : {"0", "20"}) {
        const RunResult run =
            RunInProcess({"--dither", "stevenson-arce", "--registers", "best", "--max-chars", "128",
                          "--reduce-method", "cluster", "--structure-weight", weight, photo});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        // Gives the text between the label and the next blank or line break. For "Best colours:
        // 12.34 against" the label is 14 characters long and the blank stands at 19, so 5
        // characters, "12.34", come back. A missing label gives an empty string.
        const auto figureAfter = [&run](const std::string& label) {
            const std::size_t at = run.out.find(label);
            return at == std::string::npos
                       ? std::string()
                       : run.out.substr(at + label.size(),
                                        run.out.find_first_of(" \n", at + label.size()) -
                                            (at + label.size()));
        };
        const std::string searched = figureAfter("Best colours: ");
        ASSERT_FALSE(searched.empty()) << run.out;
        // Compared as printed text, so the two figures agree to the digits shown. The line break
        // in the label ties it to the start of a line.
        EXPECT_EQ(figureAfter("\nDifference: "), searched) << "weight " << weight << "\n"
                                                           << run.out;
    }
}

// The exports hold what the engine gives for the same road: the charset reduced to the
// limit, the output picture enlarged.
TEST(RoadThroughCli, ExportsWriteTheReducedLogo) {
    ScratchDir dir;
    Road road;
    road.maxChars = 136;
    road.resolution = kResolutionMultiOnly;
    const EngineResult expected = RunEngine(Photo("coffee.png"), road);
    const RunResult run =
        RunInProcess({"-q", "--max-chars", "136", "--resolution", "multi-only", "--runnable-prg",
                      dir / "run.prg", "--raw", dir / "logo", "--asm", dir / "logo.s", "--png",
                      dir / "big.png", "--scale", "3", Photo("coffee.png")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");

    // The image behind the data file the engine wrote, taken back from its bytes; every
    // character of a reduced set is in use, so the highest screen code tells the count.
    auto image = std::make_unique<C64CharImage>();
    const auto& prg = expected.prg;
    ASSERT_EQ(prg.size(), kPrgFileSize);
    image->SetRegisters(prg[kPrgRegisterOffset], prg[kPrgRegisterOffset + 1],
                        prg[kPrgRegisterOffset + 2]);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i) {
        image->ColorRam[i] = prg[kPrgColorRamOffset + i];
        image->ScreenCodes[i] = prg[kPrgScreenOffset + i];
        // Codes count from 0, so the highest code plus one is the number of characters: a highest
        // code of 135 gives 136, the limit of this run.
        image->CharCount = std::max(image->CharCount, image->ScreenCodes[i] + 1);
    }
    // Copies the full 256 characters of 8 bytes, including those behind the last one in use;
    // CharCount says how many of them belong to the logo.
    for (std::size_t k = 0; k < 256; ++k)
        std::copy_n(&prg[kPrgCharsetOffset + 8 * k], 8, image->Charset[k].begin());
    ASSERT_LE(image->GetCharCount(), 136);
    // Guards the comparisons below against passing on an image that was taken back wrongly and
    // holds hardly any characters.
    ASSERT_GT(image->GetCharCount(), 100);

    EXPECT_TRUE(ReadBytes(dir / "run.prg") == RunnableProgramBytes(*image));
    const RawExport raw = RawExportBytes(*image);
    // One --raw name makes three files, with -charset.bin, -screen.bin and -colour.bin put behind
    // it.
    EXPECT_TRUE(ReadBytes(dir / "logo-charset.bin") == raw.charset);
    EXPECT_TRUE(ReadBytes(dir / "logo-screen.bin") == raw.screen);
    EXPECT_TRUE(ReadBytes(dir / "logo-colour.bin") == raw.colorRam);
    const auto source = ReadBytes(dir / "logo.s");
    EXPECT_EQ(std::string(source.begin(), source.end()), AssemblerSource(*image));
    EXPECT_TRUE(ReadBytes(dir / "big.png") == EncodePng(expected.output, 3));
}

// The files that carry the charset are refused while it does not fit, like the PRG file.
TEST(RoadThroughCli, NoReduceRefusesEveryCharsetExportThatDoesNotFit) {
    ScratchDir dir;
    const RunResult run = RunInProcess(
        {"-q", "--no-reduce", "--max-chars", "128", "--runnable-prg", dir / "r.prg", "--raw",
         dir / "logo", "--asm", dir / "logo.s", "--png", dir / "o.png", Photo("coffee.png")});
    EXPECT_EQ(run.code, kExitFileError);
    // The raw export is refused under the name given on the command line, not once for each of its
    // three files, so the plain prefix is looked for.
    for (const std::string& name : {dir / "r.prg", dir / "logo", dir / "logo.s"})
        EXPECT_NE(run.err.find(name + ": Can't save picture! The charset holds"), std::string::npos)
            << name << "\n"
            << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "o.png"));
    // A default-made directory_iterator is the end position, so the distance is the number of
    // entries in the folder. One means o.png alone: no refused file and no half-written leftover
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A case holds a function and not a finished list, because its paths need the scratch folder and
// some cases first have to create a file there.
struct LoadFailure {
    const char* name;
    const char* message;
    // Makes the failing argument list inside the scratch folder.
    std::vector<std::string> (*args)(const ScratchDir&);
};

void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.name;
}

class LoadFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFailures, ExitOneWithTheWindowsMessageAndWriteNothing) {
    const LoadFailure& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> args = c.args(dir);
    // The output options go in front, which leaves the case's own arguments, with the picture as
    // the last of them, as they were built. Both outputs are asked for so that their absence
    // afterwards means something.
    args.insert(args.begin(), {"--prg", dir / "out.prg", "--bmp", dir / "out.bmp"});
    const RunResult run = RunInProcess(args);
    EXPECT_EQ(run.code, kExitFileError);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.prg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp"));
}

const LoadFailure kLoadFailures[] = {
    {"MissingPicture", "Can't load selected picture! The file does not exist.\n",
     [](const ScratchDir& d) -> std::vector<std::string> { return {d / "none.png"}; }},
    {"PictureIsAFolder", "Can't load selected picture! The name is a folder, not a file.\n",
     [](const ScratchDir& d) -> std::vector<std::string> { return {d.path().string()}; }},
    {"EmptyPictureName", "Can't load selected picture! No file name was given.\n",
     [](const ScratchDir&) -> std::vector<std::string> { return {""}; }},
    {"TextIsNoPicture",
     "Can't load selected picture! The file is not a picture the program reads.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         // The file name and the --format option both claim a JPEG, yet the content decides and
         // the load is refused.
         testing::WriteBytes(d / "notes.jpg", {'h', 'e', 'l', 'l', 'o', '\n'});
         return {"--format", "jpeg", d / "notes.jpg"};
     }},
    {"TruncatedPng", "Can't load selected picture! The file ends before its picture data does.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         auto bytes = ReadBytes(Photo("coffee.png"));
         // 200 bytes keep the 8-byte signature and the header chunk of a PNG, so the file is still
         // recognised as one and fails only because its data stops early.
         bytes.resize(200);
         testing::WriteBytes(d / "cut.png", bytes);
         return {d / "cut.png"};
     }},
    {"MissingPalette", "Can't load selected palette! The file does not exist.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         return {"--palette", d / "none.bin", Photo("chelsea.png")};
     }},
    {"ShortPalette",
     "Can't load selected palette! A palette file holds exactly 64 bytes and this one has 63.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         // One byte short of the 64 required, the nearest wrong size from below. The picture
         // itself is good, so the message can only come from the palette.
         testing::WriteBytes(d / "short.bin", std::vector<std::uint8_t>(63, 0x40));
         return {"--palette", d / "short.bin", Photo("chelsea.png")};
     }},
    {"PaletteIsAPipe",
     "Can't load selected palette! The name is a device, pipe or socket, not a file.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         // Opening a pipe for reading normally waits until somebody opens it for writing, and
         // nobody does here. A loader that opened the name before looking at its kind would hang
         // this test instead of failing it.
         EXPECT_EQ(::mkfifo((d / "pipe.bin").c_str(), 0600), 0);
         return {"--palette", d / "pipe.bin", Photo("chelsea.png")};
     }},
    {"PaletteIsAFolder", "Can't load selected palette! The name is a folder, not a file.\n",
     [](const ScratchDir& d) -> std::vector<std::string> {
         return {"--palette", d.path().string(), Photo("chelsea.png")};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cli, LoadFailures, ::testing::ValuesIn(kLoadFailures),
                         testing::CaseName<LoadFailure>);

// A save that fails is reported; the other files are still written and nothing that was
// there before is replaced by a broken file.
TEST(SaveFailures, ReportedPerFileOthersStillWritten) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder.bmp");
    // Three of the four outputs cannot be saved, each for a different reason, and the good one
    // stands between bad ones on the command line. A run that gave up at its first failure would
    // miss a message or the file.
    const RunResult run =
        RunInProcess({"-q", "--prg", dir / "no/such/folder/a.prg", "--bmp", dir / "folder.bmp",
                      "--work-bmp", dir / "work.bmp", "--input-bmp", "", Photo("chelsea.png")});
    EXPECT_EQ(run.code, kExitFileError);
    EXPECT_NE(run.err.find(dir / "no/such/folder/a.prg" +
                           ": Can't save picture! The folder does not exist.\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(dir / "folder.bmp" +
                           ": Can't save picture! The name is a folder, not a file.\n"),
              std::string::npos)
        << run.err;
    // The message starts with the name as given, here nothing, so its line begins with the colon.
    // The line break in front makes sure that no other file's message is matched.
    EXPECT_NE(run.err.find("\n: Can't save picture! No file name was given.\n"), std::string::npos)
        << run.err;
    // The existing folder has to survive the failed save under its name.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.bmp"));
    EXPECT_EQ(ReadBytes(dir / "work.bmp").size(), kBmpFileSize);
}

} // namespace
} // namespace mosaikon::cli
