/*
 * Works out and keeps the palette preset for a placed picture, so that only a new source or load
 * choice costs another placing and matching.
 */
#include "app/studio/AutoPalette.h"

#include "palette/PaletteModel.h"

namespace mosaikon {

const PresetChoice& AutoPalette::For(const RoadSource& source, const RoadChoices& choices) {
    // Besides the source, only the four load fields are compared; a change of another choice gives
    // the kept preset.
    const bool same = valid_ && source_.picture == source.picture && source_.pane == source.pane &&
                      load_.sizeIndex == choices.sizeIndex &&
                      load_.keepAspect == choices.keepAspect && load_.offsetX == choices.offsetX &&
                      load_.offsetY == choices.offsetY;
    if (same)
        return preset_;
    source_ = source;
    load_ = choices;
    valid_ = true;
    if (source.Empty()) {
        preset_ = {"vice", VicePreset(), false};
        return preset_;
    }
    Picture input;
    LoadedPicture placement;
    PlaceSource(source, choices, input, placement);
    preset_ = PresetOfPicture(input);
    return preset_;
}

} // namespace mosaikon
