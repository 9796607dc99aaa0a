/*
 * Turns a logo into C source, a CharPad project or a 1541 disk image, built whole in memory before
 * a Save function hands it on for writing. The overloads that take a C64CharImage get the data
 * file's bytes from DataFile, cut them up at the kPrg offsets and pass the parts to the overload
 * that takes loose parts. The disk image stores those bytes uncut as one file, beside the output
 * of RunnableProgramBytes. Disk holds the sectors and a table of the free ones; files must be
 * written before WriteBam, which puts that table on the disk.
 */
#include "formats/ToolchainExports.h"

#include "files/FileWrite.h"
#include "formats/Exports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace mosaikon {

namespace {

// The data file's bytes: the one description of where each part of the logo goes.
std::array<std::uint8_t, kPrgFileSize> DataFile(const C64CharImage& image) {
    // BuildPrgImage runs on a copy, so the caller's const image stays as it is whatever that call
    // changes.
    auto copy = std::make_unique<C64CharImage>(image);
    return copy->BuildPrgImage();
}

// A path that ends in '/' gives an empty name, which SaveCSource tests for.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes a-z alone, whatever the locale; other bytes pass through as they are.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Upper);
    return text;
}

// The last line is shorter when count is no multiple of perLine: 10 bytes at 8 a line give lines
// of 8 and 2. perLine must be above 0, or the loop would never move on. C allows the comma after
// the last value, so the last byte needs no case of its own.
void AppendCArray(std::string& out, const std::string& declaration, const std::uint8_t* bytes,
                  std::size_t count, std::size_t perLine) {
    out += declaration + " = {\n";
    for (std::size_t at = 0; at < count; at += perLine) {
        out += "   ";
        for (std::size_t i = at; i < std::min(count, at + perLine); ++i) {
            char text[8];
            std::snprintf(text, sizeof text, " 0x%02X,", bytes[i]);
            out += text;
        }
        out += '\n';
    }
    out += "};\n";
}

// Low byte first, as the 6502 stores words: 40 becomes $28 $00. Bits above the sixteenth are
// dropped.
void PutWord(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

} // namespace

// ---- C source ----

std::string CIdentifier(const std::string& prefix) {
    // "logos/my-logo" becomes "my_logo" and "4ever" becomes "logo_4ever". A name starting with '_'
    // gets the front part as well, and an empty one ends up as "logo_".
    std::string name = FileNameOf(prefix);
    for (char& c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            c = '_';
    }
    const bool startsWithLetter =
        !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    return startsWithLetter ? name : "logo_" + name;
}

std::string CHeaderName(const std::string& prefix) {
    return prefix + ".h";
}

std::string CSourceName(const std::string& prefix) {
    return prefix + ".c";
}

