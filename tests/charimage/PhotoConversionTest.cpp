// Whole conversions of the photographs: the model's invariants after Convert and after
// the Reduce loop, and the fast reduction against the literal one.
#include "ReferenceReduce.h"
#include "TestSupport.h"

#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <set>

namespace mosaikon {
namespace {

// One parameter set for the conversion tests: photo is the stem to which the tests add
// "-320x200.ppm", dithering and brightness go to ReduceColors, and resolution goes to Convert.
struct PhotoCase {
    const char* photo;
    int dithering;
    int brightness;
    int resolution;
};

// Builds the test name suffix, for instance coffee_None_Normal_MultiHires. GoogleTest needs these
// names unique and made of letters, digits and underscores only, so a new photo stem must keep to
// that. Each setting is told apart by one comparison, so a third value of a setting would share a
// name with an existing one.
std::string Name(const PhotoCase& k) {
    return std::string(k.photo) + (k.dithering == kDitherStevensonArce ? "_StevArce" : "_None") +
           (k.brightness == kBrightnessReduced ? "_Reduced" : "_Normal") +
           (k.resolution == kResolutionMultiHires ? "_MultiHires" : "_MultiOnly");
}

// Four photos, three pairs of dithering and brightness and two resolutions give 4 * 3 * 2 = 24
// cases. Stevenson-Arce is paired with reduced brightness only.
std::vector<PhotoCase> PhotoCases() {
    std::vector<PhotoCase> cases;
    for (const char* photo : {"coffee", "chelsea", "astronaut", "rocket"})
        for (const auto& [dither, bright] : {std::pair{kDitherNone, kBrightnessNormal},
                                             {kDitherNone, kBrightnessReduced},
                                             {kDitherStevensonArce, kBrightnessReduced}})
            for (const int res : {kResolutionMultiHires, kResolutionMultiOnly})
                cases.push_back({photo, dither, bright, res});
    return cases;
}

// The ASSERT lines leave only this helper, not the test that calls it, so the caller goes on after
// a fatal failure here.
void ExpectInvariants(const C64CharImage& image) {
    EXPECT_EQ(image.GetHiresCount() + image.GetMultiCount(), 1000);
    const int n = image.GetCharCount();
    ASSERT_GE(n, 1);
    std::vector<int> uses(static_cast<std::size_t>(n), 0);
    for (const std::int32_t code : image.ScreenCodes) {
        // The range check has to come before the code is used as an index into uses, which holds
        // just n counters.
        ASSERT_TRUE(code >= 0 && code < n) << code;
        ++uses[static_cast<std::size_t>(code)];
    }
    for (int k = 0; k < n; ++k)
        EXPECT_GT(uses[static_cast<std::size_t>(k)], 0) << "unused character " << k;
    // A set drops equal characters, so its size falls below n as soon as two match. Slots from n
    // on are left out because they are not counted as characters.
    std::set<std::array<std::uint8_t, 8>> distinct(image.Charset.begin(),
                                                   image.Charset.begin() + n);
    EXPECT_EQ(static_cast<int>(distinct.size()), n) << "duplicate characters";
    int hires = 0;
    for (const std::uint8_t v : image.ColorRam) {
        ASSERT_LT(v, 16);
        // A colour RAM value below 8 marks a hires cell and 8 to 15 a multicolour one, so the
        // count taken from these values must equal the one the image reports.
        hires += v < 8 ? 1 : 0;
    }
    EXPECT_EQ(hires, image.GetHiresCount());
}

// Convert answers repeated pixels and pairs from memory; every cell must come out as
// converting it on its own does.
void ExpectSameAsCellByCell(const Picture& work, const Palette& palette,
                            const RegisterChoice& registers, int resolution) {
    C64CharImage image;
    Picture output;
    ASSERT_TRUE(Convert(work, palette, registers, resolution, image, output));
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const auto cell = static_cast<std::size_t>(r * kScreenColumns + c);
            // The lone conversion knows no character numbers, so its bytes are compared with the
            // character that the cell's screen code points to.
            const ConvertedCell one = ConvertCell(work, r, c, palette, registers, resolution);
            ASSERT_EQ(image.ColorRam[cell], one.colorRamValue) << r << "," << c;
            ASSERT_EQ(image.Charset[static_cast<std::size_t>(image.ScreenCodes[cell])], one.bytes)
                << r << "," << c;
        }
    }
}

