// The search for the shared colours: its per-cell model agrees with Convert, it never does
// worse than the proposal, its objective is the cluster Reduce's, it stops when asked to, and
// (labelled slow) it comes within 1 % of the best of all 4096 code triples.
#include "charimage/RegisterSearch.h"

#include "palette/PaletteModel.h"
#include "reduce/Dithering.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace mosaikon {
namespace {

struct Photo {
    Picture input;
    Picture work;
    RegisterChoice proposal{};
};

Photo LoadPhoto(const std::string& name, DitherMethod dither) {
    Photo p;
    const auto input =
        testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + name + "-320x200.ppm");
    if (!input)
        return p;
    p.input = *input;
    const int brightness = dither == DitherMethod::None ? kBrightnessNormal : kBrightnessReduced;
    p.proposal = ChooseRegisterColors(
        ReduceColorsWith(p.input, p.work, VicePreset(), {dither, 100, brightness}));
    return p;
}

// The colour each pixel of a converted cell shows, from its colour RAM value and bytes (a
// register code outside 0-15 shows colour 0, as Convert takes it).
TColor Shown(const ConvertedCell& cell, const RegisterChoice& r, const Palette& p, int x, int y) {
    const auto reg = [&p](int code) {
        return p[code >= 0 && code < 16 ? static_cast<std::size_t>(code) : 0];
    };
    const unsigned v = cell.colorRamValue;
    const unsigned bits = cell.bytes[static_cast<std::size_t>(y)];
    if (v < 8)
        return (bits >> (7 - x)) & 1u ? p[v] : reg(r.background);
    switch ((bits >> (6 - (x & ~1))) & 3u) {
    case 1:
        return reg(r.multicolor1);
    case 2:
        return reg(r.multicolor2);
    case 3:
        return p[v - 8];
    default:
        return reg(r.background);
    }
}

TEST(RegisterSearchTest, CellModelShowsWhatConvertShows) {
    const Palette palette = VicePreset();
    const std::vector<RegisterChoice> triples = {{0, 1, 2}, {6, 14, 14}, {11, 12, 15}, {10, 8, 15},
                                                 {3, 3, 3}, {15, 0, 7},  {1, 15, 9},   {9, 2, 10}};
    for (const auto& [name, dither] : {std::pair{"chelsea", DitherMethod::StevensonArce},
                                       std::pair{"hubble_deep_field", DitherMethod::None},
                                       std::pair{"coins", DitherMethod::Bayer4}}) {
        const Photo photo = LoadPhoto(name, dither);
        ASSERT_FALSE(photo.input.pixels.empty()) << name;
        for (const int resolution : {kResolutionMultiHires, kResolutionMultiOnly}) {
            for (RegisterChoice r : triples) {
                for (int cell = 0; cell < kCellCount; ++cell) {
                    const int row = cell / kScreenColumns, column = cell % kScreenColumns;
                    const ConvertedCell converted =
                        ConvertCell(photo.work, row, column, palette, r, resolution);
                    const CellCodes codes =
                        EstimatedCell(photo.work, row, column, palette, r, resolution);
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            ASSERT_EQ(palette[codes[static_cast<std::size_t>(y)]
                                                   [static_cast<std::size_t>(x)]],
                                      Shown(converted, r, palette, x, y))
                                << name << " cell " << cell << " pixel " << x << "," << y
                                << " registers " << r.background << "," << r.multicolor1 << ","
                                << r.multicolor2 << " resolution " << resolution;
                }
            }
        }
    }
}

