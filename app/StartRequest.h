// What the windowed program is asked to open from its command line: nothing (the main
// window), a picture (in the main window's load dialog), the studio on a picture with the
// converter's conversion options, or the studio on a project (a .mosaikon file, with or
// without --studio: the desktop entry passes a double-clicked project as a picture). Read before Qt
// starts, so that a usage error is told on the console without a display.
#pragma once

#include "app/studio/StudioWindow.h"
#include "cli/CliOptions.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

struct StartRequest {
    enum class Kind { Windows, Picture, Studio, Project, UsageError };
    Kind kind = Kind::Windows;
    std::string picture;     // Picture and Studio; the project file for Project
    cli::CliOptions options; // Studio: the conversion options
    std::string message;     // UsageError: why
};

// The arguments after the program's name, Qt's own options (-platform offscreen, -style
// Fusion, ...) skipped wherever they stand.
StartRequest ParseStartRequest(const std::vector<std::string>& args);

// "Usage: mosaikon ..." and where to read more, for the line after a usage error.
std::string GuiUsageLine();

// The studio's start for a request: the picture and the choices the options give. The
// palette is a preset, "auto" (the studio's "Auto") or a palette file; a palette file that
// cannot be read leaves the VICE palette and is told in `paletteFailure`.
StudioStart StudioStartFor(const StartRequest& request, bool& paletteFailure);

} // namespace mosaikon
