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
    if (a.layout.area != b.layout.area || a.layout.pad != b.layout.pad ||
        (a.layout.pad && a.palette != b.palette))
        return false;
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
    // The limit counts even with reduction off, because the Reduce step writes it into the
    // resulting image.
    if (a.maxChars != b.maxChars || a.reduce != b.reduce)
        return false;
    // Both sides have reduction off here, so a changed method or weight has no effect.
    if (!a.reduce)
        return true;
    if (a.reduceMethod != b.reduceMethod)
        return false;
    return a.reduceMethod != ReduceMethod::Cluster || a.structureWeight == b.structureWeight;
}

// Whether the road runs on an area (or at chosen codes) rather than the plain whole screen.
bool AreaMode(const RoadChoices& choices) {
    return !choices.layout.IsDefault();
}

// Whether the cells finished by hand are kept: on the whole screen at codes 0 up. A logo on an
// area (or at chosen codes) leaves them waiting until the layout is the whole screen again.
bool LocksApply(const RoadChoices& choices) {
    return choices.locks && !choices.locks->empty() && !AreaMode(choices);
}

// The characters the cells not locked may use.
int BudgetAroundLocks(const RoadChoices& choices) {
    if (!LocksApply(choices))
        return choices.maxChars;
    return std::max(1, choices.maxChars - LockedCharCount(*choices.locks));
}

