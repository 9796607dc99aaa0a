#include "charimage/BestLogo.h"

#include "charimage/CharsetCluster.h"
#include "charimage/CharsetFill.h"
#include "charimage/CharsetRefine.h"
#include "charimage/DetailWeights.h"
#include "charimage/PictureConversion.h"
#include "charimage/TaskThreads.h"
#include "palette/PaletteModel.h"
#include "reduce/Dithering.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace mosaikon {

const char* BestWayName(BestWay way) {
    switch (way) {
    case BestWay::Exact:
        return "exact";
    case BestWay::Defaults:
        return "the defaults";
    case BestWay::SearchedCut:
        return "searched colours";
    case BestWay::PictureCut:
        return "searched colours, cells against the picture";
    case BestWay::PictureOnly:
        return "colours and cells against the picture";
    case BestWay::ProposalPicture:
        return "proposed colours, cells against the picture";
    }
    return "";
}

namespace {

// How many of the colours cheapest for the conversion against the picture are reduced and
// judged.
constexpr int kPictureCandidates = 4;
// How strongly the candidates' reduction weighs the pixels that stand out from their cells
// (DetailWeights).
constexpr double kDetailStrength = 0.5;
// How much dearer the refinement that keeps each cell's colours makes a colour the cell does
// not hold (StrangerCosts), and by how much less score its logo is still taken instead of the
// plain refinement's.
constexpr double kStrangerWeight = 3.0;
constexpr double kKeepingSlack = 0.001;

// The input's side of both figures, prepared once for every candidate.
struct Judge {
    std::vector<Lab> lab;
    StructureSide side;
    void Figures(BestLogo& logo) const {
        logo.difference = PictureDifference(lab, logo.output).value_or(0.0);
        logo.structure = PictureStructure(side, logo.output).value_or(1.0);
    }
};

double Score(const BestLogo& logo) {
    return logo.structure - kBestDifferencePrice * logo.difference;
}

// The logo comes from a fixed charimage; the reduction brings it to the limit, by merging
// without pixel weights, by cluster with them.
void Finish(BestLogo& logo, int maxChars, const Picture& input, const Palette& palette,
            const std::vector<float>* pixelWeights, const ReduceProgress& progress) {
    logo.image.SetMaxChars(maxChars);
    logo.charsBefore = logo.image.GetCharCount();
    if (!logo.image.Fits()) {
        if (pixelWeights)
            ClusterKeepingDetails(logo.image, input, palette, kDefaultStructureWeight,
                                  *pixelWeights, progress);
        else
            ReduceToFit(logo.image, maxChars);
        DrawCharImage(logo.image, logo.output, palette);
    }
    logo.image.Fits();
}

// The defaults' road: Process without dithering, the proposal, Convert, merging.
std::unique_ptr<BestLogo> DefaultsLogo(const Picture& input, const Palette& palette, int resolution,
                                       int maxChars, const Judge& judge) {
    auto logo = std::make_unique<BestLogo>();
    Picture work;
    logo->registers =
        ChooseRegisterColors(ReduceColors(input, work, palette, kDitherNone, kBrightnessNormal));
    Convert(work, palette, logo->registers, resolution, logo->image, logo->output);
    Finish(*logo, maxChars, input, palette, nullptr, {});
    judge.Figures(*logo);
    return logo;
}

} // namespace