CSource CSourceFiles(const CSourceInput& in, const std::string& prefix) {
    // At least one, since C has no arrays of length 0. Bytes beyond the last full character do not
    // count: 20 bytes are 2 characters.
    const std::size_t chars = std::max<std::size_t>(1, in.charset.size() / 8);
    const std::string name = CIdentifier(prefix);
    const std::string macro = UpperCase(name);
    const std::string shape = std::to_string(in.width) + " x " + std::to_string(in.height);
    const std::string cells = std::to_string(in.width * in.height);
    const std::string about = "/* C64 charset logo made with MOSAIKON: " + std::to_string(chars) +
                              " characters, " + shape + " screen codes, " + shape +
                              " colour RAM\n"
                              "   values (8-15: multicolour cell). */\n";
    const auto colour = [&](const char* suffix, int value, const char* reg) {
        return "#define " + macro + suffix + " " + std::to_string(value) + " /* " + reg + " */\n";
    };

    CSource out;
    std::string& h = out.header;
    h = about + "#ifndef " + macro + "_H_INCLUDED\n#define " + macro + "_H_INCLUDED\n\n";
    h += colour("_BACKGROUND", in.registers[0], "$D021");
    h += colour("_MULTICOLOR1", in.registers[1], "$D022");
    h += colour("_MULTICOLOR2", in.registers[2], "$D023");
    h += "#define " + macro + "_CHARS " + std::to_string(chars) + "\n";
    // The suffix is joined on directly and so must bring its own underscore: "_WIDTH" with 12
    // gives MY_LOGO_WIDTH 12 for the name my_logo.
    for (const auto& [suffix, value] : in.macros)
        h += "#define " + macro + suffix + " " + std::to_string(value) + "\n";
    h += "\n";
    h += "extern const unsigned char " + name + "_charset[" + macro + "_CHARS * 8];\n";
    h += "extern const unsigned char " + name + "_screen[" + cells + "];\n";
    h += "extern const unsigned char " + name + "_colorram[" + cells + "];\n\n";
    h += "#endif\n";

    std::string& c = out.source;
    // The bare file name is enough because header and source share one prefix and so one folder.
    c = about + "#include \"" + FileNameOf(CHeaderName(prefix)) + "\"\n\n";
    std::vector<std::uint8_t> charset = in.charset;
    // Brings the bytes to the length the array is declared with: an empty charset becomes 8 zero
    // bytes, a partial character at the end is cut off.
    charset.resize(8 * chars, 0);
    AppendCArray(c, "const unsigned char " + name + "_charset[" + macro + "_CHARS * 8]",
                 charset.data(), charset.size(), 8);
    c += '\n';
    // Whole rows of 40 take two lines each; an area's row one line.
    const auto perLine = static_cast<std::size_t>(
        in.width == kScreenColumns ? kScreenColumns / 2 : std::max(1, in.width));
    // The declared length comes from width x height but the values from the vector, so in.screen
    // and in.colorRam must hold exactly that many; with more of them the C file would not compile.
    AppendCArray(c, "const unsigned char " + name + "_screen[" + cells + "]", in.screen.data(),
                 in.screen.size(), perLine);
    c += '\n';
    AppendCArray(c, "const unsigned char " + name + "_colorram[" + cells + "]", in.colorRam.data(),
                 in.colorRam.size(), perLine);
    return out;
}

CSource CSourceFiles(const C64CharImage& image, const std::string& prefix) {
    const auto file = DataFile(image);
    // The screen codes point at character 0 even when the set is empty.
    const std::size_t chars =
        static_cast<std::size_t>(std::clamp(image.CharCount, 1, kPrgCharsetCapacity));
    const auto from = [&file](std::size_t offset, std::size_t count) {
        return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                         file.begin() +
                                             static_cast<std::ptrdiff_t>(offset + count));
    };
    CSourceInput in;
    in.registers = {file[kPrgRegisterOffset], file[kPrgRegisterOffset + 1],
                    file[kPrgRegisterOffset + 2]};
    in.charset = from(kPrgCharsetOffset, 8 * chars);
    in.screen = from(kPrgScreenOffset, kCellCount);
    in.colorRam = from(kPrgColorRamOffset, kCellCount);
    return CSourceFiles(in, prefix);
}

bool SaveCSource(const C64CharImage& image, const std::string& prefix) {
    // Without a file name the two files would be called just ".h" and ".c" inside the folder.
    if (FileNameOf(prefix).empty())
        return false;
    const CSource files = CSourceFiles(image, prefix);
    return WriteWholeFiles({{CHeaderName(prefix), files.header.data(), files.header.size()},
                            {CSourceName(prefix), files.source.data(), files.source.size()}});
}

// ---- CharPad project ----

