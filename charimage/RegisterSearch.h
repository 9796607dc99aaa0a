// The three shared colours ($D021, $D022, $D023) found by search: the codes whose final logo,
// after Convert and after the reduction to the charset limit, is closest to the input picture.
#pragma once

#include "charimage/CellConversion.h"
#include "charimage/CharsetCluster.h"
#include "reduce/PaletteDifference.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mosaikon {

// A finished output picture as the search judges it: the objective it makes as low as it
// can, and the difference figure (PictureDifference against the input picture), which it
// never lets rise above the proposal's.
struct OutputJudgement {
    double objective = 0.0;
    double difference = 0.0;
    double structure = 1.0; // the structure figure, where the search measures it (bothFigures)
};
using OutputScore = std::function<OutputJudgement(const Picture& output)>;

// The cluster Reduce's objective for a whole picture, the one place where the search's aim
// is set: the difference figure against the input picture (blurred once) plus the mean of
// the structure term ClusterToFit adds to each pixel's colour cost at structureWeight
// (StructureLoss). At weight 0 the objective is the difference figure alone.
OutputScore LogoObjective(const Picture& input, double structureWeight);
// The same objective with the difference figure from `difference` (made for the same input
// picture): the same numbers, faster for many outputs of one palette.
OutputScore LogoObjective(std::shared_ptr<const PaletteDifference> difference, const Picture& input,
                          double structureWeight);

struct RegisterSearchSettings {
    int resolutionIndex = kResolutionMultiHires;
    int maxChars = 256;
    // The reduction each candidate gets when its charset does not fit; nothing: every
    // candidate is judged unreduced.
    std::optional<ReduceMethod> reduceMethod = ReduceMethod::Merge;
    // The structure weight of the cluster Reduce the candidates get.
    double structureWeight = kDefaultStructureWeight;
    // When set, the reduced candidates are judged by both figures: this gives the structure
    // figure (PictureStructure against the input) of a final output picture; a candidate
    // whose structure falls more than structureSlack below the proposal's, or whose
    // difference figure is above the proposal's, is left out, and of the rest the highest
    // structure less differencePrice times the difference wins.
    std::function<double(const Picture& output)> bothFigures{};
    double structureSlack = 0.02;
    double differencePrice = 0.03;
    // The threads the search runs on, the calling one included (one where the machine has
    // a single core); the outcome does not depend on them.
    int threads = 2;
};

// Called often with the share done (0-1); returning false ends the search at once.
using SearchProgress = std::function<bool(double done)>;

struct RegisterSearchResult {
    RegisterChoice registers{};
    OutputJudgement judged{}; // the chosen codes' final output picture
    RegisterChoice proposal{};
    OutputJudgement proposalJudged{}; // the proposal's, judged the same way
    int checked = 0;                  // candidates taken through the real Convert and score
    // The reduced candidates other than the chosen one (the proposal among them when not
    // chosen), best first as the search ranks them.
    std::vector<RegisterChoice> others;
};

// How many candidates the cheap estimate hands on to the real Convert and score, and how
// many of the best of those (besides the proposal) are reduced and judged again.
constexpr int kUnreducedCandidates = 10;
constexpr int kReducedCandidatesMerge = 8;
constexpr int kReducedCandidatesCluster = 3;

// The search. Every one of the 4096 code triples is estimated from the cells' exact Convert
// results (per cell, from a few tables that depend only on the work picture and the codes)
// and a cheap pair-by-pair colour difference to the blurred input; the best of them, and the
// proposal, are then taken through Convert, the reduction and `score`, and the lowest
// objective whose difference figure is not higher than the proposal's wins: never codes
// whose final picture is further from the input, or lower in objective, than the
// proposal's. Nothing when cancelled, or when the work picture is not 320 x 200 or the
// proposal holds a code outside 0-15.
std::optional<RegisterSearchResult>
SearchRegisters(const Picture& input, const Picture& work, const Palette& palette,
                const RegisterChoice& proposal, const RegisterSearchSettings& settings,
                const OutputScore& score, const SearchProgress& progress = {});

// The final output picture of one choice, as the search judges it: Convert, then the
// reduction when the charset does not fit. False when Convert refuses.
bool FinalOutput(const Picture& input, const Picture& work, const Palette& palette,
                 const RegisterChoice& registers, const RegisterSearchSettings& settings,
                 Picture& output, int* charsBefore = nullptr);

// The cheap estimate's view of one cell: the colour code each pixel shows after Convert,
// [y][x]. Agrees with ConvertCell rendered through DrawCharImage whenever every work pixel
// is a palette colour (exposed for the tests). A code outside 0-15 counts as 0.
using CellCodes = std::array<std::array<std::uint8_t, 8>, 8>;
CellCodes EstimatedCell(const Picture& work, int row, int column, const Palette& palette,
                        const RegisterChoice& registers, int resolutionIndex);

} // namespace mosaikon
