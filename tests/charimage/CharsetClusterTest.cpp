// The cluster Reduce: the charset within its limit, cells keeping their colour RAM values,
// the program file rendering the output, never further from the picture than merging, and
// the best set found where one exists.
#include "TestSupport.h"

#include "charimage/CharsetCluster.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace mosaikon {
namespace {

using testing::Char;

// The screen as the VIC-II shows it, read from the program file's bytes alone.
Picture RenderProgramFile(const std::array<std::uint8_t, kPrgFileSize>& prg,
                          const Palette& palette) {
    Picture picture(Picture::kWidth, Picture::kHeight, 0);
    const TColor background = palette[prg[kPrgRegisterOffset] & 15u];
    const TColor multi1 = palette[prg[kPrgRegisterOffset + 1] & 15u];
    const TColor multi2 = palette[prg[kPrgRegisterOffset + 2] & 15u];
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const unsigned v = prg[kPrgColorRamOffset + i] & 15u;
        const std::size_t code = prg[kPrgScreenOffset + i];
        for (int y = 0; y < 8; ++y) {
            const unsigned bits = prg[kPrgCharsetOffset + code * 8 + static_cast<std::size_t>(y)];
            for (int x = 0; x < 8; ++x) {
                TColor color;
                if (v < 8) {
                    color = (bits >> (7 - x)) & 1u ? palette[v] : background;
                } else {
                    const unsigned pair = (bits >> (6 - (x & ~1))) & 3u;
                    const TColor colors[4] = {background, multi1, multi2, palette[v - 8]};
                    color = colors[pair];
                }
                picture.At(cell % kScreenColumns * 8 + x, cell / kScreenColumns * 8 + y) =
                    SwapRedBlue(color);
            }
        }
    }
    return picture;
}

// What must hold after any Reduce of `before` into `after`.
void ExpectReducedFrom(const C64CharImage& before, C64CharImage& after, const Palette& palette) {
    const int n = after.GetCharCount();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, std::max(1, before.GetMaxChars()));
    EXPECT_TRUE(after.Fits());
    EXPECT_EQ(after.ColorRam, before.ColorRam);
    EXPECT_EQ(after.BackgroundColor, before.BackgroundColor);
    EXPECT_EQ(after.Multicolor1, before.Multicolor1);
    EXPECT_EQ(after.Multicolor2, before.Multicolor2);
    EXPECT_EQ(after.GetHiresCount(), before.GetHiresCount());
    EXPECT_EQ(after.GetMultiCount(), before.GetMultiCount());
    std::vector<int> uses(static_cast<std::size_t>(n), 0);
    for (const std::int32_t code : after.ScreenCodes) {
        ASSERT_TRUE(code >= 0 && code < n) << code;
        ++uses[static_cast<std::size_t>(code)];
    }
    for (int k = 0; k < n; ++k)
        EXPECT_GT(uses[static_cast<std::size_t>(k)], 0) << "unused character " << k;
    const std::set<Char> distinct(after.Charset.begin(), after.Charset.begin() + n);
    EXPECT_EQ(static_cast<int>(distinct.size()), n) << "equal characters";
    Picture drawn;
    DrawCharImage(after, drawn, palette);
    EXPECT_TRUE(RenderProgramFile(after.BuildPrgImage(), palette) == drawn)
        << "the program file shows another picture";
}

struct PhotoCase {
    const char* photo;
    int dithering;
    int resolution;
};

std::string Name(const ::testing::TestParamInfo<PhotoCase>& info) {
    const PhotoCase& k = info.param;
    return std::string(k.photo) + (k.dithering == kDitherStevensonArce ? "_StevArce" : "_None") +
           (k.resolution == kResolutionMultiHires ? "_MultiHires" : "_MultiOnly");
}