// A palette with one colour twice: Convert compares colours, not codes.
TEST(RegisterSearchTest, CellModelFollowsConvertWithARepeatedColour) {
    Palette palette = VicePreset();
    palette[12] = palette[5];
    Photo photo = LoadPhoto("coffee", DitherMethod::None);
    ASSERT_FALSE(photo.input.pixels.empty());
    ReduceColorsWith(photo.input, photo.work, palette, {DitherMethod::FloydSteinberg, 100, 1});
    for (const RegisterChoice r :
         {RegisterChoice{5, 12, 0}, RegisterChoice{12, 5, 5}, RegisterChoice{0, 12, 9}}) {
        for (int cell = 0; cell < kCellCount; ++cell) {
            const int row = cell / kScreenColumns, column = cell % kScreenColumns;
            const ConvertedCell converted =
                ConvertCell(photo.work, row, column, palette, r, kResolutionMultiHires);
            const CellCodes codes =
                EstimatedCell(photo.work, row, column, palette, r, kResolutionMultiHires);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(
                        palette[codes[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]],
                        Shown(converted, r, palette, x, y))
                        << "cell " << cell;
        }
    }
}

// The figures of the real road for one choice, worked out here from the figures themselves.
OutputJudgement FinalScore(const Photo& photo, const RegisterChoice& r,
                           const RegisterSearchSettings& s) {
    Picture output;
    EXPECT_TRUE(FinalOutput(photo.input, photo.work, VicePreset(), r, s, output));
    OutputJudgement judged;
    judged.difference = *PictureDifference(photo.input, output);
    judged.objective =
        judged.difference + StructureLoss(StructureWeights(photo.input, s.structureWeight), output);
    return judged;
}

TEST(RegisterSearchTest, NeverWorseThanTheProposalAndReportsWhatItChose) {
    struct Case {
        const char* photo;
        DitherMethod dither;
        int resolution;
        int maxChars;
        std::optional<ReduceMethod> method;
        double weight;
    };
    const Case cases[] = {
        {"astronaut", DitherMethod::None, kResolutionMultiHires, 128, ReduceMethod::Merge, 0.0},
        {"rocket", DitherMethod::StevensonArce, kResolutionMultiOnly, 128, ReduceMethod::Cluster,
         kDefaultStructureWeight},
        {"coins", DitherMethod::None, kResolutionMultiHires, 128, ReduceMethod::Cluster, 20.0},
        {"camera", DitherMethod::StevensonArce, kResolutionMultiHires, 192, ReduceMethod::Merge,
         kDefaultStructureWeight},
        {"retina", DitherMethod::None, kResolutionMultiHires, 256, std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        const Photo photo = LoadPhoto(c.photo, c.dither);
        ASSERT_FALSE(photo.input.pixels.empty()) << c.photo;
        const RegisterSearchSettings settings{c.resolution, c.maxChars, c.method, c.weight};
        const auto result = SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal,
                                            settings, LogoObjective(photo.input, c.weight));
        ASSERT_TRUE(result.has_value()) << c.photo;
        EXPECT_LE(result->judged.objective, result->proposalJudged.objective) << c.photo;
        EXPECT_LE(result->judged.difference, result->proposalJudged.difference) << c.photo;
        // The figures are those of the real road for the codes named, reduced with the weight.
        const OutputJudgement proposal = FinalScore(photo, photo.proposal, settings);
        const OutputJudgement chosen = FinalScore(photo, result->registers, settings);
        EXPECT_NEAR(result->proposalJudged.difference, proposal.difference, 1e-9) << c.photo;
        EXPECT_NEAR(result->proposalJudged.objective, proposal.objective, 1e-9) << c.photo;
        EXPECT_NEAR(result->judged.difference, chosen.difference, 1e-9) << c.photo;
        EXPECT_NEAR(result->judged.objective, chosen.objective, 1e-9) << c.photo;
        if (c.weight == 0.0) {
            EXPECT_EQ(result->judged.objective, result->judged.difference) << c.photo;
        } else {
            EXPECT_GT(result->judged.objective, result->judged.difference) << c.photo;
        }
        EXPECT_GT(result->checked, 2);
    }
}