class PhotoConversion : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoConversion, ConvertGivesEveryCellAsConvertingItAlone) {
    const PhotoCase& k = GetParam();
    const auto input =
        testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + k.photo + "-320x200.ppm");
    ASSERT_TRUE(input.has_value());
    Picture work;
    // ReduceColors fills work while its counts are passed on to ChooseRegisterColors, so work is
    // ready for use only after this statement.
    const RegisterChoice registers =
        ChooseRegisterColors(ReduceColors(*input, work, VicePreset(), k.dithering, k.brightness));
    ExpectSameAsCellByCell(work, VicePreset(), registers, k.resolution);
    // A palette changed after Process: no pixel is a palette colour any more.
    ExpectSameAsCellByCell(work, PeptoPreset(), registers, k.resolution);
    // The photo itself, thousands of colours.
    ExpectSameAsCellByCell(*input, CcsPreset(), registers, k.resolution);
}

TEST_P(PhotoConversion, InvariantsHoldAndTheReductionMatchesTheLiteralPasses) {
    const PhotoCase& k = GetParam();
    const auto input =
        testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + k.photo + "-320x200.ppm");
    ASSERT_TRUE(input.has_value());
    const Palette& palette = VicePreset();
    Picture work;
    const PixelCounts counts = ReduceColors(*input, work, palette, k.dithering, k.brightness);
    const RegisterChoice registers = ChooseRegisterColors(counts);

    C64CharImage image;
    Picture output;
    ASSERT_TRUE(Convert(work, palette, registers, k.resolution, image, output));
    ExpectInvariants(image);
    if (k.resolution == kResolutionMultiOnly) {
        EXPECT_EQ(image.GetHiresCount(), 0);
    }
    // 320 * 200 pixels.
    EXPECT_EQ(output.pixels.size(), 64000u);

    // 256 with the fast passes only; 128, the most merging, also with the literal ones.
    const auto colorRam = image.ColorRam;
    for (const int limit : {256, 128}) {
        // Each limit starts from a fresh copy of the unreduced image, so the run to 128 does not
        // build on the result for 256.
        C64CharImage fast = image;
        fast.SetMaxChars(limit);
        ReduceToFit(fast, limit);
        EXPECT_LE(fast.GetCharCount(), limit);
        ExpectInvariants(fast);
        // Merging characters may change the charset and the screen codes but not the colour of a
        // cell, and so not which cells are hires either.
        EXPECT_EQ(fast.ColorRam, colorRam);
        EXPECT_EQ(fast.GetHiresCount(), image.GetHiresCount());
        if (limit != 128)
            continue;

        // The reference also starts from the unreduced image. Its limit is set by hand because the
        // constructor copies the one image holds.
        testing::ReferenceImage slow(image);
        slow.maxChars = limit;
        testing::ReferenceReduceToFit(slow, limit);
        // Equal counts are asserted first so that the loop below covers both charsets. Characters
        // and codes are then compared by position, so the two reductions must agree on numbering
        // as well as on size.
        ASSERT_EQ(fast.GetCharCount(), slow.Count());
        for (std::size_t i = 0; i < slow.chars.size(); ++i)
            ASSERT_EQ(fast.Charset[i], slow.chars[i]) << "char " << i;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i)
            ASSERT_EQ(fast.ScreenCodes[i], slow.codes[i]) << "cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoConversion, ::testing::ValuesIn(PhotoCases()),
                         [](const auto& param) { return Name(param.param); });

} // namespace
} // namespace mosaikon