std::vector<std::uint8_t> CharPadProjectBytes(const CharPadInput& in) {
    // screen and colorRam must each hold at least this many values, as the loops below index them
    // unchecked. Only the charset may be short.
    const auto cells = static_cast<std::size_t>(in.width) * static_cast<std::size_t>(in.height);
    const auto colorOf = [&in](std::size_t cell) { return in.colorRam[cell]; };
    const auto codeOf = [&in](std::size_t cell) { return in.screen[cell]; };

    // Each of the 256 characters takes the colour most of its cells have.
    std::array<std::array<int, 16>, 256> uses{};
    bool multicolour = false;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        // The mask keeps the index within the 16 counters.
        ++uses[codeOf(cell)][colorOf(cell) & 0x0F];
        multicolour = multicolour || colorOf(cell) >= 8;
    }
    std::vector<std::array<std::uint8_t, 8>> chars(256);
    std::vector<std::uint8_t> colours(256, 0);
    for (std::size_t k = 0; k < 256; ++k) {
        for (std::size_t row = 0; row < 8; ++row)
            chars[k][row] = 8 * k + row < in.charset.size() ? in.charset[8 * k + row] : 0;
        const auto& u = uses[k];
        // max_element returns the first of equal maxima, which gives the lower colour on a tie. A
        // character that no cell uses has 16 zero counts and gets colour 0.
        colours[k] = static_cast<std::uint8_t>(std::max_element(u.begin(), u.end()) - u.begin());
    }
    // Cells in another colour use a coloured copy, one per character and colour.
    std::map<std::pair<int, int>, std::size_t> copies;
    std::vector<std::size_t> map(cells);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::uint8_t code = codeOf(cell);
        const std::uint8_t colour = colorOf(cell);
        if (colour == colours[code]) {
            map[cell] = code;
            continue;
        }
        // If three cells show character 5 in colour 1 and two show it in colour 7, the character
        // itself gets colour 1. The first cell in colour 7 adds a copy, numbered 256 if it is the
        // first copy of all; the second finds it in the map and adds nothing. chars and colours
        // must grow together, since the number indexes both.
        const auto [at, added] = copies.emplace(std::make_pair(code, colour), chars.size());
        if (added) {
            chars.push_back(chars[code]);
            colours.push_back(colour);
        }
        map[cell] = at->second;
    }

    std::vector<std::uint8_t> out = {'C', 'T', 'M', 7};
    out.push_back(in.registers[0]);     // $D021
    out.push_back(in.registers[1]);     // $D022
    out.push_back(in.registers[2]);     // $D023
    out.push_back(0);                   // $D024, for extended colour mode only
    out.push_back(1);                   // the colour of a project coloured as one
    out.push_back(2);                   // colouring: per character
    out.push_back(multicolour ? 1 : 0); // display mode: hires or multicolour text
    out.push_back(0);                   // flags: no tiles

    std::uint8_t block = 0;
    // Each block starts with $DA and a byte that counts up from $B0, so the three blocks get $B0,
    // $B1 and $B2. The order of the calls therefore decides the numbers.
    const auto marker = [&out, &block] {
        out.push_back(0xDA);
        out.push_back(static_cast<std::uint8_t>(0xB0 | block++));
    };
    marker(); // the characters
    // The file holds the count less one: 256 characters are written as 255.
    PutWord(out, static_cast<unsigned>(chars.size() - 1));
    for (const auto& c : chars)
        out.insert(out.end(), c.begin(), c.end());
    marker(); // a byte per character: material (high nibble, 0) and colour
    out.insert(out.end(), colours.begin(), colours.end());
    marker(); // the map
    PutWord(out, static_cast<unsigned>(in.width));
    PutWord(out, static_cast<unsigned>(in.height));
    // Two bytes per cell, because the numbers of the coloured copies lie above 255.
    for (std::size_t number : map)
        PutWord(out, static_cast<unsigned>(number));
    return out;
}

std::vector<std::uint8_t> CharPadProjectBytes(const C64CharImage& image) {
    const auto file = DataFile(image);
    CharPadInput in;
    in.registers = {file[kPrgRegisterOffset], file[kPrgRegisterOffset + 1],
                    file[kPrgRegisterOffset + 2]};
    // Takes the whole character area and not just the CharCount characters in use, so that code
    // and character number agree for all 256 codes.
    in.charset.assign(file.begin() + kPrgCharsetOffset,
                      file.begin() + kPrgCharsetOffset + 8 * kPrgCharsetCapacity);
    in.screen.assign(file.begin() + kPrgScreenOffset, file.begin() + kPrgScreenOffset + kCellCount);
    in.colorRam.assign(file.begin() + kPrgColorRamOffset,
                       file.begin() + kPrgColorRamOffset + kCellCount);
    return CharPadProjectBytes(in);
}

