// The converter's command line that makes the logo of a set of choices: what "Copy converter
// command" puts on the clipboard.
#pragma once

#include "road/Road.h"

#include <bitset>
#include <string>
#include <vector>

namespace mosaikon {

// The files the choices came from, which the choices themselves do not name.
struct ConverterFiles {
    std::string picture;
    std::string paletteFile; // for a palette that is no preset
    std::string fontFile;    // for the layout's font
};

struct ConverterCommand {
    std::vector<std::string> args; // after the program's name
    // A palette or a font that no file given holds: the command names none for it.
    bool unnamedPalette = false;
    bool unnamedFont = false;
};

// "mosaikon-cli" options for the choices: each choice that differs from the converter's
// default, so that the converter makes exactly the logo the road makes.
ConverterCommand ConverterCommandFor(const RoadChoices& choices, const ConverterFiles& files);

// The command as one line for a POSIX shell: the program's name, then every argument, quoted
// where the shell would otherwise change it.
std::string ShellLine(const std::string& program, const std::vector<std::string>& args);

// "0-63,96,224-255": the codes, runs of three or more as ranges.
std::string CodeListText(const std::bitset<kCodeCount>& codes);

} // namespace mosaikon
