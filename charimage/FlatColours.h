// The colours the large flat areas of a picture need, judged by both figures: a cell whose
// pixels are all nearly one colour wants the palette colour that does best for its part of
// the structure figure (a flat area shown much darker or lighter loses the figure's
// brightness term however close its colour) and of the difference figure together, in the
// measure the best logo chooses by. The shared colours built from them give the most
// covered its own register ($D021) and the other large ones, those colour RAM cannot hold
// (8-15) first, $D022 and $D023.
#pragma once

#include "reduce/ColorReduction.h"

#include <optional>
#include <vector>

namespace mosaikon {

// A cell counts as flat when no channel of its pixels spreads wider than this.
constexpr int kFlatSpread = 16;
// A flat colour counts as large from this many cells on.
constexpr int kFlatCells = 40;

struct FlatColour {
    int code = 0;
    int cells = 0;
};

// The flat cells' colours of the 320 x 200 picture, most cells first (the lower code on a
// tie); only those of at least kFlatCells cells. A flat cell's colour is the one with the
// highest structure figure's brightness term, (2 m c + C1) / (m^2 + c^2 + C1) with m and c
// the lumas, less differencePrice times its CIEDE2000 difference to the cell's mean colour.
// Empty for another size.
std::vector<FlatColour> FlatAreaColours(const Picture& picture, const Palette& palette,
                                        double differencePrice);

// The shared colours the flat colours ask for; where they are fewer than three, the codes of
// `others` (in the order background, multicolour 1, multicolour 2) that are not taken yet
// fill the rest. Nothing when there is no flat colour.
std::optional<RegisterChoice> FlatRegisters(const std::vector<FlatColour>& flat,
                                            const RegisterChoice& others);

} // namespace mosaikon
