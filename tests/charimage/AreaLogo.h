// A photograph fixture taken through Process and ConvertArea for a layout: the area of the
// photo, its work picture, the proposed registers and the screen.
#pragma once

#include "charimage/CellConversion.h"
#include "charimage/ScreenLayout.h"
#include "palette/PaletteModel.h"
#include "reduce/Dithering.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

#include <string>

namespace mosaikon::testing {

struct AreaLogo {
    Palette palette = VicePreset();
    Picture input; // the area of the photo
    Picture work;
    RegisterChoice registers{0, 0, 0};
    AreaConversion conversion; // when converted
};

// The area of the 320 x 200 fixture, processed as the converter does; converted with the
// layout and budget when maxChars is above 0.
inline AreaLogo MakeAreaLogo(const std::string& photo, const ScreenLayout& layout,
                             int maxChars = 0) {
    AreaLogo logo;
    const auto picture = ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + photo + "-320x200.ppm");
    EXPECT_TRUE(picture) << photo;
    if (!picture)
        return logo;
    logo.input = CropArea(layout.area, *picture);
    Picture screenWork;
    ReduceColorsWith(EmbedArea(layout.area, logo.input, logo.palette[0]), screenWork, logo.palette,
                     {});
    logo.work = CropArea(layout.area, screenWork);
    logo.registers = ChooseRegisterColors(CountAreaColors(logo.work, logo.palette));
    if (maxChars > 0) {
        EXPECT_TRUE(ConvertArea(logo.work, logo.input, logo.palette, logo.registers,
                                kResolutionMultiHires, layout, maxChars, {}, logo.conversion));
    }
    return logo;
}

} // namespace mosaikon::testing
