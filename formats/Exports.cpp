/*
 * Exports a logo as a runnable program, as raw parts and as assembler source. Each form takes its
 * bytes from a data file built afresh on a copy of the image, so they agree on the characters,
 * codes and colours. The program puts ready-made code in front of packed data; the assembler
 * source is the raw parts written as text. The byte builders are separate from the functions that
 * save, which pass the finished bytes on to be written.
 */
#include "formats/Exports.h"

#include "files/FileWrite.h"
#include "formats/RunnableProgramCode.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace mosaikon {

namespace {

// Where the routine expects the parts of the logo, counted from its data address.
constexpr std::size_t kDataScreen = 0;
// The offsets follow from the sizes: 1000 screen codes, 1000 colours packed into 500 bytes, 3
// registers and a 2-byte length put the charset at 1505. A change of one part moves all behind it,
// and the routine must agree.
constexpr std::size_t kDataColorRam = 1000; // two cells a byte
constexpr std::size_t kDataRegisters = 1500;
constexpr std::size_t kDataCharsetLength = 1503;
constexpr std::size_t kDataCharset = 1505;

// Clamped because the count becomes a copy length: it must neither be negative nor reach past the
// charset.
std::size_t CharsInUse(const C64CharImage& image) {
    return static_cast<std::size_t>(std::clamp(image.CharCount, 0, kPrgCharsetCapacity));
}

// The data file's bytes: the one description of where each part of the logo goes.
std::unique_ptr<C64CharImage> WithDataFile(const C64CharImage& image) {
    // Built on a copy, so the caller's image keeps the PrgImage it has.
    auto copy = std::make_unique<C64CharImage>(image);
    copy->BuildPrgImage();
    return copy;
}

} // namespace

std::string HexByte(unsigned value) {
    // Room for '$', two digits and the closing zero. The mask keeps larger values to two digits;
    // 10 gives $0A.
    char text[4];
    std::snprintf(text, sizeof text, "$%02X", value & 0xFFu);
    return text;
}

// 20 bytes at 8 per line give lines of 8, 8 and 4; no bytes give no line. perLine must not be 0,
// or the loop would not advance.
void AppendByteLines(std::string& out, const std::vector<std::uint8_t>& bytes, std::size_t perLine,
                     const char* directive) {
    for (std::size_t at = 0; at < bytes.size(); at += perLine) {
        out += std::string("        ") + directive + " ";
        const std::size_t end = std::min(bytes.size(), at + perLine);
        for (std::size_t i = at; i < end; ++i) {
            if (i > at)
                out += ',';
            out += HexByte(bytes[i]);
        }
        out += '\n';
    }
}

RunnableProgramAddresses RunnableProgramLayout() {
    return {runnable::kLoadAddress, runnable::kMainAddress,    runnable::kShowAddress,
            runnable::kPollAddress, runnable::kRestoreAddress, runnable::kDataAddress};
}

std::vector<std::uint8_t> RunnableProgramBytes(const C64CharImage& image) {
    // The code must fill the space up to the data address exactly, since the data is appended
    // straight behind it.
    static_assert(sizeof runnable::kCode == runnable::kDataAddress - runnable::kLoadAddress);
    const auto prg = WithDataFile(image);
    const auto& file = prg->PrgImage;
    const std::size_t chars = CharsInUse(image);

    std::vector<std::uint8_t> out;
    out.reserve(2 + sizeof runnable::kCode + kDataCharset + 8 * chars);
    out.push_back(static_cast<std::uint8_t>(runnable::kLoadAddress & 0xFF));
    out.push_back(static_cast<std::uint8_t>(runnable::kLoadAddress >> 8));
    out.insert(out.end(), std::begin(runnable::kCode), std::end(runnable::kCode));

    // An index into out, which counts the two load address bytes as well. The fixed parts get
    // their room first; the charset is then appended and so lands at kDataCharset.
    const std::size_t data = out.size();
    out.resize(data + kDataCharset, 0);
    std::copy_n(file.begin() + kPrgScreenOffset, kCellCount, out.begin() + data + kDataScreen);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); i += 2) {
        // The left cell of a pair goes into the low nibble: colours 5 and 12 become $C5. The masks
        // keep stray upper bits out of the neighbour's half.
        const auto low = file[kPrgColorRamOffset + i] & 0x0Fu;
        const auto high = file[kPrgColorRamOffset + i + 1] & 0x0Fu;
        out[data + kDataColorRam + i / 2] = static_cast<std::uint8_t>(low | (high << 4));
    }
    std::copy_n(file.begin() + kPrgRegisterOffset, 3, out.begin() + data + kDataRegisters);
    const std::size_t charsetBytes = 8 * chars;
    // Low byte first; 256 characters give 2048 bytes, stored as 00 08.
    out[data + kDataCharsetLength] = static_cast<std::uint8_t>(charsetBytes & 0xFF);
    out[data + kDataCharsetLength + 1] = static_cast<std::uint8_t>(charsetBytes >> 8);
    out.insert(out.end(), file.begin() + kPrgCharsetOffset,
               file.begin() + kPrgCharsetOffset + static_cast<std::ptrdiff_t>(charsetBytes));
    return out;
}

