// Integer texts as the windows read them from edits and grid cells.
#pragma once

#include <optional>
#include <string_view>

namespace mosaikon {

// Accepts an optional leading '-' or '+' followed by one or more decimal digits, nothing
// else (no blanks, no hexadecimal prefix), whose value fits a signed 32-bit integer.
// The palette grid's cell check, its "Ok" and its "Save" and the load dialog's offset
// edits all read numbers through this one conversion.
std::optional<int> ParseInteger(std::string_view text);

} // namespace mosaikon
