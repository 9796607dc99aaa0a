// Cells finished by hand go through a new run of the road as they are: their characters and
// colour RAM values byte for byte, their characters counted in the budget, which is never
// exceeded; the rest of the logo is the road's own.
#include "road/Road.h"

#include "charimage/CellInfo.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

LogoEdit PaintAt(int x, int y, PaintColour colour, bool shared) {
    LogoEdit edit;
    edit.x = edit.x2 = x;
    edit.y = edit.y2 = y;
    edit.colour = colour;
    edit.shared = shared;
    return edit;
}

struct Rerun {
    const char* name;
    void (*apply)(RoadChoices&);
};

TEST(LockedRoad, LockedCellsKeepTheirCharactersAndColoursThroughEveryRerun) {
    auto photo = std::make_shared<KitImage>();
    ASSERT_TRUE(photo->Load(std::string(MOSAIKON_PHOTOS_DIR) + "/coffee.png", 0));
    const RoadSource source{photo, nullptr};
    RoadChoices choices;
    choices.palette = VicePreset();
    choices.maxChars = 128;
    Road road;
    ASSERT_TRUE(road.Run(source, choices));

    // A few cells painted by hand (a new character each), one character changed where it is
    // shared and a cell made hires in colour 1.
    EditableLogo logo{road.Result().image, {}};
    logo.image.SetMaxChars(256);
    LogoEdit line = PaintAt(10, 10, PaintColour::Own, false);
    line.x2 = 60;
    line.y2 = 30;
    ASSERT_TRUE(ApplyEdit(logo, line).applied);
    int mostUsed = 0;
    for (int code = 1; code < logo.image.CharCount; ++code)
        if (logo.image.CountUses(code) > logo.image.CountUses(mostUsed))
            mostUsed = code;
    const int sharedCell = CellsWithChar(logo.image, mostUsed).back();
    const int x = (sharedCell % kScreenColumns) * 8 + 3;
    const int y = (sharedCell / kScreenColumns) * 8 + 4;
    const PaintColour there = PaintColourAt(logo.image, x, y);
    const PaintColour other =
        there == PaintColour::Background ? PaintColour::Own : PaintColour::Background;
    const EditResult shared = ApplyEdit(logo, PaintAt(x, y, other, true));
    ASSERT_TRUE(shared.applied);
    ASSERT_GT(shared.cells.size(), 1u);
    const LogoEdit colour{.kind = EditKind::CellColour, .cell = 500, .value = 1};
    ASSERT_TRUE(ApplyEdit(logo, colour).applied);
    const auto locks = std::make_shared<const std::vector<LockedCell>>(LockedCells(logo));
    ASSERT_GT(locks->size(), shared.cells.size() + 2);
    const int lockedChars = LockedCharCount(*locks);
    choices.locks = locks;

    const Rerun reruns[] = {
        {"the same choices", [](RoadChoices&) {}},
        {"other dithering", [](RoadChoices& c) { c.process.dither = DitherMethod::Atkinson; }},
        {"own shared colours",
         [](RoadChoices& c) {
             c.registerMode = RegisterMode::Chosen;
             c.chosen = {0, 11, 15};
         }},
        {"a smaller budget", [](RoadChoices& c) { c.maxChars = 40; }},
        {"cluster", [](RoadChoices& c) { c.reduceMethod = ReduceMethod::Cluster; }},
        {"multicolour only", [](RoadChoices& c) { c.resolutionIndex = kResolutionMultiOnly; }},
        {"quality best", [](RoadChoices& c) { c.bestQuality = true; }},
    };
    for (const Rerun& rerun : reruns) {
        SCOPED_TRACE(rerun.name);
        rerun.apply(choices);
        ASSERT_TRUE(road.Run(source, choices));
        const C64CharImage& image = road.Result().image;
        EXPECT_LE(image.CharCount, choices.maxChars);
        EXPECT_GE(image.CharCount, lockedChars);
        for (const LockedCell& lock : *locks) {
            const auto n = static_cast<std::size_t>(lock.cell);
            EXPECT_EQ(image.ColorRam[n], lock.colorRam) << lock.cell;
            ASSERT_LT(image.ScreenCodes[n], image.CharCount);
            EXPECT_EQ(image.Charset[static_cast<std::size_t>(image.ScreenCodes[n])], lock.character)
                << lock.cell;
        }
        // The output picture is the logo's, and a fresh road gives the same logo.
        Picture drawn;
        DrawCharImage(image, drawn, choices.palette);
        EXPECT_EQ(drawn.pixels, road.Result().output.pixels);
        Road fresh;
        ASSERT_TRUE(fresh.Run(source, choices));
        EXPECT_EQ(fresh.Result().image.ScreenCodes, image.ScreenCodes);
        EXPECT_EQ(fresh.Result().image.Charset, image.Charset);
    }

    // Without the locks the road gives its own logo again, and a locked cell changes.
    choices.locks.reset();
    ASSERT_TRUE(road.Run(source, choices));
    const C64CharImage& plain = road.Result().image;
    int kept = 0;
    for (const LockedCell& lock : *locks) {
        const auto n = static_cast<std::size_t>(lock.cell);
        kept += plain.ColorRam[n] == lock.colorRam &&
                plain.Charset[static_cast<std::size_t>(plain.ScreenCodes[n])] == lock.character;
    }
    EXPECT_LT(kept, static_cast<int>(locks->size()));
}

} // namespace
} // namespace mosaikon
