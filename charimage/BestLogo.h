// The best logo the engine can make of a picture for a charset limit, whatever the way: the
// exact conversion where the picture allows it, otherwise the closest of several roads,
// never one much worse than the defaults'. Which roads it tries may change between versions;
// the defaults' road itself stays as it is.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"
#include "charimage/RegisterSearch.h"
#include "reduce/ColorReduction.h"

#include <optional>
#include <string>

namespace mosaikon {

// The roads the best logo may come from.
enum class BestWay {
    Exact,           // every pixel as in the picture
    Defaults,        // Process without dithering, the proposal, Convert, merging
    SearchedCut,     // perceptual match, the searched colours, Convert, the cluster Reduce
    PictureCut,      // the searched colours, the conversion against the picture, cluster
    PictureOnly,     // the colours cheapest for the conversion against the picture, it, cluster
    ProposalPicture, // the defaults' colours, the conversion against the picture, cluster
};
const char* BestWayName(BestWay way);

// How far from the defaults' figures the chosen logo may fall, at most.
constexpr double kBestStructureSlack = 0.02;
constexpr double kBestDifferenceSlack = 0.1;
// What the chosen logo makes as high as it can: structure minus this times the difference.
constexpr double kBestDifferencePrice = 0.03;

struct BestLogoSettings {
    int resolutionIndex = kResolutionMultiHires;
    int maxChars = 256;
};

struct BestLogo {
    BestWay way = BestWay::Defaults;
    RegisterChoice registers{};
    C64CharImage image; // its MaxChars is the limit; the set fits
    Picture output;
    int charsBefore = 0; // characters before any reduction
    // The characters and cells chosen again against the picture after the reduction
    // (RefineToPicture).
    bool refined = false;
    double difference = 0.0;
    double structure = 1.0;
    // The defaults' own logo, judged the same way, for comparison.
    double defaultsDifference = 0.0;
    double defaultsStructure = 1.0;
};

// The best logo of the 320 x 200 input picture. Progress is told as the share done; its
// returning false ends the work. Nothing when stopped or when the input is not 320 x 200.
std::optional<BestLogo> MakeBestLogo(const Picture& input, const Palette& palette,
                                     const BestLogoSettings& settings,
                                     const SearchProgress& progress = {});

// The palette preset whose colours the picture is made of: VICE, CCS, PEPTO in this order,
// the first that holds every pixel's colour; VICE when none does (exact false).
struct PresetChoice {
    std::string name; // "vice", "ccs", "pepto"
    Palette palette{};
    bool exact = false;
};
PresetChoice PresetOfPicture(const Picture& picture);

} // namespace mosaikon