std::vector<PhotoCase> PhotoCases() {
    std::vector<PhotoCase> cases;
    for (const char* photo :
         {"coffee", "chelsea", "astronaut", "rocket", "hubble_deep_field", "retina"})
        for (const int dither : {kDitherNone, kDitherStevensonArce})
            for (const int res : {kResolutionMultiHires, kResolutionMultiOnly})
                cases.push_back({photo, dither, res});
    return cases;
}

// A photograph through Process and Convert as the converter does, with the limit 128.
struct ConvertedPhoto {
    Picture input;
    std::unique_ptr<C64CharImage> image = std::make_unique<C64CharImage>();
};

std::optional<ConvertedPhoto> ConvertPhoto(const PhotoCase& k, const Palette& palette) {
    auto input =
        testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + k.photo + "-320x200.ppm");
    if (!input)
        return std::nullopt;
    ConvertedPhoto c;
    c.input = std::move(*input);
    Picture work, output;
    const PixelCounts counts =
        ReduceColors(c.input, work, palette, k.dithering,
                     k.dithering == kDitherStevensonArce ? kBrightnessReduced : kBrightnessNormal);
    c.image->SetMaxChars(128);
    if (!Convert(work, palette, ChooseRegisterColors(counts), k.resolution, *c.image, output))
        return std::nullopt;
    return c;
}

// The difference and structure figures of a reduced image against its input picture.
std::pair<double, double> Figures(const C64CharImage& image, const Picture& input,
                                  const Palette& palette) {
    Picture picture;
    DrawCharImage(image, picture, palette);
    return {*PictureDifference(input, picture), *PictureStructure(input, picture)};
}

class ClusterOnPhotos : public ::testing::TestWithParam<PhotoCase> {};

// Both methods to 128 characters, and cluster by colour alone; whatever the weight, cluster
// keeps the cells and is never further than merging, and weighing structure does not lose
// structure.
TEST_P(ClusterOnPhotos, FitsKeepsTheCellsAndIsNeverFurtherThanMerging) {
    const Palette palette = VicePreset();
    const auto photo = ConvertPhoto(GetParam(), palette);
    ASSERT_TRUE(photo.has_value());
    const Picture& input = photo->input;
    const C64CharImage& converted = *photo->image;
    ASSERT_GT(converted.GetCharCount(), 128);

    auto merged = std::make_unique<C64CharImage>(converted);
    ReduceWithMethod(ReduceMethod::Merge, *merged, 128, input, palette);
    auto clustered = std::make_unique<C64CharImage>(converted);
    const int count = ReduceWithMethod(ReduceMethod::Cluster, *clustered, 128, input, palette);
    EXPECT_EQ(count, clustered->GetCharCount());
    ExpectReducedFrom(converted, *clustered, palette);
    auto colourOnly = std::make_unique<C64CharImage>(converted);
    ReduceWithMethod(ReduceMethod::Cluster, *colourOnly, 128, input, palette, 0.0);
    ExpectReducedFrom(converted, *colourOnly, palette);

    const auto [mergeFigure, mergeStructure] = Figures(*merged, input, palette);
    const auto [clusterFigure, clusterStructure] = Figures(*clustered, input, palette);
    const auto [colourFigure, colourStructure] = Figures(*colourOnly, input, palette);
    EXPECT_LE(clusterFigure, mergeFigure);
    EXPECT_LE(colourFigure, mergeFigure);
    EXPECT_GT(clusterStructure, colourStructure - 0.01);
    RecordProperty("merge", DifferenceText(mergeFigure) + " " + StructureText(mergeStructure));
    RecordProperty("cluster",
                   DifferenceText(clusterFigure) + " " + StructureText(clusterStructure));
    RecordProperty("colour_only",
                   DifferenceText(colourFigure) + " " + StructureText(colourStructure));
}

