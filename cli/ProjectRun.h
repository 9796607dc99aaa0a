// The converter on a studio project: the project's picture run through the road with the
// project's choices, as the studio runs it, so that every output is the studio's save.
#pragma once

#include "cli/CliOptions.h"

#include <iosfwd>

namespace mosaikon::cli {

// Reads options.project, loads its picture (relative to the project's folder) and saves the
// outputs the options name. A project that cannot be read is told with its reason on err; an
// output that would land on the project's picture is a usage error. Returns the exit code.
int RunProject(const CliOptions& options, std::ostream& out, std::ostream& err);

} // namespace mosaikon::cli