// The logo of the run with the locked cells put back in, and its output picture.
void PutLocksBack(RoadResult& result, const RoadChoices& choices) {
    if (!LocksApply(choices))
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

bool SameLocks(const RoadChoices& a, const RoadChoices& b) {
    const bool emptyA = !a.locks || a.locks->empty();
    const bool emptyB = !b.locks || b.locks->empty();
    if (emptyA || emptyB)
        return emptyA == emptyB;
    return a.locks == b.locks || *a.locks == *b.locks;
}

void PlaceSource(const RoadSource& source, const RoadChoices& choices, Picture& input,
                 LoadedPicture& placement, Picture* areaInput) {
    if (source.Empty())
        return;
    Picture ownArea;
    Picture& areaPane = areaInput != nullptr ? *areaInput : ownArea;
    if (source.picture) {
        const KitImage& picture = *source.picture;
        LoadedPicture& placed = placement;
        placed = {picture.Width(), picture.Height(), 0, 0};
        // The picture is placed into the area's pane as into 320 x 200.
        const CellArea& area = choices.layout.area;
        Picture& pane = area.Whole() ? input : areaPane;
        pane = Picture(area.w * 8, area.h * 8);
        if (choices.sizeIndex == kSizeOriginal) {
            placed.offsetX =
                ClampOffset(choices.offsetX, OffsetBounds(picture.Width(), pane.width));
            placed.offsetY =
                ClampOffset(choices.offsetY, OffsetBounds(picture.Height(), pane.height));
        }
        std::optional<TColor> pad;
        if (choices.layout.pad)
            pad = choices.palette[static_cast<std::size_t>(*choices.layout.pad)];
        DrawPicture(picture, pane, choices.sizeIndex, choices.keepAspect, placed.offsetX,
                    placed.offsetY, pad);
    } else if (!choices.layout.area.Whole()) {
        // A pane drawn already: the area's part of it.
        const Picture whole =
            source.pane->width == Picture::kWidth && source.pane->height == Picture::kHeight
                ? *source.pane
                : Picture(Picture::kWidth, Picture::kHeight, 0);
        areaPane = CropArea(choices.layout.area, whole);
        placement = {source.pane->width, source.pane->height, 0, 0};
    } else {
        input = *source.pane;
        placement = {source.pane->width, source.pane->height, 0, 0};
    }
    // The area's pane and the 320 x 200 input picture: one picture for the whole screen,
    // else the area at its place on the palette's colour 0.
    if (choices.layout.area.Whole())
        areaPane = input;
    else
        input = EmbedArea(choices.layout.area, areaPane, choices.palette[0]);
}

struct Road::Kept {
    std::array<bool, kRoadSteps> valid{};
    RoadSource source;
    RoadChoices choices;        // the choices of the steps marked valid
    RegisterChoice converted{}; // the codes Convert ran with
    C64CharImage convertedImage;
    Picture convertedOutput;
    // Whether Process ran for an area (making the area's work picture and counts) or for
    // the plain whole screen: a change between the two redoes it, even on the whole screen.
    bool processedArea = false;
    // The input picture blurred in CIELAB and prepared for the structure figure, and the
    // work picture's figures: kept while the input (or the work picture) stays.
    std::vector<Lab> inputLab;
    std::optional<StructureSide> inputSide;
    bool workFiguresValid = false;

    // Step `step` is about to be done again: it and every later step are no longer valid.
    void Invalidate(RoadStep step) {
        for (int i = static_cast<int>(step); i < kRoadSteps; ++i)
            valid[static_cast<std::size_t>(i)] = false;
        // These two derive from the input picture alone, so a change in a later step leaves them
        // usable.
        if (step <= RoadStep::Load) {
            inputLab.clear();
            inputSide.reset();
        }
        // The work figures compare the work picture with the input, so redoing either Load or
        // Process makes them stale.
        if (step <= RoadStep::Process)
            workFiguresValid = false;
    }
    bool Valid(RoadStep step) const { return valid[static_cast<std::size_t>(step)]; }
    void Done(RoadStep step) { valid[static_cast<std::size_t>(step)] = true; }
};

Road::Road() : kept_(std::make_unique<Kept>()) {}
// Defined here because unique_ptr needs the complete Kept to delete it, and the header only
// declares that type.
Road::~Road() = default;

bool Road::Run(const RoadSource& source, const RoadChoices& choices, const RoadControl& control) {
    // The best logo is made for the whole screen; a logo on an area or at chosen codes takes
    // the road of its other choices, as if they were all there is.
    if (choices.bestQuality && AreaMode(choices)) {
        RoadChoices asChosen = choices;
        asChosen.bestQuality = false;
        return Run(source, asChosen, control);
    }
    redone_ = {};
    if (source.Empty())
        return false;
    Kept& k = *kept_;
    const auto stopped = [&control] { return control.stopped && control.stopped(); };
    const auto redo = [&](RoadStep step) {
        k.Invalidate(step);
        redone_[static_cast<std::size_t>(step)] = true;
    };
    const bool bestQuality = choices.bestQuality;

    // Load.
    const bool sameSource = k.source.picture == source.picture && k.source.pane == source.pane;
    if (!k.Valid(RoadStep::Load) || !sameSource || !SameLoad(source, k.choices, choices)) {
        redo(RoadStep::Load);
        k.source = source;
        PlaceSource(source, choices, result_.input, result_.placement, &result_.areaInput);
        k.choices.layout.area = choices.layout.area;
        k.choices.layout.pad = choices.layout.pad;
        if (choices.layout.pad)
            k.choices.palette = choices.palette;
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
        !SameProcess(k.choices.process, choices.process) || k.processedArea != AreaMode(choices)) {
        redo(RoadStep::Process);
        if (AreaMode(choices)) {
            // The area at its place, the rest an exact palette colour that spreads no error
            // into it; the counts are the area's.
            if (!choices.layout.area.Whole())
                result_.input =
                    EmbedArea(choices.layout.area, result_.areaInput, choices.palette[0]);
            ReduceColorsWith(result_.input, result_.work, choices.palette, choices.process);
            result_.areaWork = CropArea(choices.layout.area, result_.work);
            result_.counts = CountAreaColors(result_.areaWork, choices.palette);
        } else {
            result_.counts =
                ReduceColorsWith(result_.input, result_.work, choices.palette, choices.process);
        }
        result_.proposal = ChooseRegisterColors(result_.counts);
        k.processedArea = AreaMode(choices);
        k.choices.palette = choices.palette;
        k.choices.process = choices.process;
        k.Done(RoadStep::Process);
    }
    if (stopped())
        return false;

    // Quality best: the shared colours, Convert and Reduce in one.
    if (bestQuality) {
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
    if (!bestQuality &&
        (!k.Valid(RoadStep::Registers) || !SameRegisterChoice(k.choices, choices) ||
         (choices.registerMode == RegisterMode::Best && k.choices.layout != choices.layout))) {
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
            if (AreaMode(choices)) {
                // Around the area both pictures show the proposed background.
                const CellArea& area = choices.layout.area;
                const TColor around =
                    choices.palette[static_cast<std::size_t>(result_.proposal.background)];
                const Picture input = EmbedArea(area, result_.areaInput, around);
                result_.search =
                    SearchRegisters(input, EmbedArea(area, result_.areaWork, around),
                                    choices.palette, result_.proposal, settings,
                                    LogoObjective(input, choices.structureWeight), progress);
            } else {
                result_.search = SearchRegisters(
                    result_.input, result_.work, choices.palette, result_.proposal, settings,
                    LogoObjective(result_.input, choices.structureWeight), progress);
            }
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
    if (!bestQuality &&
        (!k.Valid(RoadStep::Convert) || !SameRegisters(k.converted, result_.registers) ||
         k.choices.resolutionIndex != choices.resolutionIndex ||
         k.choices.layout != choices.layout)) {
        redo(RoadStep::Convert);
        k.choices.layout = choices.layout;
        k.convertedImage = C64CharImage();
        k.convertedImage.SetMaxChars(choices.maxChars);
        if (AreaMode(choices)) {
            // Convert and Reduce are one step of ConvertArea, done with Reduce; a refusal
            // shows here.
            AreaConversion refused;
            if (!ConvertArea(result_.areaWork, result_.areaInput, choices.palette,
                             result_.registers, choices.resolutionIndex, choices.layout, 1,
                             {false, ReduceMethod::Merge, 0.0, {}}, refused))
                return false;
            k.convertedImage = refused.screen;
            k.convertedOutput = refused.output;
        } else if (!Convert(result_.work, choices.palette, result_.registers,
                            choices.resolutionIndex, k.convertedImage, k.convertedOutput)) {
            return false;
        }
        k.converted = result_.registers;
        k.choices.resolutionIndex = choices.resolutionIndex;
        result_.charsBefore = k.convertedImage.GetCharCount();
        k.Done(RoadStep::Convert);
    }
    if (stopped())
        return false;

    // Reduce, while the charset does not fit.
    if (!bestQuality && (!k.Valid(RoadStep::Reduce) || !SameReduce(k.choices, choices) ||
                         !SameLocks(k.choices, choices))) {
        redo(RoadStep::Reduce);
        result_.area.reset();
        const int budget = BudgetAroundLocks(choices);
        result_.image = k.convertedImage;
        result_.image.SetMaxChars(budget);
        result_.output = k.convertedOutput;
        if (AreaMode(choices)) {
            const ReduceProgress progress = [&](double done) {
                if (control.progress)
                    control.progress(RoadStep::Reduce, done);
                return !stopped();
            };
            AreaConversion conversion;
            ConvertArea(result_.areaWork, result_.areaInput, choices.palette, result_.registers,
                        choices.resolutionIndex, choices.layout, choices.maxChars,
                        {choices.reduce, choices.reduceMethod, choices.structureWeight, progress},
                        conversion);
            if (stopped())
                return false;
            result_.charsBefore = conversion.charsBefore;
            result_.image = conversion.screen;
            result_.output = conversion.output;
            result_.area = std::move(conversion);
        } else if (!result_.image.Fits() && choices.reduce) {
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
        if (!AreaMode(choices))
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
        // With an area the figures are taken over it alone.
        const bool area = AreaMode(choices);
        const Picture& input = area ? result_.areaInput : result_.input;
        const Picture& work = area ? result_.areaWork : result_.work;
        const Picture output = area ? CropArea(choices.layout.area, result_.output) : Picture(0, 0);
        if (k.inputLab.empty())
            k.inputLab = BlurredLab(input);
        if (!k.inputSide)
            k.inputSide = PrepareStructure(input);
        RoadFigures& f = result_.figures;
        if (!k.workFiguresValid) {
            f.workDifference = PictureDifference(k.inputLab, work);
            f.workStructure = PictureStructure(*k.inputSide, work);
            k.workFiguresValid = true;
        }
        f.difference = PictureDifference(k.inputLab, area ? output : result_.output);
        f.structure = PictureStructure(*k.inputSide, area ? output : result_.output);
        k.Done(RoadStep::Figures);
    }
    return !stopped();
}

} // namespace mosaikon
