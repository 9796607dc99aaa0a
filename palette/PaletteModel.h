// The C64 colour names and the three palette presets.
#pragma once

#include "palette/Color.h"

#include <string>

namespace mosaikon {

extern const std::array<const char*, 16> ColorNames;

const Palette& VicePreset();
const Palette& CcsPreset();
const Palette& PeptoPreset();

// "A : L.red" for code 10: the code as one upper-case hex digit, " : ", the name.
std::string ColorLabel(int code);

// Where the PEPTO preset was published (shown as the PEPTO button's hint).
extern const char* const kPeptoSource;

} // namespace mosaikon
