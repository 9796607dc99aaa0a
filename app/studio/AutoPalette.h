// The studio's "Auto" palette: the preset the picture is made of (VICE, CCS, PEPTO; else
// VICE), as --palette auto picks it, for the picture drawn by the load choices. Kept until the
// source or a load choice changes, as the choices are asked for often.
#pragma once

#include "charimage/BestLogo.h"
#include "road/Road.h"

namespace mosaikon {

class AutoPalette {
public:
    // The preset for the source drawn by the choices' load choices; VICE for an empty source.
    const PresetChoice& For(const RoadSource& source, const RoadChoices& choices);

private:
    bool valid_ = false;
    RoadSource source_;
    RoadChoices load_;
    PresetChoice preset_;
};

} // namespace mosaikon
