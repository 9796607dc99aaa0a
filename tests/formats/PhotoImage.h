// A photograph fixture taken through Process, Convert and Reduce as the windows do.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"
#include "palette/PaletteModel.h"
#include "tests/support/PpmFile.h"

#include <memory>
#include <string>

namespace mosaikon::testing {

// The 320 x 200 fixture of the photo with the VICE palette and the proposed registers,
// reduced to fit maxChars; an empty image when the fixture cannot be read.
inline std::unique_ptr<C64CharImage> PhotoCharImage(const std::string& photo, int dithering,
                                                    int resolution, int maxChars) {
    auto image = std::make_unique<C64CharImage>();
    const auto input = ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + photo + "-320x200.ppm");
    if (!input)
        return image;
    const int brightness = dithering == kDitherNone ? kBrightnessNormal : kBrightnessReduced;
    Picture work;
    const RegisterChoice registers =
        ChooseRegisterColors(ReduceColors(*input, work, VicePreset(), dithering, brightness));
    Picture output;
    if (!Convert(work, VicePreset(), registers, resolution, *image, output))
        return image;
    image->SetMaxChars(maxChars);
    ReduceToFit(*image, maxChars);
    return image;
}

} // namespace mosaikon::testing