// The objective is the difference figure plus the weighted structure term of the cluster
// Reduce; nothing is added at weight 0 or for the input picture itself, and the term grows
// with the weight in proportion.
TEST(RegisterSearchTest, ObjectiveIsTheDifferencePlusTheWeightedStructureTerm) {
    const Photo photo = LoadPhoto("chelsea", DitherMethod::StevensonArce);
    ASSERT_FALSE(photo.input.pixels.empty());
    const double difference = *PictureDifference(photo.input, photo.work);
    const OutputJudgement colourOnly = LogoObjective(photo.input, 0.0)(photo.work);
    EXPECT_EQ(colourOnly.difference, difference);
    EXPECT_EQ(colourOnly.objective, difference);
    const OutputJudgement one = LogoObjective(photo.input, 1.0)(photo.work);
    const OutputJudgement four = LogoObjective(photo.input, 4.0)(photo.work);
    EXPECT_EQ(one.difference, difference);
    EXPECT_GT(one.objective - difference, 0.01);
    EXPECT_NEAR(four.objective - difference, 4.0 * (one.objective - difference), 1e-9);
    EXPECT_EQ(LogoObjective(photo.input, 4.0)(photo.input).objective, 0.0);
    // The term is the luma error weighted as ClusterToFit weighs it: a picture one luma step
    // darker everywhere pays its squared error times the mean weight.
    Picture darker = photo.input;
    for (std::uint32_t& pixel : darker.pixels) {
        const TColor c = SwapRedBlue(pixel);
        pixel = SwapRedBlue(MakeColor(std::max(RedOf(c) - 1, 0), std::max(GreenOf(c) - 1, 0),
                                      std::max(BlueOf(c) - 1, 0)));
    }
    const StructureTerm term = StructureWeights(photo.input, 1.0);
    ASSERT_EQ(term.weight.size(), photo.input.pixels.size());
    double expected = 0.0;
    for (std::size_t i = 0; i < term.weight.size(); ++i) {
        const double error = Luma(darker.pixels[i]) - Luma(photo.input.pixels[i]);
        expected += term.weight[i] * error * error;
    }
    expected /= static_cast<double>(term.weight.size());
    const OutputJudgement judged = LogoObjective(photo.input, 1.0)(darker);
    EXPECT_NEAR(judged.objective - judged.difference, expected, 1e-12);
}

// Whatever the objective prefers, the chosen final picture is never further from the input
// than the proposal's: an objective that prefers the furthest picture gets the proposal's
// difference figure back.
// Judged by both figures, the search refuses a candidate whose structure falls below the
// proposal's beyond the slack, ranks the rest by structure less the priced difference, and
// reports the figures of what it chose; the difference figure from the kept per-colour
// differences is the one worked out in full.
TEST(RegisterSearchTest, BothFiguresRefuseALowerStructure) {
    const Palette& palette = VicePreset();
    for (const char* name : {"coins", "chelsea"}) {
        SCOPED_TRACE(name);
        const Photo photo = LoadPhoto(name, DitherMethod::None);
        ASSERT_FALSE(photo.input.pixels.empty());
        RegisterSearchSettings settings{kResolutionMultiHires, 128, ReduceMethod::Cluster};
        const auto kept =
            std::make_shared<const PaletteDifference>(BlurredLab(photo.input), palette);
        const OutputScore score = LogoObjective(kept, photo.input, kDefaultStructureWeight);
        const OutputScore full = LogoObjective(photo.input, kDefaultStructureWeight);
        Picture proposed;
        ASSERT_TRUE(
            FinalOutput(photo.input, photo.work, palette, photo.proposal, settings, proposed));
        EXPECT_EQ(score(proposed).difference, full(proposed).difference);
        EXPECT_EQ(score(proposed).objective, full(proposed).objective);

        // Only the proposal keeps its structure: nothing else may be chosen.
        settings.bothFigures = [&proposed](const Picture& output) {
            return output == proposed ? 1.0 : 0.0;
        };
        const auto refused =
            SearchRegisters(photo.input, photo.work, palette, photo.proposal, settings, score);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->registers.background, photo.proposal.background);
        EXPECT_EQ(refused->registers.multicolor1, photo.proposal.multicolor1);
        EXPECT_EQ(refused->registers.multicolor2, photo.proposal.multicolor2);

        const StructureSide side = PrepareStructure(photo.input);
        settings.bothFigures = [&side](const Picture& output) {
            return PictureStructure(side, output).value_or(0.0);
        };
        const auto found =
            SearchRegisters(photo.input, photo.work, palette, photo.proposal, settings, score);
        ASSERT_TRUE(found.has_value());
        Picture output;
        ASSERT_TRUE(
            FinalOutput(photo.input, photo.work, palette, found->registers, settings, output));
        EXPECT_EQ(found->judged.structure, *PictureStructure(photo.input, output));
        EXPECT_EQ(found->judged.difference, *PictureDifference(photo.input, output));
        const OutputJudgement& p = found->proposalJudged;
        EXPECT_GE(found->judged.structure, p.structure - settings.structureSlack);
        EXPECT_LE(found->judged.difference, p.difference);
        EXPECT_GE(found->judged.structure - settings.differencePrice * found->judged.difference,
                  p.structure - settings.differencePrice * p.difference);
        // The runners-up: the other reduced candidates, the proposal among them unless chosen.
        const auto same = [](const RegisterChoice& a, const RegisterChoice& b) {
            return a.background == b.background && a.multicolor1 == b.multicolor1 &&
                   a.multicolor2 == b.multicolor2;
        };
        EXPECT_EQ(found->others.size(), static_cast<std::size_t>(kReducedCandidatesCluster));
        bool proposalThere = same(found->registers, photo.proposal);
        for (const RegisterChoice& r : found->others) {
            EXPECT_FALSE(same(r, found->registers));
            proposalThere = proposalThere || same(r, photo.proposal);
        }
        EXPECT_TRUE(proposalThere);
    }
}

