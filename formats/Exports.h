// The character image for use outside the program: a C64 program that shows the logo
// by itself, the raw parts for other programs, and assembler source.
#pragma once

#include "charimage/C64CharImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mosaikon {

// Where the display routine of the runnable program sits in C64 memory. The BASIC line
// `SYS main` starts at $0801; show, poll and restore are the steps of main on their own:
// show copies the logo into place and switches to it (interrupts off), poll answers
// A = 0 while SPACE is held down, restore gives the text screen back (interrupts on).
struct RunnableProgramAddresses {
    std::uint16_t load = 0;
    std::uint16_t main = 0;
    std::uint16_t show = 0;
    std::uint16_t poll = 0;
    std::uint16_t restore = 0;
    std::uint16_t data = 0; // the logo's data follows the routine from here on
};
RunnableProgramAddresses RunnableProgramLayout();

// The longest runnable program: the data file's size plus 256 bytes.
constexpr std::size_t kRunnableProgramMaxSize = kPrgFileSize + 256;

// A C64 program (load address $0801) that shows the logo until SPACE is pressed and then
// returns to BASIC. It puts the data where the data file loads ($3C00-$4BE7); only the
// characters in use travel. At most 256 characters go along, as in the data file.
std::vector<std::uint8_t> RunnableProgramBytes(const C64CharImage& image);
bool SaveRunnableProgram(const C64CharImage& image, const std::string& fileName);

// The characters in use (8 bytes each, in code order), the 1000 screen codes and the 1000
// colour RAM values, as in the data file but without load addresses.
struct RawExport {
    std::vector<std::uint8_t> charset;
    std::vector<std::uint8_t> screen;
    std::vector<std::uint8_t> colorRam;
};
RawExport RawExportBytes(const C64CharImage& image);
// The names the three raw files get: PREFIX-charset.bin, PREFIX-screen.bin, PREFIX-colour.bin.
std::string RawCharsetName(const std::string& prefix);
std::string RawScreenName(const std::string& prefix);
std::string RawColourName(const std::string& prefix);
// Writes the three files. Before anything is written every target is checked (its folder
// must be writable and it must not be a folder itself), so that a refusal leaves all three
// as they were; false when any of them is not written.
bool SaveRawExports(const C64CharImage& image, const std::string& prefix);

// "$XX": a byte as the assemblers write it.
std::string HexByte(unsigned value);
// Lines of "        DIRECTIVE $XX,$XX,...", perLine bytes each.
void AppendByteLines(std::string& out, const std::vector<std::uint8_t>& bytes, std::size_t perLine,
                     const char* directive = ".byte");

// One source file for 64tass and for ca65: constants for the three register colours and
// the number of characters, then the labels logo_charset:, logo_screen: and
// logo_colorram:, each followed by its bytes as .byte lines.
std::string AssemblerSource(const C64CharImage& image);
bool SaveAssemblerSource(const C64CharImage& image, const std::string& fileName);

} // namespace mosaikon
