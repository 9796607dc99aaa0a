// The whole road of one picture - Load, Process, the shared colours, Convert, Reduce and the
// closeness figures - run for a set of choices, keeping every step's result, so that a run
// after a change redoes only the steps the change reaches. The steps are the engine calls the
// converter makes, in its order, so a run gives the converter's logo for the same choices.
#pragma once

#include "charimage/BestLogo.h"
#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"
#include "charimage/CharsetCluster.h"
#include "charimage/LogoEdits.h"
#include "charimage/RegisterSearch.h"
#include "charimage/ScreenLayout.h"
#include "load/ImageKit.h"
#include "load/InputPicture.h"
#include "reduce/Dithering.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mosaikon {

// Where the road's picture comes from: a decoded picture, drawn into the 320 x 200 pane by
// the load choices, or a pane already drawn (the load choices then change nothing). Both
// are shared read-only, so a run on another thread can hold them while the windows go on.
struct RoadSource {
    std::shared_ptr<const KitImage> picture;
    std::shared_ptr<const Picture> pane;
    bool Empty() const { return !picture && !pane; }
};

// How the three shared colours are chosen: the proposal from the pixel counts, the search
// for the closest final logo, or the user's own three codes.
enum class RegisterMode { Proposal, Best, Chosen };

struct RoadChoices {
    // Load.
    int sizeIndex = kSizeFit;
    bool keepAspect = false;
    int offsetX = 0; // "Original" only; brought within the picture's bounds when drawn
    int offsetY = 0;
    // Process.
    Palette palette{};
    ProcessSettings process{};
    // The shared colours.
    RegisterMode registerMode = RegisterMode::Proposal;
    RegisterChoice chosen{0, 0, 0}; // the user's codes, for RegisterMode::Chosen
    // Convert.
    int resolutionIndex = kResolutionMultiHires;
    // Reduce: while the charset holds more than maxChars characters, when reduce is set.
    int maxChars = 256;
    bool reduce = true;
    ReduceMethod reduceMethod = ReduceMethod::Merge;
    double structureWeight = kDefaultStructureWeight;
    // Quality best: the best logo for maxChars and the resolution, made from the input picture
    // (MakeBestLogo) in place of the shared colours, Convert and Reduce above; Process still
    // makes the work picture its choices describe. Taken with the default layout only.
    bool bestQuality = false;
    // Where the logo stands and which codes it takes. Other than the default, the picture is
    // placed into the area, Process, the search, Convert and Reduce work on the area alone
    // (ConvertArea), maxChars counts the own characters and the figures are the area's.
    ScreenLayout layout;
    // Cells finished by hand (LogoEdits): they keep their character and colour RAM value, their
    // characters count in maxChars, and the rest of the logo is reduced to the characters left
    // and composed around them (ComposeWithLocks). Null or empty: no cell is locked.
    std::shared_ptr<const std::vector<LockedCell>> locks;
};

enum class RoadStep { Load, Process, Registers, Convert, Reduce, Figures };
constexpr int kRoadSteps = 6;

// What a run is told from outside it. Every member may be empty.
struct RoadControl {
    // Asked between the steps and often inside the slow ones; true ends the run at once.
    std::function<bool()> stopped;
    // How far a slow step (the search for the colours, the cluster reduction) has come, 0-1.
    std::function<void(RoadStep step, double done)> progress;
    // The output picture is finished; the figures come next.
    std::function<void()> outputReady;
};

struct RoadFigures {
    std::optional<double> difference; // output against input (PictureDifference)
    std::optional<double> workDifference;
    std::optional<double> structure; // output against input (PictureStructure)
    std::optional<double> workStructure;
};

struct RoadResult {
    Picture input;           // 320 x 200; with an area, the area at its place on black
    LoadedPicture placement; // the picture's size and the offsets it was drawn at
    Picture work;
    PixelCounts counts{};
    RegisterChoice proposal{0, 0, 0};
    RegisterChoice registers{0, 0, 0};
    std::optional<RegisterSearchResult> search; // when the colours were searched for
    std::optional<BestWay> bestWay;             // with quality best: the way that won
    int charsBefore = 0;                        // characters Convert made
    C64CharImage image;                         // after Reduce; its MaxChars is the limit
    Picture output;
    RoadFigures figures;
    // With a layout other than the default: the area's input and work pictures (W * 8 x
    // H * 8) and what ConvertArea made; image and output are its screen.
    Picture areaInput;
    Picture areaWork;
    std::optional<AreaConversion> area;
};

// Whether two sets of choices lock the same cells the same way (no locks and none alike).
bool SameLocks(const RoadChoices& a, const RoadChoices& b);

// The road's Load step: the source drawn into the 320 x 200 input picture by the load choices
// (a pane as it is), and where it was placed. On an area the picture is placed into the area's
// pane (kept in areaInput when given) and stands at its place on the palette's colour 0.
// Nothing changes for an empty source.
void PlaceSource(const RoadSource& source, const RoadChoices& choices, Picture& input,
                 LoadedPicture& placement, Picture* areaInput = nullptr);

class Road {
public:
    Road();
    ~Road();
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Runs the road, redoing only the steps whose choices (or whose earlier steps) changed
    // since the last finished step. False when stopped (the steps finished before the stop
    // are kept; the one stopped is redone next time), when the source is empty, or when
    // Convert refuses the work picture; Result() is then not a finished logo.
    bool Run(const RoadSource& source, const RoadChoices& choices, const RoadControl& control = {});

    const RoadResult& Result() const { return result_; }
    // Which steps the last run did again (by RoadStep).
    const std::array<bool, kRoadSteps>& Redone() const { return redone_; }

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
    RoadResult result_;
    std::array<bool, kRoadSteps> redone_{};
};

} // namespace mosaikon