std::optional<BestLogo> MakeBestLogo(const Picture& input, const Palette& palette,
                                     const BestLogoSettings& settings,
                                     const SearchProgress& progress) {
    if (input.width != Picture::kWidth || input.height != Picture::kHeight)
        return std::nullopt;
    const auto tell = [&](double done) { return !progress || progress(done); };
    const int maxChars = settings.maxChars;
    const int resolution = settings.resolutionIndex;

    if (auto exact = FindExactLogo(input, palette, resolution, maxChars)) {
        auto logo = std::make_unique<BestLogo>();
        logo->way = BestWay::Exact;
        logo->registers = exact->registers;
        logo->image = exact->image;
        logo->output = exact->output;
        logo->charsBefore = logo->image.GetCharCount();
        logo->difference = 0.0;
        logo->structure = 1.0;
        if (!tell(1.0))
            return std::nullopt;
        // The defaults' figures are not needed to choose; they are worked out for the report.
        const Judge judge{BlurredLab(input), PrepareStructure(input)};
        const auto defaults = DefaultsLogo(input, palette, resolution, maxChars, judge);
        logo->defaultsDifference = defaults->difference;
        logo->defaultsStructure = defaults->structure;
        return std::move(*logo);
    }
    if (!tell(0.02))
        return std::nullopt;

    const Judge judge{BlurredLab(input), PrepareStructure(input)};
    std::vector<std::unique_ptr<BestLogo>> candidates;

    // The defaults: the guard every other candidate is held against.
    candidates.push_back(DefaultsLogo(input, palette, resolution, maxChars, judge));
    if (!tell(0.05))
        return std::nullopt;

    // The candidates are converted and reduced (by cluster) on threads of their own; they
    // look at `stop` only, which this thread sets when the progress says so.
    std::atomic<bool> stop{false};
    const ReduceProgress reduceProgress = [&stop](double) { return !stop.load(); };
    const ColorCosts costs = PictureColorCosts(input, palette);
    // The candidates' reduction keeps small, strong details.
    const std::vector<float> detailWeights = DetailWeights(DetailOfPixels(input), kDetailStrength);
    // The refinement that keeps each cell's colours, beside the plain one.
    const ColorCosts keepingCosts = StrangerCosts(costs, kStrangerWeight);
    // Each candidate comes three times: as the reduction leaves it and with its characters
    // and cells chosen again against the picture (RefineToPicture), which lowers the cost
    // against the picture's pixels but not always both figures, once by the plain costs and
    // once by costs that keep each cell's own colours (StrangerCosts).
    struct Trio {
        BestLogo* logo;
        BestLogo* refined;
        BestLogo* keeping;
    };
    const auto make = [&](Trio trio, bool againstPicture, const Picture* work) {
        BestLogo& logo = *trio.logo;
        if (againstPicture)
            ConvertToPicture(costs, palette, logo.registers, resolution, logo.image, logo.output);
        else
            Convert(*work, palette, logo.registers, resolution, logo.image, logo.output);
        Finish(logo, maxChars, input, palette, &detailWeights, reduceProgress);
        judge.Figures(logo);
        const auto refine = [&](BestLogo& refined, const ColorCosts& by) {
            refined = logo;
            refined.refined = true;
            if (logo.charsBefore > maxChars && !stop.load()) {
                RefineToPicture(by, resolution, refined.image);
                // The characters the refinement freed go to the cells that lose most.
                FillFreeCharacters(by, resolution, maxChars, refined.image);
                DrawCharImage(refined.image, refined.output, palette);
                judge.Figures(refined);
            }
        };
        refine(*trio.refined, costs);
        refine(*trio.keeping, keepingCosts);
        // Nearly as good and no colour carried across: the plain refinement gives way.
        if (Score(*trio.keeping) >= Score(*trio.refined) - kKeepingSlack)
            *trio.refined = *trio.keeping;
    };
    const auto add = [&](BestWay way, const RegisterChoice& registers) {
        Trio trio{};
        for (BestLogo** one : {&trio.logo, &trio.refined, &trio.keeping}) {
            auto logo = std::make_unique<BestLogo>();
            logo->way = way;
            logo->registers = registers;
            candidates.push_back(std::move(logo));
            *one = candidates.back().get();
        }
        return trio;
    };

    // Beside the search below: the colours cheapest for the conversion against the picture,
    // each through it.
    std::vector<Trio> own;
    for (const RegisterChoice& r : CheapestRegisters(costs, resolution, kPictureCandidates))
        own.push_back(add(BestWay::PictureOnly, r));
    // The defaults' own colours, through the conversion against the picture.
    own.push_back(add(BestWay::ProposalPicture, candidates.front()->registers));
    TaskThreads workers(kPictureCandidates + 3);
    for (const Trio& trio : own)
        workers.Run([&make, trio] { make(trio, true, nullptr); });

    // The perceptual match, the searched colours and the cluster Reduce, through Convert and
    // through the conversion against the picture.
    Picture work;
    const ProcessSettings perceptual{DitherMethod::None, 100, kBrightnessPerceptual};
    const RegisterChoice proposal =
        ChooseRegisterColors(ReduceColorsWith(input, work, palette, perceptual));
    RegisterSearchSettings search;
    search.resolutionIndex = resolution;
    search.maxChars = maxChars;
    search.reduceMethod = ReduceMethod::Cluster;
    search.structureWeight = kDefaultStructureWeight;
    const SearchProgress searchProgress = [&](double done) {
        if (!tell(0.05 + 0.75 * done))
            stop = true;
        return !stop.load();
    };
    const auto found =
        SearchRegisters(input, work, palette, proposal, search,
                        LogoObjective(input, kDefaultStructureWeight), searchProgress);
    if (stop || !found) {
        stop = true;
        workers.Join();
        return std::nullopt;
    }
    const Trio searched = add(BestWay::SearchedCut, found->registers);
    const Trio pictured = add(BestWay::PictureCut, found->registers);
    workers.Run([&make, &work, searched] { make(searched, false, &work); });
    workers.Run([&make, pictured] { make(pictured, true, nullptr); });
    // The work runs on; this thread tells the progress and passes a stop on.
    while (!workers.Done()) {
        if (!tell(0.85))
            stop = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    workers.Join();
    if (stop || !tell(0.98))
        return std::nullopt;

    const BestLogo& defaults = *candidates.front();
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const BestLogo& c = *candidates[i];
        const bool close = c.structure >= defaults.structure - kBestStructureSlack &&
                           c.difference <= defaults.difference + kBestDifferenceSlack;
        if (close && Score(c) > Score(*candidates[chosen]))
            chosen = i;
    }
    BestLogo& best = *candidates[chosen];
    best.defaultsDifference = defaults.difference;
    best.defaultsStructure = defaults.structure;
    return std::move(best);
}

PresetChoice PresetOfPicture(const Picture& picture) {
    const std::array<std::pair<const char*, const Palette*>, 3> presets = {
        {{"vice", &VicePreset()}, {"ccs", &CcsPreset()}, {"pepto", &PeptoPreset()}}};
    for (const auto& [name, palette] : presets)
        if (PaletteCodes(picture, *palette))
            return {name, *palette, true};
    return {"vice", VicePreset(), false};
}

} // namespace mosaikon
