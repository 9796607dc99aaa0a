// Converting against the picture itself: each cell's mode, own colour and bits are chosen for
// the smallest difference from the picture's own pixels, beside Convert, which follows its
// fixed rules on the work picture. A picture that the character screen can show exactly (only
// palette colours, each cell within one mode's colours) comes out pixel for pixel.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"

#include <optional>
#include <vector>

namespace mosaikon {

// Per pixel of the 320 x 200 picture (row by row), the cost of showing each palette colour
// there: 0 for a colour the pixel equals (red, green and blue; the fourth byte does not
// count), otherwise the squared OKLab distance, always above 0.
using ColorCosts = std::vector<std::array<float, 16>>;
// Empty for a picture that is not 320 x 200.
ColorCosts PictureColorCosts(const Picture& picture, const Palette& palette);

// Per pixel, the lowest code whose palette colour the pixel equals; nothing when a pixel
// equals none of them or the picture is not 320 x 200.
std::optional<std::vector<std::uint8_t>> PaletteCodes(const Picture& picture,
                                                      const Palette& palette);

// One way to show a cell, and its cost (the sum of the pixels' costs).
struct CellChoice {
    std::uint8_t colorRamValue = 0;
    std::array<std::uint8_t, 8> bytes{};
    double cost = 0.0;
};

// The ways of showing cell (row, column) that cost least: per own colour and mode that reaches
// the least cost, different characters only (the first, hires before multicolour and lower
// colours first, of those with the same character). Multicolour only with
// kResolutionMultiOnly (any index other than kResolutionMultiHires). A pixel pair takes, of
// the four colours, the one of least summed cost, and a hires pixel its own colour when that
// costs less than $D021; where two of the colours are the same, both ways of breaking the
// tie (the lower bit pair or the higher, the clear bit or the set one) are offered.
std::vector<CellChoice> CheapestCellChoices(const ColorCosts& costs, int row, int column,
                                            const RegisterChoice& registers, int resolutionIndex);

// Reset, SetRegisters and 1000 x AddCell with each cell's cheapest way; where a cell has
// several, the character that most other cells use too, so that the charset stays small.
// Then DrawCharImage into output. Returns the summed cost; nothing (and no change) when the
// costs are not a 320 x 200 picture's or a register code lies outside 0-15.
std::optional<double> ConvertToPicture(const ColorCosts& costs, const Palette& palette,
                                       const RegisterChoice& registers, int resolutionIndex,
                                       C64CharImage& image, Picture& output);

// Whether every cell of a picture given by its palette codes can be shown exactly with these
// shared colours (before any limit on the characters).
bool ShowsExactly(const std::vector<std::uint8_t>& codes, const RegisterChoice& registers,
                  int resolutionIndex);

// The shared colours for which ConvertToPicture's summed cost (before any reduction) is
// least: every background among the `backgrounds` most promising (the colours most pixels
// are nearest to; all 16 for 16 or more) with every pair of multicolours ($D022 below $D023,
// the order does not change the cost). The `count` best, best first. Runs on up to
// `threads` threads.
std::vector<RegisterChoice> CheapestRegisters(const ColorCosts& costs, int resolutionIndex,
                                              int count, int backgrounds = 5, int threads = 4);

struct ExactLogo {
    RegisterChoice registers{};
    C64CharImage image; // MaxChars is the limit asked for, and the set fits
    Picture output;     // equal to the picture pixel for pixel (by colour)
};

// The shared colours that show the picture exactly with at most maxChars characters: of the
// code triples that show every cell exactly, the most promising (the background most used,
// then the two multicolours) are converted, and the one with the fewest characters wins.
// Nothing when the picture is not made of palette colours, no triple shows it exactly, or
// none fits into maxChars. The triples are converted on up to `threads` threads; the choice
// is the same on any number.
std::optional<ExactLogo> FindExactLogo(const Picture& picture, const Palette& palette,
                                       int resolutionIndex, int maxChars, int threads = 6);

} // namespace mosaikon
