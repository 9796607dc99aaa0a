// The cluster Reduce judged by colour alone (structure weight 0) gives, bit for bit, the
// program files it gave before structure was weighed: data/cluster.tsv holds the FNV-1a 64
// hash of the program file of each photograph, dithering, resolution and limit, recorded
// from that earlier cluster Reduce.

#include "charimage/CellConversion.h"
#include "charimage/CharsetCluster.h"
#include "palette/PaletteModel.h"
#include "reduce/ColorReduction.h"
#include "tests/support/Fnv1a.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

struct ClusterCase {
    std::string photo;
    int dithering = 0;
    int resolution = 0;
    int limit = 0;
    std::uint64_t prgHash = 0;
};

std::string CaseName(const ClusterCase& c) {
    return c.photo + (c.dithering == kDitherStevensonArce ? "_StevArce" : "_None") +
           (c.resolution == kResolutionMultiHires ? "_MultiHires_" : "_MultiOnly_") +
           std::to_string(c.limit);
}

// photo, dithering (none or stevenson-arce), resolution (multi-hires or multi-only), limit,
// hash in hexadecimal; separated by tabs, after a header line.
std::vector<ClusterCase> LoadCases() {
    std::ifstream in(std::string(MOSAIKON_GOLDEN_DIR) + "/cluster.tsv");
    std::vector<ClusterCase> cases;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ClusterCase c;
        std::string dithering, resolution, hash;
        if (!(fields >> c.photo >> dithering >> resolution >> c.limit >> hash))
            continue;
        c.dithering = dithering == "stevenson-arce" ? kDitherStevensonArce : kDitherNone;
        c.resolution = resolution == "multi-only" ? kResolutionMultiOnly : kResolutionMultiHires;
        c.prgHash = std::stoull(hash, nullptr, 16);
        cases.push_back(c);
    }
    return cases;
}

std::string Hex(std::uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

TEST(ClusterGolden, StructureWeightZeroGivesTheColourOnlyClusterBitForBit) {
    const auto cases = LoadCases();
    // Six photographs, both ditherings, both resolutions at 128, and 192 with Stev. Arce.
    ASSERT_EQ(cases.size(), 30u) << "data/cluster.tsv is missing or damaged";
    const Palette palette = VicePreset();
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(CaseName(c));
        const auto input =
            testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + c.photo + "-320x200.ppm");
        ASSERT_TRUE(input.has_value());
        const int brightness = c.dithering == kDitherNone ? kBrightnessNormal : kBrightnessReduced;
        Picture work, output;
        const RegisterChoice registers =
            ChooseRegisterColors(ReduceColors(*input, work, palette, c.dithering, brightness));
        auto image = std::make_unique<C64CharImage>();
        image->SetMaxChars(c.limit);
        ASSERT_TRUE(Convert(work, palette, registers, c.resolution, *image, output));
        ASSERT_GT(image->GetCharCount(), c.limit);
        ClusterToFit(*image, *input, palette, 0.0);
        const auto prg = image->BuildPrgImage();
        EXPECT_EQ(Hex(testing::Fnv1a(prg.data(), prg.size())), Hex(c.prgHash));
    }
}

} // namespace
} // namespace mosaikon