// The same outcome on one thread as on many.
TEST(RegisterSearchTest, SameChoiceWhateverTheThreads) {
    const Photo photo = LoadPhoto("rocket", DitherMethod::None);
    ASSERT_FALSE(photo.input.pixels.empty());
    const OutputScore score = LogoObjective(photo.input, kDefaultStructureWeight);
    std::vector<RegisterSearchResult> results;
    for (const int threads : {1, 2, 6}) {
        RegisterSearchSettings settings{kResolutionMultiHires, 128, ReduceMethod::Merge};
        settings.threads = threads;
        const auto found =
            SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal, settings, score);
        ASSERT_TRUE(found.has_value());
        results.push_back(*found);
    }
    for (const RegisterSearchResult& r : results) {
        EXPECT_EQ(r.registers.background, results[0].registers.background);
        EXPECT_EQ(r.registers.multicolor1, results[0].registers.multicolor1);
        EXPECT_EQ(r.registers.multicolor2, results[0].registers.multicolor2);
        EXPECT_EQ(r.judged.objective, results[0].judged.objective);
        EXPECT_EQ(r.checked, results[0].checked);
    }
}

TEST(RegisterSearchTest, ObjectiveNeverBuysAHigherDifference) {
    const Photo photo = LoadPhoto("coins", DitherMethod::None);
    ASSERT_FALSE(photo.input.pixels.empty());
    const OutputScore difference = LogoObjective(photo.input, 0.0);
    const OutputScore furthest = [&difference](const Picture& output) {
        OutputJudgement judged = difference(output);
        judged.objective = -judged.difference;
        return judged;
    };
    const RegisterSearchSettings settings{kResolutionMultiHires, 128, ReduceMethod::Merge, 0.0};
    const auto honest = SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal,
                                        settings, difference);
    const auto perverse =
        SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal, settings, furthest);
    ASSERT_TRUE(honest && perverse);
    // The photograph's proposal is beaten, so there are closer candidates to refuse.
    ASSERT_LT(honest->judged.difference, honest->proposalJudged.difference);
    EXPECT_EQ(perverse->judged.difference, perverse->proposalJudged.difference);
    EXPECT_EQ(perverse->proposalJudged.difference, honest->proposalJudged.difference);
}

