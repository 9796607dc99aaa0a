// Process: mapping the input picture onto the 16 palette colours, with or without
// Stevenson-Arce error diffusion, and the census of the result.
#pragma once

#include "palette/Color.h"

namespace mosaikon {

// Item indices of the Brightness group.
constexpr int kBrightnessReduced = 0;
constexpr int kBrightnessNormal = 1;
// Item indices of the Dithering group.
constexpr int kDitherStevensonArce = 0;
constexpr int kDitherNone = 1;

struct Weights {
    double r;
    double g;
    double b;
};

// "Reduced" (0) gives 0.299, 0.587, 0.114; every other index gives 1, 1, 1.
Weights BrightnessWeights(int brightnessIndex);

// The palette index nearest to the working pixel (channels may lie outside 0-255).
// Search starts at best 765 with index 0 and takes only strictly smaller distances.
int NearestPaletteIndex(int r, int g, int b, const Weights& w, const Palette& palette);

using PixelCounts = std::array<int, 16>;

// Reduces the 320 x 200 input picture into the work picture (resized to 320 x 200,
// every fourth byte 0) and returns the pixel count per palette index (sum 64000).
PixelCounts ReduceColors(const Picture& input, Picture& work, const Palette& palette,
                         int ditheringIndex, int brightnessIndex);

struct RegisterChoice {
    int background;  // $D021
    int multicolor1; // $D022
    int multicolor2; // $D023
};

// The proposal from the pixel counts: the most used colour (lowest code on a tie)
// as background, then the most used of the rest (highest code on a tie) twice.
RegisterChoice ChooseRegisterColors(const PixelCounts& counts);

} // namespace mosaikon