// On the photographs taken together (both ditherings, Multi+hires), the default weight buys
// structure for little colour: the mean structure figure rises clearly, the mean difference
// figure by at most 3 per cent.
TEST(ClusterToFit, StructureWeightKeepsMoreStructureForLittleColour) {
    const Palette palette = VicePreset();
    double structure[2] = {}, difference[2] = {};
    for (const char* name :
         {"coffee", "chelsea", "astronaut", "rocket", "hubble_deep_field", "retina"}) {
        for (const int dithering : {kDitherNone, kDitherStevensonArce}) {
            const auto photo = ConvertPhoto({name, dithering, kResolutionMultiHires}, palette);
            ASSERT_TRUE(photo.has_value()) << name;
            for (const int weighed : {0, 1}) {
                C64CharImage image = *photo->image;
                ClusterToFit(image, photo->input, palette, weighed ? kDefaultStructureWeight : 0.0);
                const auto [d, s] = Figures(image, photo->input, palette);
                difference[weighed] += d;
                structure[weighed] += s;
            }
        }
    }
    RecordProperty("structure",
                   StructureText(structure[0] / 12) + " " + StructureText(structure[1] / 12));
    RecordProperty("difference",
                   DifferenceText(difference[0] / 12) + " " + DifferenceText(difference[1] / 12));
    EXPECT_GT(structure[1] - structure[0], 12 * 0.01);
    EXPECT_LE(difference[1], difference[0] * 1.03);
}

INSTANTIATE_TEST_SUITE_P(Photos, ClusterOnPhotos, ::testing::ValuesIn(PhotoCases()), Name);

// A random character (fixed seed per call order).
Char RandomChar(std::mt19937& random) {
    Char c{};
    for (std::uint8_t& b : c)
        b = static_cast<std::uint8_t>(random() & 0xFF);
    return c;
}

// 128 random characters spread over the screen in cells of mixed modes and colours. In the
// image to reduce, the first four cells of each character (of about eight) show it with one
// bit flipped in each of four rows: 256 characters. Merging keeps the flipped ones, which
// have more cells; measured against the unflipped screen, the originals are right for every
// cell, and the search must find them.
TEST(ClusterToFit, FindsTheSetThatRendersThePictureExactly) {
    std::mt19937 random(7);
    std::vector<Char> originals;
    while (originals.size() < 128) {
        const Char c = RandomChar(random);
        if (std::find(originals.begin(), originals.end(), c) == originals.end())
            originals.push_back(c);
    }
    C64CharImage exact, noisy;
    for (C64CharImage* image : {&exact, &noisy})
        image->SetRegisters(6, 2, 14);
    std::array<int, 128> seen{};
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto color = static_cast<std::uint8_t>((cell * 7) % 16);
        const auto which = static_cast<std::size_t>((cell * 37) % 128);
        const Char& c = originals[which];
        exact.AddCell(color, c.data(), cell);
        Char flipped = c;
        if (seen[which]++ < 4)
            for (std::size_t y = 0; y < 4; ++y)
                flipped[y] ^= 0x10;
        noisy.AddCell(color, flipped.data(), cell);
    }
    ASSERT_EQ(exact.GetCharCount(), 128);
    ASSERT_EQ(noisy.GetCharCount(), 256);
    const Palette palette = VicePreset();
    Picture target;
    DrawCharImage(exact, target, palette);
    noisy.SetMaxChars(128);

    C64CharImage merged = noisy;
    ReduceToFit(merged, 128);
    Picture mergedPicture;
    DrawCharImage(merged, mergedPicture, palette);
    EXPECT_GT(*PictureDifference(target, mergedPicture), 0.0);

    const C64CharImage before = noisy;
    ClusterToFit(noisy, target, palette);
    ExpectReducedFrom(before, noisy, palette);
    Picture result;
    DrawCharImage(noisy, result, palette);
    EXPECT_TRUE(result == target);
    EXPECT_EQ(*PictureDifference(target, result), 0.0);
}

