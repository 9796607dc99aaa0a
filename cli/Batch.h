// Many pictures in one run: output names made from each picture's name, several pictures
// converted at a time, one report block per picture, a count at the end and a progress bar.
#pragma once

#include "cli/CliOptions.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon::cli {

// What an output file name holds in place of the picture's name.
constexpr const char* kNamePlaceholder = "{name}";

// An output option: its flag, where its file name is kept, and the files it writes from that
// name.
struct OutputOption {
    const char* flag;
    std::optional<std::string> CliOptions::*file;
    std::vector<std::string> (*written)(const std::string& name);
};

// Every output option of the converter.
const std::vector<OutputOption>& OutputOptions();

// The picture's file name without folder and extension: what {name} stands for.
std::string PictureName(const std::string& picture);

// The options of one picture's conversion: that picture, and {name} in every output replaced.
CliOptions OptionsForPicture(const CliOptions& options, const std::string& picture);

// The output names of a run: with more than one picture every output given must hold
// {name}, and no picture's {name} may be empty, "." or "..". No two outputs may land in one
// file (after {name}, the raw and C suffixes, links, hard links and linked folders), whether
// of one picture or of two, and no output may land on a picture of the run (or the logo read
// back). Looks where the names lead, reads and writes no file. Returns the reason for
// refusing, or "" when the names are fine.
std::string CheckOutputNames(const CliOptions& options);

// The progress line: a bar, pictures done of total, time elapsed and the estimated rest.
std::string ProgressText(int done, int total, double elapsedSeconds);

// Converts every picture of the options, `jobs` at a time. One picture runs as a single
// conversion always has. With more, each picture's report goes to out as one block headed by
// its name, its errors to err, each line naming the picture; the run ends with the line
// "N converted, M failed". With showProgress, err also carries a progress line, redrawn in
// place. Returns 0 when every picture was converted and saved, 1 otherwise.
int RunPictures(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

} // namespace mosaikon::cli
