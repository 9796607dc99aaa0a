/*
 * Exports a rectangular area of a converted C64 screen as raw files, assembler source, C source, a
 * CharPad project or separate loadable programs. PartsOf first copies the colours, the character
 * set and the area's cells into an AreaParts, which the exporters then turn into bytes or text.
 * The split programs also need the full screen, since they store whole rows. Building the content
 * is kept apart from saving it, and the saving functions hand over pointers into buffers that must
 * stay alive until the write returns.
 */
#include "formats/AreaExports.h"

#include "files/FileWrite.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"

#include <algorithm>
#include <cstdio>

namespace mosaikon {

namespace {

// How one assembler writes the parts of the source.
struct Dialect {
    const char* comment;  // starts a comment line
    const char* constant; // in front of NAME = VALUE
    const char* assign;   // between the name and the value
    const char* colon;    // after a label
    const char* bytes;    // the directive of a byte list
};

// The 64tass and ca65 cases leave the switch to share the last return, which also serves a value
// outside the enumeration. A new syntax needs its own case here unless that form suits it.
Dialect DialectOf(AsmSyntax syntax) {
    switch (syntax) {
    case AsmSyntax::Acme:
        return {";", "", " = ", "", "!byte"};
    case AsmSyntax::KickAss:
        return {"//", ".const ", " = ", ":", ".byte"};
    case AsmSyntax::Dasm:
        return {";", "", " equ ", "", "dc.b"};
    case AsmSyntax::Tass64:
    case AsmSyntax::Ca65:
        break;
    }
    return {";", "", " = ", ":", ".byte"};
}

// Empty for an empty path or one ending in '/', which is how the saving functions recognise a
// prefix that names no file.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names the source and the C export give the area's place and codes.
std::vector<std::pair<std::string, int>> PlaceConstants(const AreaParts& parts) {
    // Each suffix begins with an underscore because it is joined directly to a label: "logo" gives
    // "logo_area_x".
    return {{"_area_x", parts.area.x},        {"_area_y", parts.area.y},
            {"_area_width", parts.area.w},    {"_area_height", parts.area.h},
            {"_first_code", parts.firstCode}, {"_last_code", parts.lastCode}};
}

// Carries the area's size but not its position or its first and last code; an export that needs
// those takes them from PlaceConstants.
LogoData DataOf(const AreaParts& parts) {
    LogoData data;
    data.registers = {parts.background, parts.multicolor1, parts.multicolor2};
    data.charset = parts.charset;
    data.screen = parts.screen;
    data.colorRam = parts.colorRam;
    data.width = parts.area.w;
    data.height = parts.area.h;
    return data;
}

// Changes ASCII letters only, whatever the locale, which is enough for the fixed suffixes it is
// given.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// The area must lie inside the screen, because its cells are looked up without a range check. An
// area of zero width or height gives empty screen and colour lists but still a character set.
AreaParts PartsOf(const C64CharImage& screen, const CellArea& area, int firstCode, int lastCode) {
    AreaParts parts;
    parts.background = screen.BackgroundColor;
    parts.multicolor1 = screen.Multicolor1;
    parts.multicolor2 = screen.Multicolor2;
    parts.area = area;
    parts.firstCode = firstCode;
    parts.lastCode = lastCode;
    // At least one character is exported even for a count of 0, so the highest code, chars - 1,
    // cannot wrap below zero in the assembler header.
    const int chars = std::clamp(screen.CharCount, 1, kPrgCharsetCapacity);
    for (int code = 0; code < chars; ++code) {
        const auto& bytes = screen.Charset[static_cast<std::size_t>(code)];
        parts.charset.insert(parts.charset.end(), bytes.begin(), bytes.end());
    }
    for (int row = area.y; row < area.y + area.h; ++row)
        for (int column = area.x; column < area.x + area.w; ++column) {
            // Cells are stored row after row: on a 40-column screen, row 2, column 5 is cell 85.
            const auto cell = static_cast<std::size_t>(row * kScreenColumns + column);
            // Screen memory holds one byte per cell, so just the low eight bits of the code are
            // kept.
            parts.screen.push_back(static_cast<std::uint8_t>(screen.ScreenCodes[cell] & 0xFF));
            parts.colorRam.push_back(screen.ColorRam[cell]);
        }
    return parts;
}

bool SaveAreaRaw(const AreaParts& parts, const std::string& prefix) {
    if (FileNameOf(prefix).empty())
        return false;
    // The three entries point into parts, so nothing is copied. They go through one call so that a
    // target refused by the checks stops the save before the first file is written.
    return WriteWholeFiles({{RawCharsetName(prefix), parts.charset.data(), parts.charset.size()},
                            {RawScreenName(prefix), parts.screen.data(), parts.screen.size()},
                            {RawColourName(prefix), parts.colorRam.data(), parts.colorRam.size()}});
}

const char* AsmSyntaxName(AsmSyntax syntax) {
    switch (syntax) {
    case AsmSyntax::Tass64:
        return "64tass";
    case AsmSyntax::Ca65:
        return "ca65";
    case AsmSyntax::Acme:
        return "acme";
    case AsmSyntax::KickAss:
        return "kickass";
    case AsmSyntax::Dasm:
        return "dasm";
    }
    return "64tass";
}

// Matches the exact spelling, case included, and takes it from AsmSyntaxName so that the two
// cannot disagree. A new syntax must also be added to the list in this loop, or its name will not
// be found.
std::optional<AsmSyntax> AsmSyntaxByName(const std::string& name) {
    for (const AsmSyntax s :
         {AsmSyntax::Tass64, AsmSyntax::Ca65, AsmSyntax::Acme, AsmSyntax::KickAss, AsmSyntax::Dasm})
        if (name == AsmSyntaxName(s))
            return s;
    return std::nullopt;
}

// The emptiness test must come before label[0] is read. Letters are compared as ASCII ranges, so
// accented letters are refused whatever the locale.
bool IsLabel(const std::string& label) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !label.empty() && label.size() <= 32 && letter(label[0]) &&
           std::all_of(label.begin(), label.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

std::string LabelFromFileName(const std::string& fileName) {
    std::string name = FileNameOf(fileName);
    const auto dot = name.find_last_of('.');
    // A dot in front does not start an extension, so ".logo" keeps its name, while "art/logo.prg"
    // passes "logo" on.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::string label = CIdentifier(name);
    // Cuts to the longest label IsLabel accepts.
    if (label.size() > 32)
        label.resize(32);
    return label;
}

std::string AreaAssemblerSource(const AreaParts& parts, AsmSyntax syntax,
                                const std::string& label) {
    const Dialect d = DialectOf(syntax);
    const CellArea& a = parts.area;
    // A character takes 8 bytes, so 96 bytes of charset make 12 characters, codes 0 to 11.
    const std::size_t chars = parts.charset.size() / 8;
    std::string out;
    out += std::string(d.comment) + " C64 charset logo made with MOSAIKON for " +
           AsmSyntaxName(syntax) + ": " + std::to_string(chars) + " characters (codes 0-" +
           std::to_string(chars - 1) + "), " + std::to_string(a.w) + " x " + std::to_string(a.h) +
           " screen codes and colour RAM values\n";
    out += std::string(d.comment) + " (8-15: multicolour cell) of the area at column " +
           std::to_string(a.x) + ", row " + std::to_string(a.y) + ", row by row.\n\n";
    // Writes one definition in the assembler's own form. For the label "logo" and 12 characters,
    // KickAss gets ".const logo_chars = 12" and dasm "logo_chars equ 12". A null note leaves out
    // the remark at the end of the line.
    const auto constant = [&](const std::string& suffix, const std::string& value,
                              const char* note) {
        out += std::string(d.constant) + label + suffix + d.assign + value;
        if (note)
            out += std::string(" ") + d.comment + " " + note;
        out += '\n';
    };
    constant("_background", HexByte(parts.background), "$D021");
    constant("_multicolor1", HexByte(parts.multicolor1), "$D022");
    constant("_multicolor2", HexByte(parts.multicolor2), "$D023");
    constant("_chars", std::to_string(chars), nullptr);
    for (const auto& [suffix, value] : PlaceConstants(parts))
        constant(suffix, std::to_string(value), nullptr);
    out += '\n';
    // The area's width, used as the line length so that a source line matches a row of the area;
    // the minimum of 1 keeps a zero width from being passed on. The charset uses 8 instead, one
    // character to a line.
    const auto rows = static_cast<std::size_t>(std::max(1, a.w));
    out += label + "_charset" + d.colon + "\n";
    AppendByteLines(out, parts.charset, 8, d.bytes);
    out += label + "_screen" + d.colon + "\n";
    AppendByteLines(out, parts.screen, rows, d.bytes);
    out += label + "_colorram" + d.colon + "\n";
    AppendByteLines(out, parts.colorRam, rows, d.bytes);
    return out;
}

bool SaveAreaAssembler(const AreaParts& parts, AsmSyntax syntax, const std::string& label,
                       const std::string& fileName) {
    const std::string text = AreaAssemblerSource(parts, syntax, label);
    return WriteWholeFile(fileName, text.data(), text.size());
}

CSource AreaCSourceFiles(const AreaParts& parts, const std::string& prefix) {
    CSourceInput in;
    // Assigns just the LogoData part of the input; the macros are a member of the derived type and
    // are filled in below.
    static_cast<LogoData&>(in) = DataOf(parts);
    for (const auto& [suffix, value] : PlaceConstants(parts))
        in.macros.emplace_back(UpperCase(suffix), value);
    return CSourceFiles(in, prefix);
}

bool SaveAreaCSource(const AreaParts& parts, const std::string& prefix) {
    if (FileNameOf(prefix).empty())
        return false;
    // This local owns both texts and has to outlive the write, which gets pointers into it.
    const CSource files = AreaCSourceFiles(parts, prefix);
    return WriteWholeFiles({{CHeaderName(prefix), files.header.data(), files.header.size()},
                            {CSourceName(prefix), files.source.data(), files.source.size()}});
}

std::vector<std::uint8_t> AreaCharPadBytes(const AreaParts& parts) {
    return CharPadProjectBytes(DataOf(parts));
}

bool SaveAreaCharPad(const AreaParts& parts, const std::string& fileName) {
    const auto bytes = AreaCharPadBytes(parts);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

// Accepts "$0801", "0x0801" and "2049" for the same address. A sign, a space or any other
// character that is not a digit of the base gives nothing.
std::optional<std::uint16_t> ParseAddress(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.rfind("$", 0) == 0) {
        digits.erase(0, 1);
        base = 16;
    } else if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits.erase(0, 2);
        base = 16;
    }
    // Counted after the prefix is removed, leading zeros included. Five digits are enough for
    // 65535 and keep the sum far from overflowing; "$10000" passes here and is refused by the
    // range test after the loop.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// SplitPrograms picks these names by position, so the order charset, screen, colour must stay.
std::vector<std::string> SplitProgramNames(const std::string& prefix) {
    return {prefix + "-charset.prg", prefix + "-screen.prg", prefix + "-colour.prg"};
}

// A program file loads as one unbroken block, so a narrow area cannot be stored without the cells
// beside it. Screen and colour data therefore cover the full rows the area touches, read from the
// screen instead of from parts.
std::optional<std::vector<SplitProgram>> SplitPrograms(const C64CharImage& screen,
                                                       const AreaParts& parts,
                                                       const SplitAddresses& addresses,
                                                       const std::string& prefix) {
    const CellArea& a = parts.area;
    const auto program = [](const std::string& name, unsigned address,
                            const std::vector<std::uint8_t>& data) -> std::optional<SplitProgram> {
        // The data may end exactly at the top of memory: 8 bytes at $FFF8 fit, 9 do not. The
        // address is wider than 16 bits so that adding the skipped rows cannot wrap round before
        // this test.
        if (address + data.size() > 0x10000)
            return std::nullopt;
        SplitProgram p;
        p.name = name;
        p.bytes.resize(data.size() + 2);
        // A program file starts with its load address, low byte first: $0478 is stored as $78,
        // $04.
        p.bytes[0] = static_cast<std::uint8_t>(address & 0xFF);
        p.bytes[1] = static_cast<std::uint8_t>(address >> 8);
        std::copy(data.begin(), data.end(), p.bytes.begin() + 2);
        return p;
    };
    std::vector<std::uint8_t> rows, colours;
    for (int row = a.y; row < a.y + a.h; ++row)
        for (int column = 0; column < kScreenColumns; ++column) {
            const auto cell = static_cast<std::size_t>(row * kScreenColumns + column);
            rows.push_back(static_cast<std::uint8_t>(screen.ScreenCodes[cell] & 0xFF));
            colours.push_back(screen.ColorRam[cell]);
        }
    // Moves the load address down to the area's first row. With 40 columns and an area starting at
    // row 3, 120 cells are skipped, so a screen at $0400 loads at $0478.
    const unsigned skip = static_cast<unsigned>(kScreenColumns * a.y);
    const std::vector<std::string> names = SplitProgramNames(prefix);
    auto charset = program(names[0], addresses.charset, parts.charset);
    auto screenRows = program(names[1], addresses.screen + skip, rows);
    auto colourRows = program(names[2], addresses.colour + skip, colours);
    // One block that does not fit drops all three, so the caller never gets an incomplete set.
    if (!charset || !screenRows || !colourRows)
        return std::nullopt;
    return std::vector<SplitProgram>{*charset, *screenRows, *colourRows};
}

bool SaveSplitPrograms(const C64CharImage& screen, const AreaParts& parts,
                       const SplitAddresses& addresses, const std::string& prefix) {
    if (FileNameOf(prefix).empty())
        return false;
    const auto programs = SplitPrograms(screen, parts, addresses, prefix);
    if (!programs)
        return false;
    // The entries point into the byte buffers held by programs, so the loop must take each program
    // by reference; a copy would be gone before the write.
    std::vector<WholeFile> files;
    for (const SplitProgram& p : *programs)
        files.push_back({p.name, p.bytes.data(), p.bytes.size()});
    return WriteWholeFiles(files);
}

} // namespace mosaikon
