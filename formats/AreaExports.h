// The logo's area for the other tools of an intro: the raw parts, assembler source in the
// syntax of the assembler at hand, C source, a CharPad project, and programs that load the
// charset, the screen rows and the colour RAM rows straight into place.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/ScreenLayout.h"
#include "formats/ToolchainExports.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaikon {

// What the area exports hold: the charset as codes 0 up to the highest code used (unused codes
// zero bytes), the area's W x H screen codes and colour RAM values row by row, the registers,
// the area's place and the logo's first and last own code.
struct AreaParts {
    std::vector<std::uint8_t> charset;
    std::vector<std::uint8_t> screen;
    std::vector<std::uint8_t> colorRam;
    std::uint8_t background = 0;
    std::uint8_t multicolor1 = 0;
    std::uint8_t multicolor2 = 0;
    CellArea area;
    int firstCode = 0; // -1 (both) when the logo has no own character
    int lastCode = 0;
};
// The parts of a screen (charset index = code). At least one character goes along.
AreaParts PartsOf(const C64CharImage& screen, const CellArea& area, int firstCode, int lastCode);

bool SaveAreaRaw(const AreaParts& parts, const std::string& prefix);

enum class AsmSyntax { Tass64, Ca65, Acme, KickAss, Dasm };
const char* AsmSyntaxName(AsmSyntax syntax);
std::optional<AsmSyntax> AsmSyntaxByName(const std::string& name);

// Whether the label can stand in front of every name of the sources: a letter, then letters,
// digits and '_', at most 32 characters.
bool IsLabel(const std::string& label);
// The label made from an output file's name: its name without folder and extension, as the C
// export names its arrays.
std::string LabelFromFileName(const std::string& fileName);

// Constants LABEL_background, _multicolor1, _multicolor2, _chars, _area_x, _area_y,
// _area_width, _area_height, _first_code, _last_code, then LABEL_charset, LABEL_screen and
// LABEL_colorram, each followed by its bytes, in the syntax asked for. The bytes are the raw
// files' (PartsOf), so the source assembles to exactly them.
std::string AreaAssemblerSource(const AreaParts& parts, AsmSyntax syntax, const std::string& label);
bool SaveAreaAssembler(const AreaParts& parts, AsmSyntax syntax, const std::string& label,
                       const std::string& fileName);

// PREFIX.h and PREFIX.c with the area's arrays and its place and codes as macros.
CSource AreaCSourceFiles(const AreaParts& parts, const std::string& prefix);
bool SaveAreaCSource(const AreaParts& parts, const std::string& prefix);

// A CharPad project whose map is the area's W x H cells.
std::vector<std::uint8_t> AreaCharPadBytes(const AreaParts& parts);
bool SaveAreaCharPad(const AreaParts& parts, const std::string& fileName);

// ---- Programs that load into place ----

struct SplitAddresses {
    std::uint16_t charset = 0x2000;
    std::uint16_t screen = 0x0400;
    std::uint16_t colour = 0xD800;
};
// "$3000", "0x3000" or decimal, 0-65535.
std::optional<std::uint16_t> ParseAddress(const std::string& text);

struct SplitProgram {
    std::string name;
    std::vector<std::uint8_t> bytes; // the load address first
};
// PREFIX-charset.prg, PREFIX-screen.prg and PREFIX-colour.prg.
std::vector<std::string> SplitProgramNames(const std::string& prefix);
// PREFIX-charset.prg (the charset export at its address), PREFIX-screen.prg and
// PREFIX-colour.prg: the area's rows as whole 40-byte screen rows (the cells beside the area
// as the screen has them), loading at the address + 40 * Y. Nothing when a program would run
// past $FFFF.
std::optional<std::vector<SplitProgram>> SplitPrograms(const C64CharImage& screen,
                                                       const AreaParts& parts,
                                                       const SplitAddresses& addresses,
                                                       const std::string& prefix);
bool SaveSplitPrograms(const C64CharImage& screen, const AreaParts& parts,
                       const SplitAddresses& addresses, const std::string& prefix);

} // namespace mosaikon
