// The few options the program answers before it opens a window: --help and --version work
// without a display, so that packaging tools (help2man) and users on a console can ask.
#pragma once

#include <iosfwd>
#include <optional>

namespace mosaikon {

constexpr const char* kGuiProgramName = "mosaikon";

// The help text of the windowed program.
const char* GuiHelpText();

// "mosaikon VERSION".
const char* GuiVersionLine();

// Looks for --help (or -h) and --version among the arguments. When one is there, writes its
// answer to out and returns the exit code; otherwise returns nothing and the windows start.
std::optional<int> AnswerStartOptions(int argc, const char* const* argv, std::ostream& out);

} // namespace mosaikon
