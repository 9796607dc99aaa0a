// The road of one picture without windows: Load, Process, Convert, Reduce, Save.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/ScreenLayout.h"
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
constexpr const char* kCantLoadProject = "Can't load project!";

// Runs the whole road for parsed options: the report goes to out (unless quiet), every
// failure to err. Returns the exit code.
int RunConverter(const CliOptions& options, std::ostream& out, std::ostream& err);

// A failure's line on err: the file's name, the message and, where the engine told it, why.
void ReportFailure(std::ostream& err, const std::string& path, const char* message);

// Saves every output the options name from the logo: every file is attempted, and any failure
// makes the exit code 1. The files that carry the charset are refused while it does not fit.
// The work and input pictures (when there are any) go to --work-bmp and --input-bmp. A logo
// on an area (or at chosen codes) gives its conversion, whose parts the area's exports write.
int SaveOutputs(const CliOptions& options, C64CharImage& image, const Picture& output,
                const Picture* work, const Picture* input, std::ostream& err,
                const AreaConversion* area = nullptr);

// Parses the arguments that follow the program name and runs them: help and version go to
// out, a usage error with a line pointing to --help to err. When err is a terminal, a run of many
// pictures shows its progress there. Returns the exit code; never throws.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

} // namespace mosaikon::cli
