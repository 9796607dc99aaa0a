#include "road/Road.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mosaikon {

namespace {

bool SameRegisters(const RegisterChoice& a, const RegisterChoice& b) {
    return a.background == b.background && a.multicolor1 == b.multicolor1 &&
           a.multicolor2 == b.multicolor2;
}

bool SameProcess(const ProcessSettings& a, const ProcessSettings& b) {
    return a.dither == b.dither && a.strength == b.strength &&
           a.brightnessIndex == b.brightnessIndex;
}

// The choices that shape the input picture: the offsets count in "Original" only, keeping
// the aspect in "Fit" only, and none of them for a pane drawn already.
bool SameLoad(const RoadSource& source, const RoadChoices& a, const RoadChoices& b) {
    if (!source.picture)
        return true;
    if (a.sizeIndex != b.sizeIndex)
        return false;
    if (a.sizeIndex == kSizeOriginal)
        return a.offsetX == b.offsetX && a.offsetY == b.offsetY;
    return a.keepAspect == b.keepAspect;
}

// The choices Reduce depends on; the structure weight counts for cluster only.
bool SameReduce(const RoadChoices& a, const RoadChoices& b) {
    if (a.maxChars != b.maxChars || a.reduce != b.reduce)
        return false;
    if (!a.reduce)
        return true;
    if (a.reduceMethod != b.reduceMethod)
        return false;
    return a.reduceMethod != ReduceMethod::Cluster || a.structureWeight == b.structureWeight;
}

bool SameLocks(const RoadChoices& a, const RoadChoices& b) {
    const bool emptyA = !a.locks || a.locks->empty();
    const bool emptyB = !b.locks || b.locks->empty();
    if (emptyA || emptyB)
        return emptyA == emptyB;
    return a.locks == b.locks || *a.locks == *b.locks;
}

// The characters the cells not locked may use.
int BudgetAroundLocks(const RoadChoices& choices) {
    if (!choices.locks || choices.locks->empty())
        return choices.maxChars;
    return std::max(1, choices.maxChars - LockedCharCount(*choices.locks));
}

// The logo of the run with the locked cells put back in, and its output picture.
void PutLocksBack(RoadResult& result, const RoadChoices& choices) {
    if (!choices.locks || choices.locks->empty())
        return;
    result.image = ComposeWithLocks(result.image, *choices.locks);
    result.image.SetMaxChars(choices.maxChars);
    result.image.Fits();
    DrawCharImage(result.image, result.output, choices.palette);
}

void KeepReduceChoices(RoadChoices& kept, const RoadChoices& choices) {
    kept.locks = choices.locks;
    kept.maxChars = choices.maxChars;
    kept.reduce = choices.reduce;
    kept.reduceMethod = choices.reduceMethod;
    kept.structureWeight = choices.structureWeight;
}

bool SameRegisterChoice(const RoadChoices& a, const RoadChoices& b) {
    if (a.bestQuality != b.bestQuality)
        return false;
    if (a.bestQuality)
        return a.resolutionIndex == b.resolutionIndex && a.maxChars == b.maxChars &&
               SameLocks(a, b);
    if (a.registerMode != b.registerMode)
        return false;
    switch (a.registerMode) {
    case RegisterMode::Proposal:
        return true;
    case RegisterMode::Chosen:
        return SameRegisters(a.chosen, b.chosen);
    case RegisterMode::Best:
        // The search judges the final logo: Convert's and Reduce's choices count too, and
        // the structure weight with any reduction, as its objective weighs structure.
        return a.resolutionIndex == b.resolutionIndex && SameReduce(a, b) &&
               a.structureWeight == b.structureWeight;
    }
    return false;
}

} // namespace

struct Road::Kept {
    std::array<bool, kRoadSteps> valid{};
    RoadSource source;
    RoadChoices choices;        // the choices of the steps marked valid
    RegisterChoice converted{}; // the codes Convert ran with
    C64CharImage convertedImage;
    Picture convertedOutput;
    // The input picture blurred in CIELAB and prepared for the structure figure, and the
    // work picture's figures: kept while the input (or the work picture) stays.
    std::vector<Lab> inputLab;
    std::optional<StructureSide> inputSide;
    bool workFiguresValid = false;