bool SaveCharPadProject(const C64CharImage& image, const std::string& fileName) {
    const auto bytes = CharPadProjectBytes(image);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

// ---- 1541 disk image ----

namespace {

constexpr int kTracks = 35;
constexpr int kDirectoryTrack = 18;
constexpr std::size_t kSectorSize = 256;
// A sector's 256 bytes less the two in front that link to the next sector.
constexpr std::size_t kBytesPerBlock = 254;
constexpr int kInterleave = 10;
constexpr std::uint8_t kPadding = 0xA0;
constexpr std::uint8_t kClosedPrg = 0x82;
constexpr std::size_t kDiskNameOffset = 0x90;
constexpr int kNameLength = 16;

// The outer tracks, with the low numbers, hold more: 17 x 21 + 7 x 19 + 6 x 18 + 5 x 17 = 683
// sectors, which is kD64Size / 256.
int SectorsOn(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

// Builds the image in bytes_, which keeps its size for the object's whole life, so pointers from
// Sector stay valid while files are added. free_ is indexed by the track number itself, with entry
// 0 left empty. A sector is marked as taken when it is handed out and is never given back.
class Disk {
public:
    Disk() : bytes_(kD64Size, 0) {
        for (int t = 1; t <= kTracks; ++t)
            free_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(SectorsOn(t)), true);
        Take(kDirectoryTrack, 0); // BAM and disk name
        Take(kDirectoryTrack, 1); // the directory
    }

    // Tracks count from 1 and sectors from 0. Track 18, sector 0 lies behind 17 tracks of 21
    // sectors, at 357 x 256 = 91392. Neither number is checked.
    std::uint8_t* Sector(int track, int sector) {
        std::size_t offset = 0;
        for (int t = 1; t < track; ++t)
            offset += static_cast<std::size_t>(SectorsOn(t)) * kSectorSize;
        return bytes_.data() + offset + static_cast<std::size_t>(sector) * kSectorSize;
    }

    // Writes the file into a chain of free sectors, the tracks nearest the directory first and
    // every tenth sector on a track, as the 1541 lays files out. Returns its first sector and
    // its length in blocks.
    std::pair<std::pair<int, int>, int> WriteFile(const std::vector<std::uint8_t>& data) {
        // Rounds up: 4074 bytes need 17 blocks, as 16 hold only 4064. Empty data still takes one
        // block.
        const std::size_t blocks =
            std::max<std::size_t>(1, (data.size() + kBytesPerBlock - 1) / kBytesPerBlock);
        std::vector<std::pair<int, int>> chain;
        // The whole chain is reserved before anything is written, because each sector must name
        // the one after it.
        for (std::size_t i = 0; i < blocks; ++i)
            chain.push_back(NextFree());
        for (std::size_t i = 0; i < blocks; ++i) {
            std::uint8_t* sector = Sector(chain[i].first, chain[i].second);
            const std::size_t from = i * kBytesPerBlock;
            const std::size_t count = std::min(kBytesPerBlock, data.size() - from);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), count, sector + 2);
            if (i + 1 < blocks) {
                sector[0] = static_cast<std::uint8_t>(chain[i + 1].first);
                sector[1] = static_cast<std::uint8_t>(chain[i + 1].second);
            } else {
                sector[0] = 0;
                // The data starts at byte 2, so count bytes end at position count + 1: the 10
                // bytes left over from 4074 end at 11. The track number 0 in front marks the end
                // of the chain.
                sector[1] = static_cast<std::uint8_t>(count + 1); // the last byte in use
            }
        }
        return {chain.front(), static_cast<int>(blocks)};
    }

    // Call it once, after the last WriteFile: the counters and bits are added to zeroed bytes, so
    // a second call would count every free sector twice, and a file written later would still show
    // as free.
    void WriteBam(const std::string& diskName) {
        std::uint8_t* bam = Sector(kDirectoryTrack, 0);
        bam[0] = kDirectoryTrack;
        bam[1] = 1;
        bam[2] = 'A'; // DOS version
        for (int t = 1; t <= kTracks; ++t) {
            std::uint8_t* entry = bam + 4 * t;
            const auto& track = free_[static_cast<std::size_t>(t)];
            for (std::size_t s = 0; s < track.size(); ++s) {
                if (track[s]) {
                    // An entry is the number of free sectors followed by three bytes with one bit
                    // per sector, set when it is free. Sector 10 is bit 2 of entry[2].
                    ++entry[0];
                    entry[1 + s / 8] =
                        static_cast<std::uint8_t>(entry[1 + s / 8] | (1u << (s % 8)));
                }
            }
        }
        PutName(bam + kDiskNameOffset, diskName);
        bam[0xA0] = bam[0xA1] = kPadding;
        bam[0xA2] = 'M'; // disk ID
        bam[0xA3] = 'K';
        bam[0xA4] = kPadding;
        bam[0xA5] = '2'; // DOS type
        bam[0xA6] = 'A';
        std::fill(bam + 0xA7, bam + 0xAB, kPadding);
    }

    // Fills the whole field first, so that a short name ends in padding; a name beyond 16
    // characters is cut.
    static void PutName(std::uint8_t* at, const std::string& name) {
        std::fill(at, at + kNameLength, kPadding);
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), kNameLength), at);
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    void Take(int track, int sector) {
        free_[static_cast<std::size_t>(track)][static_cast<std::size_t>(sector)] = false;
    }

    std::pair<int, int> NextFree() {
        // 17, 19, 16, 20, ... : nearest the directory track first.
        for (int distance = 1; distance < kTracks; ++distance) {
            for (const int track : {kDirectoryTrack - distance, kDirectoryTrack + distance}) {
                if (track < 1 || track > kTracks)
                    continue;
                auto& sectors = free_[static_cast<std::size_t>(track)];
                const int count = static_cast<int>(sectors.size());
                // On an empty track 17 with its 21 sectors this gives 0, 10, 20, 9, 19, 8 and so
                // on. If the sector is taken, the search steps on by one and wraps round, so a
                // track is left only when it is full. The last position outlives a file, so the
                // next file carries on from there.
                int sector = track == lastTrack_ ? (lastSector_ + kInterleave) % count : 0;
                for (int tried = 0; tried < count; ++tried, sector = (sector + 1) % count) {
                    if (sectors[static_cast<std::size_t>(sector)]) {
                        Take(track, sector);
                        lastTrack_ = track;
                        lastSector_ = sector;
                        return {track, sector};
                    }
                }
            }
        }
        return {0, 0}; // unreachable: two logos take 35 of 664 blocks
    }

    std::vector<std::uint8_t> bytes_;
    std::array<std::vector<bool>, kTracks + 1> free_;
    int lastTrack_ = 0;
    int lastSector_ = 0;
};

} // namespace