TEST(RegisterSearchTest, ReportsProgressAndStopsWhenAsked) {
    const Photo photo = LoadPhoto("coffee", DitherMethod::StevensonArce);
    ASSERT_FALSE(photo.input.pixels.empty());
    const RegisterSearchSettings settings{kResolutionMultiHires, 128, ReduceMethod::Merge};
    std::vector<double> seen;
    const auto full = SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal,
                                      settings, LogoObjective(photo.input, 0.0), [&](double done) {
                                          seen.push_back(done);
                                          return true;
                                      });
    ASSERT_TRUE(full.has_value());
    ASSERT_GT(seen.size(), 20u);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);

    // Stopped at the first report of each phase or past it: nothing comes back, and no later
    // report is made. (How many reports a phase makes depends on how its tasks fall to the two
    // threads, so the stop is asked by the share done, not by the number of calls.)
    for (const double stopFrom : {0.0, 0.04, 0.5, 0.64}) {
        bool refused = false;
        int callsAfterRefusal = 0;
        const auto stopped =
            SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal, settings,
                            LogoObjective(photo.input, 0.0), [&](double done) {
                                if (refused) {
                                    ++callsAfterRefusal;
                                    return false;
                                }
                                refused = done >= stopFrom;
                                return !refused;
                            });
        EXPECT_TRUE(refused) << stopFrom;
        EXPECT_FALSE(stopped.has_value()) << stopFrom;
        EXPECT_EQ(callsAfterRefusal, 0) << stopFrom;
    }
}

TEST(RegisterSearchTest, RefusesWhatItCannotConvert) {
    const Photo photo = LoadPhoto("coffee", DitherMethod::None);
    const OutputScore score = LogoObjective(photo.input, 0.0);
    EXPECT_FALSE(
        SearchRegisters(photo.input, Picture(10, 10), VicePreset(), photo.proposal, {}, score));
    EXPECT_FALSE(SearchRegisters(photo.input, photo.work, VicePreset(), {0, 16, 1}, {}, score));
    EXPECT_FALSE(SearchRegisters(photo.input, photo.work, VicePreset(), {-1, 1, 1}, {}, score));
}

// The unreduced figure of every one of the 4096 triples, on two threads; triples that give
// the same output picture (most swaps of $D022 and $D023) are judged once.
double LowestOfAll(const Photo& photo, int resolution) {
    const RegisterSearchSettings unreduced{resolution, 256, std::nullopt};
    const std::vector<Lab> inputLab = BlurredLab(photo.input);
    std::mutex mutex;
    std::map<std::vector<std::uint32_t>, double> judged;
    double lowest = std::numeric_limits<double>::max();
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < 4096; i = next++) {
            const RegisterChoice r{i / 256, (i / 16) % 16, i % 16};
            Picture output;
            FinalOutput(photo.input, photo.work, VicePreset(), r, unreduced, output);
            {
                const std::lock_guard lock(mutex);
                if (judged.contains(output.pixels))
                    continue;
            }
            const double figure = *PictureDifference(inputLab, output);
            const std::lock_guard lock(mutex);
            judged.emplace(std::move(output.pixels), figure);
            lowest = std::min(lowest, figure);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    return lowest;
}

TEST(RegisterSearchExhaustiveTest, WithinOnePercentOfTheBestOfAllTriples) {
    for (const auto& [name, dither, resolution] :
         {std::tuple{"chelsea", DitherMethod::None, kResolutionMultiHires},
          std::tuple{"coffee", DitherMethod::StevensonArce, kResolutionMultiOnly}}) {
        const Photo photo = LoadPhoto(name, dither);
        ASSERT_FALSE(photo.input.pixels.empty()) << name;
        const auto result =
            SearchRegisters(photo.input, photo.work, VicePreset(), photo.proposal,
                            {resolution, 256, std::nullopt}, LogoObjective(photo.input, 0.0));
        ASSERT_TRUE(result.has_value());
        const double lowest = LowestOfAll(photo, resolution);
        EXPECT_LE(result->judged.difference, lowest * 1.01) << name << ": lowest of all " << lowest;
        std::printf("%s: search %.4f, lowest of all 4096 %.4f\n", name, result->judged.difference,
                    lowest);
    }
}

} // namespace
} // namespace mosaikon