    // Step `step` is about to be done again: it and every later step are no longer valid.
    void Invalidate(RoadStep step) {
        for (int i = static_cast<int>(step); i < kRoadSteps; ++i)
            valid[static_cast<std::size_t>(i)] = false;
        if (step <= RoadStep::Load) {
            inputLab.clear();
            inputSide.reset();
        }
        if (step <= RoadStep::Process)
            workFiguresValid = false;
    }
    bool Valid(RoadStep step) const { return valid[static_cast<std::size_t>(step)]; }
    void Done(RoadStep step) { valid[static_cast<std::size_t>(step)] = true; }
};

Road::Road() : kept_(std::make_unique<Kept>()) {}
Road::~Road() = default;

bool Road::Run(const RoadSource& source, const RoadChoices& choices, const RoadControl& control) {
    redone_ = {};
    if (source.Empty())
        return false;
    Kept& k = *kept_;
    const auto stopped = [&control] { return control.stopped && control.stopped(); };
    const auto redo = [&](RoadStep step) {
        k.Invalidate(step);
        redone_[static_cast<std::size_t>(step)] = true;
    };

    // Load.
    const bool sameSource = k.source.picture == source.picture && k.source.pane == source.pane;
    if (!k.Valid(RoadStep::Load) || !sameSource || !SameLoad(source, k.choices, choices)) {
        redo(RoadStep::Load);
        k.source = source;
        if (source.picture) {
            const KitImage& picture = *source.picture;
            LoadedPicture& placed = result_.placement;
            placed = {picture.Width(), picture.Height(), 0, 0};
            if (choices.sizeIndex == kSizeOriginal) {
                placed.offsetX =
                    ClampOffset(choices.offsetX, OffsetBounds(picture.Width(), Picture::kWidth));
                placed.offsetY =
                    ClampOffset(choices.offsetY, OffsetBounds(picture.Height(), Picture::kHeight));
            }
            DrawPicture(picture, result_.input, choices.sizeIndex, choices.keepAspect,
                        placed.offsetX, placed.offsetY);
        } else {
            result_.input = *source.pane;
            result_.placement = {source.pane->width, source.pane->height, 0, 0};
        }
        k.choices.sizeIndex = choices.sizeIndex;
        k.choices.keepAspect = choices.keepAspect;
        k.choices.offsetX = choices.offsetX;
        k.choices.offsetY = choices.offsetY;
        k.Done(RoadStep::Load);
    }
    if (stopped())
        return false;

    // Process.
    if (!k.Valid(RoadStep::Process) || k.choices.palette != choices.palette ||
        !SameProcess(k.choices.process, choices.process)) {
        redo(RoadStep::Process);
        result_.counts =
            ReduceColorsWith(result_.input, result_.work, choices.palette, choices.process);
        result_.proposal = ChooseRegisterColors(result_.counts);
        k.choices.palette = choices.palette;
        k.choices.process = choices.process;
        k.Done(RoadStep::Process);
    }
    if (stopped())
        return false;

    // Quality best: the shared colours, Convert and Reduce in one.
    if (choices.bestQuality) {
        if (!k.Valid(RoadStep::Reduce) || !SameRegisterChoice(k.choices, choices)) {
            redo(RoadStep::Registers);
            redone_[static_cast<std::size_t>(RoadStep::Convert)] = true;
            redone_[static_cast<std::size_t>(RoadStep::Reduce)] = true;
            const SearchProgress progress = [&](double done) {
                if (control.progress)
                    control.progress(RoadStep::Registers, done);
                return !stopped();
            };
            auto best =
                MakeBestLogo(result_.input, choices.palette,
                             {choices.resolutionIndex, BudgetAroundLocks(choices)}, progress);
            if (!best || stopped())
                return false;
            result_.search.reset();
            result_.bestWay = best->way;
            result_.registers = best->registers;
            result_.charsBefore = best->charsBefore;
            result_.image = best->image;
            result_.output = best->output;
            PutLocksBack(result_, choices);
            k.choices.bestQuality = true;
            k.choices.locks = choices.locks;
            k.choices.resolutionIndex = choices.resolutionIndex;
            k.choices.maxChars = choices.maxChars;
            k.Done(RoadStep::Registers);
            k.Done(RoadStep::Convert);
            k.Done(RoadStep::Reduce);
        }
    }

    // The shared colours.
    if (!choices.bestQuality &&
        (!k.Valid(RoadStep::Registers) || !SameRegisterChoice(k.choices, choices))) {
        redo(RoadStep::Registers);
        result_.search.reset();
        result_.bestWay.reset();
        result_.registers = result_.proposal;
        if (choices.registerMode == RegisterMode::Chosen) {
            result_.registers = choices.chosen;
        } else if (choices.registerMode == RegisterMode::Best) {
            RegisterSearchSettings settings;
            settings.resolutionIndex = choices.resolutionIndex;
            settings.maxChars = choices.maxChars;
            if (choices.reduce)
                settings.reduceMethod = choices.reduceMethod;
            else
                settings.reduceMethod.reset();
            settings.structureWeight = choices.structureWeight;
            const SearchProgress progress = [&](double done) {
                if (control.progress)
                    control.progress(RoadStep::Registers, done);
                return !stopped();
            };
            result_.search = SearchRegisters(
                result_.input, result_.work, choices.palette, result_.proposal, settings,
                LogoObjective(result_.input, choices.structureWeight), progress);
            if (stopped())
                return false;
            if (result_.search)
                result_.registers = result_.search->registers;
        }
        k.choices.bestQuality = false;
        k.choices.registerMode = choices.registerMode;
        k.choices.chosen = choices.chosen;
        k.choices.resolutionIndex = choices.resolutionIndex;
        KeepReduceChoices(k.choices, choices);
        k.Done(RoadStep::Registers);
    }
    if (stopped())
        return false;

    // Convert.
    if (!choices.bestQuality &&
        (!k.Valid(RoadStep::Convert) || !SameRegisters(k.converted, result_.registers) ||
         k.choices.resolutionIndex != choices.resolutionIndex)) {
        redo(RoadStep::Convert);
        k.convertedImage = C64CharImage();
        k.convertedImage.SetMaxChars(choices.maxChars);
        if (!Convert(result_.work, choices.palette, result_.registers, choices.resolutionIndex,
                     k.convertedImage, k.convertedOutput))
            return false;
        k.converted = result_.registers;
        k.choices.resolutionIndex = choices.resolutionIndex;
        result_.charsBefore = k.convertedImage.GetCharCount();
        k.Done(RoadStep::Convert);
    }
    if (stopped())
        return false;

    // Reduce, while the charset does not fit.
    if (!choices.bestQuality && (!k.Valid(RoadStep::Reduce) || !SameReduce(k.choices, choices) ||
                                 !SameLocks(k.choices, choices))) {
        redo(RoadStep::Reduce);
        const int budget = BudgetAroundLocks(choices);
        result_.image = k.convertedImage;
        result_.image.SetMaxChars(budget);
        result_.output = k.convertedOutput;
        if (!result_.image.Fits() && choices.reduce) {
            const ReduceProgress progress = [&](double done) {
                if (control.progress)
                    control.progress(RoadStep::Reduce, done);
                return !stopped();
            };
            ReduceWithMethod(choices.reduceMethod, result_.image, budget, result_.input,
                             choices.palette, choices.structureWeight, progress);
            if (stopped())
                return false;
            DrawCharImage(result_.image, result_.output, choices.palette);
        }
        result_.image.SetMaxChars(choices.maxChars);
        PutLocksBack(result_, choices);
        KeepReduceChoices(k.choices, choices);
        k.Done(RoadStep::Reduce);
    }
    if (control.outputReady)
        control.outputReady();
    if (stopped())
        return false;

    // The closeness figures.
    if (!k.Valid(RoadStep::Figures)) {
        redo(RoadStep::Figures);
        if (k.inputLab.empty())
            k.inputLab = BlurredLab(result_.input);
        if (!k.inputSide)
            k.inputSide = PrepareStructure(result_.input);
        RoadFigures& f = result_.figures;
        if (!k.workFiguresValid) {
            f.workDifference = PictureDifference(k.inputLab, result_.work);
            f.workStructure = PictureStructure(*k.inputSide, result_.work);
            k.workFiguresValid = true;
        }
        f.difference = PictureDifference(k.inputLab, result_.output);
        f.structure = PictureStructure(*k.inputSide, result_.output);
        k.Done(RoadStep::Figures);
    }
    return !stopped();
}

} // namespace mosaikon
