// The road run for a set of choices gives the converter's logo, redoes only what a change
// reaches (and the result equals a run from scratch), and a stopped run leaves nothing half
// done behind.
#include "road/Road.h"
#include "tests/charimage/TestSupport.h"

#include "cli/Converter.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Checks the road from two sides. One group runs the converter and the road on the same photo and
// choices and compares the program file byte for byte. The other keeps a single Road across runs,
// changes the choices or stops it midway, and compares its result with that of a Road that has
// never run. DefaultChoices is the common starting point, and ConverterOptions turns a RoadChoices
// into the converter's form, so each choice is written once and reaches both sides. The photos
// come from MOSAIKON_PHOTOS_DIR. A photo that does not load is reported but does not end the test
// at that point.
std::shared_ptr<const KitImage> LoadPhoto(const std::string& file) {
    auto image = std::make_shared<KitImage>();
    EXPECT_TRUE(image->Load(std::string(MOSAIKON_PHOTOS_DIR) + "/" + file, 0)) << file;
    return image;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector and no
// error, so a missing program file shows up as a failed comparison in the caller.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets only the palette and leaves every other choice at its own default. The tests change the
// returned copy step by step.
RoadChoices DefaultChoices() {
    RoadChoices choices;
    choices.palette = VicePreset();
    return choices;
}

// The converter's options for the same choices.
cli::CliOptions ConverterOptions(const std::string& photo, const RoadChoices& c) {
    // The palette is the one choice used here that is not handed over. A case that changed
    // c.palette would therefore convert with different colours on the two sides, so the converter
    // cases leave it alone.
    cli::CliOptions o;
    o.picture = std::string(MOSAIKON_PHOTOS_DIR) + "/" + photo;
    o.pictures = {o.picture};
    o.sizeIndex = c.sizeIndex;
    o.keepAspect = c.keepAspect;
    o.offsetX = c.offsetX;
    o.offsetY = c.offsetY;
    o.ditherMethod = c.process.dither;
    o.ditherStrength = c.process.strength;
    o.brightnessIndex = c.process.brightnessIndex;
    // The shared colours travel in one of three ways: given colours go into registers, a search
    // for the best ones is the bestRegisters flag below, and in the remaining mode neither is set.
    if (c.registerMode == RegisterMode::Chosen)
        o.registers = c.chosen;
    o.bestRegisters = c.registerMode == RegisterMode::Best;
    o.resolutionIndex = c.resolutionIndex;
    o.maxChars = c.maxChars;
    // The two sides say this the opposite way round: reduce true becomes noReduce false.
    o.noReduce = !c.reduce;
    o.reduceMethod = c.reduceMethod;
    o.structureWeight = c.structureWeight;
    o.bestQuality = c.bestQuality;
    o.layout = c.layout;
    o.quiet = true;
    return o;
}

// One photo with one edit of the default choices. The edit is a plain function pointer, so the
// lambdas in the list may not capture anything. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores.
struct Case {
    const char* name;
    const char* photo;
    void (*change)(RoadChoices&);
};

class RoadAgainstConverter : public ::testing::TestWithParam<Case> {};

// Runs the converter first, with its messages kept in string streams so that a failure can show
// them, then the road with the same choices. Comparing whole files covers everything the program
// file stores at once: characters, screen codes and colours need no checks of their own.
TEST_P(RoadAgainstConverter, GivesTheConvertersProgramFile) {
    const Case& param = GetParam();
    RoadChoices choices = DefaultChoices();
    param.change(choices);

    const testing::TempFolder folder;
    const fs::path& dir = folder.path();
    cli::CliOptions options = ConverterOptions(param.photo, choices);
    options.prgFile = (dir / "logo.prg").string();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::RunConverter(options, out, err), cli::kExitOk) << err.str();

    Road road;
    ASSERT_TRUE(road.Run({LoadPhoto(param.photo), nullptr}, choices));
    // A copy, so that BuildPrgImage works on the test's own image and not on the road's result. It
    // stays alive until the comparison is over, while bytes may still refer to it.
    C64CharImage image = road.Result().image;
    // Checked before the file is built: a logo with too many characters should fail here with a
    // clear cause and not as a difference in bytes.
    ASSERT_TRUE(image.Fits());
    const auto& bytes = image.BuildPrgImage();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ReadFile(dir / "logo.prg"));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RoadAgainstConverter,
    ::testing::Values(Case{"defaults", "coffee.png", [](RoadChoices&) {}},
                      Case{"stevenson_arce_cluster", "chelsea.png",
                           [](RoadChoices& c) {
                               c.process = {DitherMethod::StevensonArce, 100, kBrightnessReduced};
                               c.maxChars = 128;
                               c.reduceMethod = ReduceMethod::Cluster;
                           }},
                      Case{"original_offset_chosen_multi_only", "hubble_deep_field.jpg",
                           [](RoadChoices& c) {
                               // ConverterOptions passes the offsets on as they stand, so the
                               // oversized one below reaches both sides and both have to bring it
                               // to the same place.
                               c.sizeIndex = kSizeOriginal;
                               c.offsetX = 150;
                               c.offsetY = 99999; // brought within the picture
                               c.registerMode = RegisterMode::Chosen;
                               c.chosen = {0, 11, 12};
                               c.resolutionIndex = kResolutionMultiOnly;
                               c.maxChars = 200;
                           }},
                      Case{"area_pad_fill_first_code", "chelsea.png",
                           [](RoadChoices& c) {
                               // An area is given as column, row, width and height in cells: this
                               // one covers columns 2 to 37 and rows 4 to 15. Reserved code 100
                               // lies above the first code, 64, so the codes handed out have to
                               // step around it.
                               c.keepAspect = true;
                               c.layout.area = {2, 4, 36, 12};
                               c.layout.pad = 6;
                               c.layout.fillColour = 1;
                               c.layout.firstChar = 64;
                               c.layout.reserved.set(100);
                               c.maxChars = 128;
                           }},
                      Case{"area_font_cluster_best_floyd", "coffee.png",
                           [](RoadChoices& c) {
                               c.layout.area = {0, 17, 40, 8};
                               // Forty font characters, each filled with one byte value: code 1
                               // gives 6 and code 39 gives 196, so the values fit a byte and no
                               // two are alike. Code 32 alone is blank.
                               for (int code = 0; code < 40; ++code) {
                                   CharBytes ch{};
                                   ch.fill(
                                       static_cast<std::uint8_t>(code == 32 ? 0 : code * 5 + 1));
                                   c.layout.font.push_back(ch);
                               }
                               c.layout.fillChar = 1;
                               c.process = {DitherMethod::FloydSteinberg, 80, kBrightnessNormal};
                               c.registerMode = RegisterMode::Best;
                               c.reduceMethod = ReduceMethod::Cluster;
                               c.maxChars = 96;
                           }},
                      Case{"original_in_area", "hubble_deep_field.jpg",
                           [](RoadChoices& c) {
                               c.sizeIndex = kSizeOriginal;
                               c.offsetX = 40;
                               c.offsetY = 30;
                               c.layout.area = {10, 5, 12, 10};
                           }},
                      Case{"quality_best_multi_only", "camera.png",
                           [](RoadChoices& c) {
                               c.bestQuality = true;
                               c.resolutionIndex = kResolutionMultiOnly;
                               c.maxChars = 128;
                           }},
                      Case{"keep_aspect_bayer_perceptual_best", "rocket.jpg",
                           [](RoadChoices& c) {
                               c.keepAspect = true;
                               c.process = {DitherMethod::Bayer4, 60, kBrightnessPerceptual};
                               c.registerMode = RegisterMode::Best;
                               c.maxChars = 160;
                           }}),
    [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

using Steps = std::array<bool, kRoadSteps>;

// One row of the table below. The flags stand in the order of RoadStep. A row with too few values
// would still compile and count the rest as false, so write all of them.
struct Change {
    const char* name;
    void (*apply)(RoadChoices&);
    Steps redone; // Load, Process, Registers, Convert, Reduce, Figures
};

// After each change the road redoes exactly the steps it reaches, and what it gives is what
// a road that never ran before gives for the same choices.
TEST(RoadSteps, AChangeRedoesTheStepsItReachesAndNothingElse) {
    // The same source goes into every run, so the choices are the only thing that differs. The
    // changes add up, as choices is never reset between rows, and what a row redoes depends on
    // those before it. The first code, for example, starts at Convert while an area is set, but at
    // Process on the whole screen, where it switches the road to an area's. Inserting or moving a
    // row can change what later rows should expect.
    const auto photo = LoadPhoto("coffee.png");
    const RoadSource source{photo, nullptr};
    const std::vector<Change> changes = {
        {"nothing", [](RoadChoices&) {}, {false, false, false, false, false, false}},
        {"limit", [](RoadChoices& c) { c.maxChars = 128; }, {0, 0, 0, 0, 1, 1}},
        {"method",
         [](RoadChoices& c) { c.reduceMethod = ReduceMethod::Cluster; },
         {0, 0, 0, 0, 1, 1}},
        {"weight", [](RoadChoices& c) { c.structureWeight = 0; }, {0, 0, 0, 0, 1, 1}},
        {"own colours",
         [](RoadChoices& c) {
             c.registerMode = RegisterMode::Chosen;
             c.chosen = {0, 11, 15};
         },
         {0, 0, 1, 1, 1, 1}},
        {"limit, own colours", [](RoadChoices& c) { c.maxChars = 136; }, {0, 0, 0, 0, 1, 1}},
        {"resolution",
         [](RoadChoices& c) { c.resolutionIndex = kResolutionMultiOnly; },
         {0, 0, 0, 1, 1, 1}},
        {"dithering",
         [](RoadChoices& c) { c.process.dither = DitherMethod::Atkinson; },
         {0, 1, 1, 1, 1, 1}},
        {"offset in fit", [](RoadChoices& c) { c.offsetX = 40; }, {0, 0, 0, 0, 0, 0}},
        {"original", [](RoadChoices& c) { c.sizeIndex = kSizeOriginal; }, {1, 1, 1, 1, 1, 1}},
        {"offset in original", [](RoadChoices& c) { c.offsetX = 80; }, {1, 1, 1, 1, 1, 1}},
        {"palette", [](RoadChoices& c) { c.palette = PeptoPreset(); }, {0, 1, 1, 1, 1, 1}},
        // Codes other than 0 up make the road an area's, even on the whole screen: Process
        // makes the area's work picture then.
        {"reserved code on the whole screen",
         [](RoadChoices& c) { c.layout.reserved.set(200); },
         {0, 1, 1, 1, 1, 1}},
        {"area",
         [](RoadChoices& c) {
             c.layout.area = {4, 8, 32, 8};
         },
         {1, 1, 1, 1, 1, 1}},
        {"first code", [](RoadChoices& c) { c.layout.firstChar = 64; }, {0, 0, 0, 1, 1, 1}},
        {"pad", [](RoadChoices& c) { c.layout.pad = 3; }, {1, 1, 1, 1, 1, 1}},
        {"fill colour", [](RoadChoices& c) { c.layout.fillColour = 5; }, {0, 0, 0, 1, 1, 1}},
        {"limit in the area", [](RoadChoices& c) { c.maxChars = 120; }, {0, 0, 0, 0, 1, 1}},
        {"whole screen again", [](RoadChoices& c) { c.layout = {}; }, {1, 1, 1, 1, 1, 1}},
        {"first code on the whole screen",
         [](RoadChoices& c) { c.layout.firstChar = 64; },
         {0, 1, 1, 1, 1, 1}},
        {"codes 0 up again", [](RoadChoices& c) { c.layout = {}; }, {0, 1, 1, 1, 1, 1}},
        {"best colours with merge",
         [](RoadChoices& c) {
             c.registerMode = RegisterMode::Best;
             c.reduceMethod = ReduceMethod::Merge;
         },
         {0, 0, 1, 1, 1, 1}},
        // The search weighs structure whatever the reduction.
        {"weight, best colours",
         [](RoadChoices& c) { c.structureWeight = kDefaultStructureWeight; },
         {0, 0, 1, 1, 1, 1}},
        {"quality best", [](RoadChoices& c) { c.bestQuality = true; }, {0, 0, 1, 1, 1, 1}},
        // Its own choices make the shared colours and the reduction: these change nothing.
        {"method, quality best",
         [](RoadChoices& c) { c.reduceMethod = ReduceMethod::Cluster; },
         {0, 0, 0, 0, 0, 0}},
        {"limit, quality best", [](RoadChoices& c) { c.maxChars = 192; }, {0, 0, 1, 1, 1, 1}},
        {"dithering, quality best",
         [](RoadChoices& c) { c.process.dither = DitherMethod::None; },
         {0, 1, 1, 1, 1, 1}},
        {"back to the chosen road",
         [](RoadChoices& c) { c.bestQuality = false; },
         {0, 0, 1, 1, 1, 1}},
    };
    Road road;
    RoadChoices choices = DefaultChoices();
    // A complete first run, so that the row "nothing" has finished steps to keep.
    ASSERT_TRUE(road.Run(source, choices));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(choices);
        ASSERT_TRUE(road.Run(source, choices));
        EXPECT_EQ(road.Redone(), change.redone);

        // The flags alone would not show a step that was skipped although its input had changed.
        // Such a step leaves old data in the result, which then differs from this new road's.
        Road fresh;
        ASSERT_TRUE(fresh.Run(source, choices));
        const RoadResult& a = road.Result();
        const RoadResult& b = fresh.Result();
        EXPECT_EQ(a.input.pixels, b.input.pixels);
        EXPECT_EQ(a.work.pixels, b.work.pixels);
        EXPECT_EQ(a.output.pixels, b.output.pixels);
        EXPECT_EQ(a.image.ScreenCodes, b.image.ScreenCodes);
        EXPECT_EQ(a.image.CharCount, b.image.CharCount);
        EXPECT_EQ(a.charsBefore, b.charsBefore);
        EXPECT_EQ(a.figures.difference, b.figures.difference);
        EXPECT_EQ(a.figures.workStructure, b.figures.workStructure);
        EXPECT_EQ(a.area.has_value(), !choices.layout.IsDefault());
        // With an area the limit holds for the characters the area makes itself, so ownChars is
        // compared; without one it holds for all characters of the image.
        EXPECT_LE(a.area ? a.area->ownChars : a.image.GetCharCount(), choices.maxChars);
    }
}