bool SaveRunnableProgram(const C64CharImage& image, const std::string& fileName) {
    const auto bytes = RunnableProgramBytes(image);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

// Colours stay one byte per cell here, unlike the program's packed pairs, and the charset ends
// after the characters in use.
RawExport RawExportBytes(const C64CharImage& image) {
    const auto prg = WithDataFile(image);
    const auto& file = prg->PrgImage;
    const auto from = [&file](std::size_t offset, std::size_t count) {
        return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                         file.begin() +
                                             static_cast<std::ptrdiff_t>(offset + count));
    };
    return {from(kPrgCharsetOffset, 8 * CharsInUse(image)), from(kPrgScreenOffset, kCellCount),
            from(kPrgColorRamOffset, kCellCount)};
}

std::string RawCharsetName(const std::string& prefix) {
    return prefix + "-charset.bin";
}
std::string RawScreenName(const std::string& prefix) {
    return prefix + "-screen.bin";
}
std::string RawColourName(const std::string& prefix) {
    return prefix + "-colour.bin";
}

bool SaveRawExports(const C64CharImage& image, const std::string& prefix) {
    // Without a prefix the names would be bare endings such as "-charset.bin".
    if (prefix.empty())
        return false;
    const RawExport raw = RawExportBytes(image);
    return WriteWholeFiles({{RawCharsetName(prefix), raw.charset.data(), raw.charset.size()},
                            {RawScreenName(prefix), raw.screen.data(), raw.screen.size()},
                            {RawColourName(prefix), raw.colorRam.data(), raw.colorRam.size()}});
}

std::string AssemblerSource(const C64CharImage& image) {
    const RawExport raw = RawExportBytes(image);
    // Counted from the exported bytes, so logo_chars matches what stands under logo_charset.
    const std::size_t chars = raw.charset.size() / 8;
    std::string out;
    out += "; C64 charset logo made with MOSAIKON: " + std::to_string(chars) +
           " characters, 40 x 25 screen codes, 40 x 25 colour RAM values\n"
           "; (8-15: multicolour cell). Assembles with 64tass and with ca65.\n\n";
    out += "logo_background = " + HexByte(image.BackgroundColor) + " ; $D021\n";
    out += "logo_multicolor1 = " + HexByte(image.Multicolor1) + " ; $D022\n";
    out += "logo_multicolor2 = " + HexByte(image.Multicolor2) + " ; $D023\n";
    out += "logo_chars = " + std::to_string(chars) + "\n\n";
    out += "logo_charset:\n";
    // Eight bytes a line put one character on each; the two tables below have one screen row a
    // line.
    AppendByteLines(out, raw.charset, 8);
    out += "logo_screen:\n";
    AppendByteLines(out, raw.screen, kScreenColumns);
    out += "logo_colorram:\n";
    AppendByteLines(out, raw.colorRam, kScreenColumns);
    return out;
}

bool SaveAssemblerSource(const C64CharImage& image, const std::string& fileName) {
    const std::string text = AssemblerSource(image);
    return WriteWholeFile(fileName, text.data(), text.size());
}

} // namespace mosaikon
