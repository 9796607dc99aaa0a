/*
 * Answers the two questions that need no window, help and version, as text on a stream the caller
 * chooses. AnswerStartOptions walks the arguments and passes on the text of GuiHelpText or
 * GuiVersionLine; its result is an exit code, or nullopt when the program should go on starting.
 * Both texts are string literals, so the returned pointers hold for the whole run.
 */
#include "app/StartOptions.h"

#include <ostream>
#include <string_view>

#ifndef MOSAIKON_VERSION
#error "MOSAIKON_VERSION must be defined by the build"
#endif

namespace mosaikon {

const char* GuiHelpText() {
    return "Usage: mosaikon [QT-OPTION]... [PICTURE]\n"
           "  or:  mosaikon [QT-OPTION]... --studio PICTURE [CONVERSION-OPTION]...\n"
           "  or:  mosaikon [QT-OPTION]... [--studio] PROJECT.mosaikon\n"
           "Turns a picture into a Commodore 64 charset logo in a window: up to 256\n"
           "characters of 8 x 8 pixels, a 40 x 25 screen, colour RAM and the colours of\n"
           "$D021, $D022 and $D023, saved as a 4074-byte C64 program file loading at $3C00.\n"
           "\n"
           "The road is Load, Process, Convert, Reduce and Save PRG in the main window;\n"
           "the pictures' context menus export BMP files and copy to the clipboard.\n"
           "A PICTURE given opens in the main window's load dialog. The studio (Ctrl+T in\n"
           "the main window) shows the logo again at once whenever a choice changes.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Print this help and exit\n"
           "  --version      Print the version and exit\n"
           "  --studio       Open the studio on PICTURE, with any of mosaikon-cli's\n"
           "                 conversion options (--size, --keep-aspect, --offset,\n"
           "                 --palette, --dither, --dither-strength, --brightness,\n"
           "                 --registers, --resolution, --max-chars, --reduce-method,\n"
           "                 --structure-weight, --format), or on a project saved\n"
           "                 by the studio (PROJECT.mosaikon: its picture and choices)\n"
           "\n"
           "Qt's own options are accepted too, for example -platform offscreen or\n"
           "-display :1. The same conversion without windows, for scripts and many\n"
           "pictures at once, is mosaikon-cli.\n";
}

const char* GuiVersionLine() {
    // The compiler joins the two literals, so MOSAIKON_VERSION must itself be defined as a quoted
    // string.
    return "mosaikon " MOSAIKON_VERSION;
}

std::optional<int> AnswerStartOptions(int argc, const char* const* argv, std::ostream& out) {
    // Starts at 1 to pass over the program's name. The first match wins: "--version --help" prints
    // the version only.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out << GuiHelpText();
            out.flush();
            // Flushed first, so that a write that fails, as on a full disk, shows in the stream's
            // state and gives exit code 1.
            return out ? 0 : 1;
        }
        if (arg == "--version") {
            out << GuiVersionLine() << '\n';
            out.flush();
            return out ? 0 : 1;
        }
    }
    return std::nullopt;
}

} // namespace mosaikon