// A run stopped in any step (or inside the slow ones) gives false, and the next run finishes
// the job: its result is a fresh road's.
TEST(RoadSteps, AStoppedRunIsFinishedByTheNextOne) {
    // Best colours and the cluster reduction are chosen because both report progress as they go,
    // which gives the stops below a point inside a step.
    const auto photo = LoadPhoto("chelsea.png");
    const RoadSource source{photo, nullptr};
    RoadChoices choices = DefaultChoices();
    choices.maxChars = 128;
    choices.reduceMethod = ReduceMethod::Cluster;
    choices.registerMode = RegisterMode::Best;
    Road fresh;
    ASSERT_TRUE(fresh.Run(source, choices));

    // Where each run is stopped: after the first or second question (Load, Process), in the
    // search for the colours, in the cluster reduction, or once the output is ready.
    struct StopAt {
        // How many questions are answered with "go on" before the stop; -1 turns the counting off.
        // With 0 the first question already stops, as 1 > 0. With 1 the first passes, as 1 > 1 is
        // false, and the second stops.
        int afterAsks = -1;
        RoadStep step = RoadStep::Load;
        // Progress goes no further than 1.0, so the default of 2.0 is never reached and this way
        // of stopping stays off.
        double share = 2.0;
        bool afterOutput = false;
    };
    const std::vector<StopAt> stops = {{0},
                                       {1},
                                       {-1, RoadStep::Registers, 0.3},
                                       {-1, RoadStep::Registers, 0.9},
                                       {-1, RoadStep::Reduce, 0.25},
                                       {-1, RoadStep::Load, 2.0, true}};
    for (std::size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i);
        const StopAt& at = stops[i];
        Road road;
        int asked = 0;
        bool stop = false;
        RoadControl control;
        // The two callbacks below cannot end the run themselves. They set stop, and the run ends
        // when the road next asks here, so the last case also needs the road to ask once more
        // after the output is ready. Once set, stop stays set.
        control.stopped = [&] { return stop || (at.afterAsks >= 0 && ++asked > at.afterAsks); };
        control.progress = [&](RoadStep step, double done) {
            EXPECT_GE(done, 0.0);
            EXPECT_LE(done, 1.0);
            stop = stop || (step == at.step && done >= at.share);
        };
        control.outputReady = [&] { stop = stop || at.afterOutput; };
        EXPECT_FALSE(road.Run(source, choices, control));
        // Makes sure that the run ended because of the intended stop. If the progress never
        // reached the share, stop would still be false. The counted cases do not set stop, hence
        // the first half.
        EXPECT_TRUE(at.afterAsks >= 0 || stop);
        // The same road again, now without a control, so it carries on from whatever the stopped
        // run left in it.
        ASSERT_TRUE(road.Run(source, choices));
        EXPECT_EQ(road.Result().output.pixels, fresh.Result().output.pixels);
        EXPECT_EQ(road.Result().registers.background, fresh.Result().registers.background);
        EXPECT_EQ(road.Result().registers.multicolor1, fresh.Result().registers.multicolor1);
        EXPECT_EQ(road.Result().image.CharCount, fresh.Result().image.CharCount);
        EXPECT_EQ(road.Result().figures.structure, fresh.Result().figures.structure);
    }
}