TEST(ClusterToFit, LeavesASetThatFitsAsItIs) {
    C64CharImage image;
    image.SetRegisters(0, 1, 2);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const Char c = testing::NumberedChar(cell % 200);
        image.AddCell(static_cast<std::uint8_t>(cell % 16), c.data(), cell);
    }
    image.SetMaxChars(200);
    const C64CharImage before = image;
    EXPECT_EQ(ClusterToFit(image, testing::FilledPicture(0), VicePreset()), 200);
    EXPECT_EQ(image.Charset, before.Charset);
    EXPECT_EQ(image.ScreenCodes, before.ScreenCodes);
    EXPECT_EQ(image.CharCount, before.CharCount);
}

// Without a target of the screen's size there is nothing to measure against: merging.
TEST(ClusterToFit, MergesWhenTheTargetIsNotTheScreensSize) {
    C64CharImage image;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const Char c = testing::NumberedChar(cell % 300);
        image.AddCell(static_cast<std::uint8_t>(8 + cell % 8), c.data(), cell);
    }
    image.SetMaxChars(128);
    C64CharImage merged = image;
    ReduceToFit(merged, 128);
    for (const Picture& target : {Picture(200, 320), Picture(0, 0)}) {
        C64CharImage clustered = image;
        EXPECT_EQ(ClusterToFit(clustered, target, VicePreset()), merged.GetCharCount());
        EXPECT_EQ(clustered.ScreenCodes, merged.ScreenCodes);
        EXPECT_EQ(clustered.Charset, merged.Charset);
    }
}

// Limits below one character, and colour RAM values beyond 15 (read as their low four bits,
// as the screen shows them), still give a valid image.
TEST(ClusterToFit, OddLimitsAndColourValuesGiveAValidImage) {
    for (const int limit : {0, -5, 1, 8}) {
        C64CharImage image;
        image.SetRegisters(0, 1, 2);
        for (int cell = 0; cell < kCellCount; ++cell) {
            const Char c = testing::NumberedChar(cell);
            image.AddCell(static_cast<std::uint8_t>(cell % 40), c.data(), cell);
        }
        image.SetMaxChars(limit);
        const C64CharImage before = image;
        Picture target = testing::FilledPicture(MakeColor(90, 90, 90));
        target.At(5, 5) = 0xFFFFFF;
        ClusterToFit(image, target, VicePreset());
        EXPECT_EQ(image.GetCharCount(), std::max(1, limit)) << limit;
        EXPECT_EQ(image.ColorRam, before.ColorRam) << limit;
        for (const std::int32_t code : image.ScreenCodes)
            ASSERT_TRUE(code >= 0 && code < image.GetCharCount()) << limit;
    }
}

// A weight that is no number or out of range judges by colour alone; the default does not.
TEST(ClusterToFit, WeightsOutOfRangeJudgeByColourAlone) {
    const Palette palette = VicePreset();
    const auto photo = ConvertPhoto({"chelsea", kDitherNone, kResolutionMultiHires}, palette);
    ASSERT_TRUE(photo.has_value());
    const auto reduce = [&](double weight) {
        C64CharImage image = *photo->image;
        ClusterToFit(image, photo->input, palette, weight);
        return image.BuildPrgImage();
    };
    const auto colourOnly = reduce(0.0);
    for (const double weight : {std::numeric_limits<double>::quiet_NaN(), -1.0,
                                kMaxStructureWeight + 1.0, std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(reduce(weight) == colourOnly) << weight;
    EXPECT_FALSE(reduce(kDefaultStructureWeight) == colourOnly);
}

TEST(ReduceMethod, NamesGoBothWays) {
    for (const ReduceMethod m : {ReduceMethod::Merge, ReduceMethod::Cluster})
        EXPECT_EQ(ReduceMethodByName(ReduceMethodName(m)), m);
    EXPECT_STREQ(ReduceMethodName(ReduceMethod::Merge), "merge");
    EXPECT_STREQ(ReduceMethodName(ReduceMethod::Cluster), "cluster");
    for (const char* bad : {"", "Merge", "clusters", "merge "})
        EXPECT_FALSE(ReduceMethodByName(bad).has_value()) << bad;
}

} // namespace
} // namespace mosaikon