std::string DiskFileName(const std::string& name) {
    const std::string keep = " -+.!#$%&'()/;<>@[]";
    std::string out;
    // "My_Logo" becomes "MY-LOGO". Characters with a meaning in drive commands, such as * ? : and
    // the comma, turn into '-' as well.
    for (char c : name) {
        if (out.size() == static_cast<std::size_t>(kNameLength))
            break;
        c = Upper(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain || keep.find(c) != std::string::npos ? c : '-';
    }
    return out.empty() ? "LOGO" : out;
}

std::string DiskDataFileName(const std::string& diskFileName) {
    // 11 characters and the 5 of " DATA" fill the 16 of a directory name exactly.
    return diskFileName.substr(0, 11) + " DATA";
}

std::vector<std::uint8_t> DiskImageBytes(const C64CharImage& image, const std::string& name) {
    const std::string programName = DiskFileName(name);
    std::string dataName = DiskDataFileName(programName);
    // Happens only when the program's name has 16 characters and ends in " DATA" itself: "HELLO
    // WORLD DATA" would give the same name again, so the data file becomes "HELLO WORLD.DATA" and
    // both can be loaded by name.
    if (dataName == programName)
        dataName = programName.substr(0, 11) + ".DATA";
    const auto data = DataFile(image);

    Disk disk;
    const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
        {programName, RunnableProgramBytes(image)}, {dataName, {data.begin(), data.end()}}};
    std::uint8_t* directory = disk.Sector(kDirectoryTrack, 1);
    directory[0] = 0; // the only directory sector
    directory[1] = 0xFF;
    std::size_t entry = 0;
    for (const auto& [fileName, bytes] : files) {
        const auto [first, blocks] = disk.WriteFile(bytes);
        // Entries are 32 bytes apart, and their first two bytes are left alone: in the first entry
        // they are the sector's link set above. A sector has room for 8 entries.
        std::uint8_t* e = directory + 32 * entry++;
        e[2] = kClosedPrg;
        e[3] = static_cast<std::uint8_t>(first.first);
        e[4] = static_cast<std::uint8_t>(first.second);
        Disk::PutName(e + 5, fileName);
        e[30] = static_cast<std::uint8_t>(blocks & 0xFF);
        e[31] = static_cast<std::uint8_t>(blocks >> 8);
    }
    // Has to follow the loop, since only now are the sectors of both files marked as taken.
    disk.WriteBam(programName);
    return disk.Bytes();
}

bool SaveDiskImage(const C64CharImage& image, const std::string& name,
                   const std::string& fileName) {
    const auto bytes = DiskImageBytes(image, name);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

} // namespace mosaikon
