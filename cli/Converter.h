// The road of one picture without windows: Load, Process, Convert, Reduce, Save.
#pragma once

#include "cli/CliOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace mosaikon::cli {

// The messages the windows show, written to the error stream.
constexpr const char* kCantLoadPicture = "Can't load selected picture!";
constexpr const char* kCantLoadPalette = "Can't load selected palette!";
constexpr const char* kCantSavePicture = "Can't save picture!";
constexpr const char* kCantLoadLogo = "Can't load logo!";

// Runs the whole road for parsed options: the report goes to out (unless quiet), every
// failure to err. Returns the exit code.
int RunConverter(const CliOptions& options, std::ostream& out, std::ostream& err);

// Parses the arguments that follow the program name and runs them: help and version go to
// out, a usage error with the usage text to err. When err is a terminal, a run of many
// pictures shows its progress there. Returns the exit code; never throws.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

} // namespace mosaikon::cli
