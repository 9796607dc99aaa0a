// Reading a CharPad project back as a logo: the character-mode map of its cells, with their
// characters and colours, and the shared colours.
//
// Read are the project file versions 5 (CharPad 2.0-2.3), 6 (2.6), 7 (2.8 and later, what
// `--ctm` writes and CharPad Free saves), 8 (CharPad C64 3.0) and 9 (CharPad C64 Pro 3.5 and
// later), in hires or multicolour text mode, with or without tiles (a tiled map is laid out
// into its characters), and every colouring: one colour for the whole project, per tile,
// per character. The map may be up to 40 x 25 cells; a smaller one is the logo's area, at the
// top left of the screen (its first cell the screen's first, as the map's first row and
// column are where CharPad shows them), and the cells around it show the fill character: an
// empty one (the lowest code whose bytes are empty, else a code no cell of the map takes) in
// colour RAM value 0, as an area's fill is by default.
//
// Refused with the reason: other versions, extended colour and bitmap modes, a map larger
// than the screen, a colour a cell cannot take (a hires project's colours 8-15, which a C64
// screen in multicolour mode shows as multicolour cells), more than 256 different
// characters on the screen, and every file whose blocks do not add up.
#pragma once

#include "formats/LogoFile.h"

#include <cstddef>
#include <cstdint>

namespace mosaikon {

// A file starting with "CTM" is taken for a CharPad project.
bool IsCharPadProject(const std::uint8_t* data, std::size_t size);

// No project file larger than this is read.
constexpr std::size_t kMaxCharPadProjectBytes = 16 * 1024 * 1024;

// The logo the project shows. Screen codes 0-255 are the project's own character numbers;
// a cell of a higher number takes the lowest code of a character with the same bytes (the
// coloured copies `--ctm` writes), or else a code no cell of the map uses. A logo written
// with `--ctm` thus reads back to the same data file, as long as its characters in use are
// different from each other (as in every logo the program makes).
LogoReadResult ReadCharPadProject(const std::uint8_t* data, std::size_t size);

} // namespace mosaikon