// A source holds either a photo to be placed or a pane that is ready. With neither, Run gives
// false. With a pane, the input has to equal its pixels whatever the size choice says.
TEST(RoadSteps, APaneDrawnAlreadyIsTakenAsItIsAndAnEmptySourceRunsNothing) {
    Road road;
    EXPECT_FALSE(road.Run({}, DefaultChoices()));

    auto pane = std::make_shared<Picture>();
    // One colour everywhere makes all cells alike, which is why a single character is expected
    // below.
    pane->pixels.assign(static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight, 0x00FF8040u);
    RoadChoices choices = DefaultChoices();
    ASSERT_TRUE(road.Run({nullptr, pane}, choices));
    EXPECT_EQ(road.Result().input.pixels, pane->pixels);
    EXPECT_EQ(road.Result().image.GetCharCount(), 1);
    choices.sizeIndex = kSizeOriginal; // nothing to place: the pane stays
    ASSERT_TRUE(road.Run({nullptr, pane}, choices));
    // For a photo the same change redoes Load, as the row "original" above shows. Only Load is
    // checked here.
    EXPECT_FALSE(road.Redone()[static_cast<std::size_t>(RoadStep::Load)]);
}

// Quality best makes whole-screen logos: with an area or chosen codes the road is the one of
// the other choices, the same logo whether a best logo was made on the road before or not.
TEST(RoadSteps, BestQualityOnAnAreaTakesTheRoadOfTheOtherChoices) {
    const auto photo = LoadPhoto("coins.png");
    RoadChoices best = DefaultChoices();
    best.maxChars = 128;
    best.bestQuality = true;
    Road road;
    // Leaves a best logo on the road, with bestWay filled, so that the first round below would
    // notice anything of it that is carried over.
    ASSERT_TRUE(road.Run({photo, nullptr}, best));
    ASSERT_TRUE(road.Result().bestWay.has_value());
    for (const CellArea area : {CellArea{0, 0, 40, 12}, CellArea{0, 0, 40, 25}}) {
        best.layout.area = area;
        best.layout.firstChar = area.Whole() ? 64 : 0; // the whole screen at other codes
        // Copied after the layout is set, so that the two differ in bestQuality alone.
        RoadChoices plain = best;
        plain.bestQuality = false;
        Road fresh;
        ASSERT_TRUE(fresh.Run({photo, nullptr}, plain));
        // The second round runs on the road as the first area left it, going from 12 rows at code
        // 0 to the whole screen at code 64.
        ASSERT_TRUE(road.Run({photo, nullptr}, best));
        EXPECT_FALSE(road.Result().bestWay.has_value());
        EXPECT_EQ(road.Result().registers.background, fresh.Result().registers.background);
        EXPECT_EQ(road.Result().registers.multicolor1, fresh.Result().registers.multicolor1);
        EXPECT_EQ(road.Result().registers.multicolor2, fresh.Result().registers.multicolor2);
        C64CharImage a = road.Result().image, b = fresh.Result().image;
        EXPECT_EQ(a.BuildPrgImage(), b.BuildPrgImage());
    }
}

} // namespace
} // namespace mosaikon
