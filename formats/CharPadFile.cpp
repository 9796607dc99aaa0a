/*
 * Turns the bytes of a CharPad project into a logo by building the logo's data file in memory and
 * handing it to ReadLogo. ReadProject walks the bytes once with a Reader, picks the layout by file
 * version and leaves a Project that points into the caller's bytes. ReadCharPadProject then checks
 * the settings, resolves the map's cells to characters and colours, and gives them screen codes.
 * This order matters: the checks guard the indexing, and codes are dealt out once the cells are
 * known. The reading steps report failure as a text, empty for success, which becomes a refusal.
 */
#include "formats/CharPadFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace mosaikon {

namespace {

constexpr int kGlobalColour = 0;
constexpr int kTileColour = 1;
constexpr int kCharColour = 2;
// Versions 7 and up store the mode as one of these numbers; versions 5 and 6 have a flag bit
// instead, which is mapped to the first two.
constexpr int kHires = 0;
constexpr int kMulticolour = 1;
constexpr int kExtendedColour = 2;
constexpr int kHiresBitmap = 3;
constexpr int kMulticolourBitmap = 4;

// A refusal carries a null pointer in place of the logo, with the reason beside it.
LogoReadResult Refused(std::string why) {
    return {nullptr, std::move(why), {}};
}

const std::string kEndsEarly = "The project ends before its data does.";

// The bytes of the project in order; every read checks what is left.
class Reader {
public:
    // The bytes are not copied, so data must outlive the Reader and the pointers that Bytes hands
    // out.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Byte(unsigned& value) {
        if (pos_ >= size_)
            return false;
        value = data_[pos_++];
        return true;
    }
    // Low byte first: 2C 01 gives 300. With a single byte left it fails and moves nothing. pos_
    // never passes size_, so the subtraction cannot wrap.
    bool Word(unsigned& value) {
        if (size_ - pos_ < 2)
            return false;
        value = data_[pos_] | (static_cast<unsigned>(data_[pos_ + 1]) << 8);
        pos_ += 2;
        return true;
    }
    // Points at the next count bytes and passes them.
    bool Bytes(std::size_t count, const std::uint8_t*& at) {
        // Comparing count with what is left, rather than adding it to pos_, keeps a huge count
        // from wrapping past the check.
        if (size_ - pos_ < count)
            return false;
        at = data_ + pos_;
        pos_ += count;
        return true;
    }
    // A block begins with $DA and $Bn.
    bool Marker(std::string& why) {
        unsigned first = 0;
        unsigned second = 0;
        if (!Byte(first) || !Byte(second)) {
            why = kEndsEarly;
            return false;
        }
        // The low half of the second byte is ignored, so $B0 to $BF all pass: a block is known by
        // its place in the order, not by its number.
        if (first != 0xDA || (second & 0xF0u) != 0xB0) {
            why = "A block of the project does not begin with its marker.";
            return false;
        }
        return true;
    }
    // Passes a text that ends with a zero byte.
    bool Text() {
        // The search is bounded by the bytes left, so a text without its zero byte fails instead
        // of running past the data. An empty text still takes one byte.
        const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (end == nullptr)
            return false;
        pos_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data_) + 1;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// index counts 16-bit entries, not bytes, and is not checked here: callers must keep it inside the
// block the Reader measured. Reading byte by byte needs no alignment of the data.
unsigned Word(const std::uint8_t* at, std::size_t index) {
    return at[2 * index] | (static_cast<unsigned>(at[2 * index + 1]) << 8);
}

// What the logo needs of a project, pointing into its bytes.
struct Project {
    unsigned version = 0;
    std::array<unsigned, 3> registers{}; // $D021, $D022, $D023
    unsigned charColour = 0;             // of a project coloured as one (colour RAM)
    unsigned colouring = kGlobalColour;
    unsigned mode = kHires;
    std::size_t charCount = 0;
    const std::uint8_t* chars = nullptr;      // 8 bytes each
    const std::uint8_t* attributes = nullptr; // a byte each, the colour in the low nibble
    bool tiles = false;
    bool expanded = false; // tile t's cells are the characters from t x its cell count on
    std::size_t tileCount = 0;
    // A 1 x 1 tile stands for no tiles, so the same size arithmetic serves tiled and plain maps.
    unsigned tileWidth = 1;
    unsigned tileHeight = 1;
    const std::uint8_t* tileData = nullptr; // a 16-bit character number per tile cell
    const std::uint8_t* tileColours = nullptr;
    unsigned mapWidth = 0;
    unsigned mapHeight = 0;
    const std::uint8_t* map = nullptr; // a 16-bit number per cell: tile or character
};

// Version 5: a header of 20 bytes, then the data without markers.
std::string ReadVersion5(Reader& in, Project& p) {
    unsigned flags = 0, chars = 0, tiles = 0;
    if (!in.Byte(p.registers[0]) || !in.Byte(p.registers[1]) || !in.Byte(p.registers[2]) ||
        !in.Byte(p.charColour) || !in.Byte(p.colouring) || !in.Byte(flags) || !in.Word(chars) ||
        !in.Word(tiles) || !in.Byte(p.tileWidth) || !in.Byte(p.tileHeight) ||
        !in.Word(p.mapWidth) || !in.Word(p.mapHeight))
        return kEndsEarly;
    p.tiles = (flags & 1u) != 0;
    p.expanded = (flags & 2u) != 0;
    p.mode = (flags & 4u) != 0 ? kMulticolour : kHires;
    // The file holds the count less one: 255 means 256 characters, and a project without
    // characters cannot be expressed.
    p.charCount = chars + 1;
    p.tileCount = tiles + 1;
    if (!in.Bytes(8 * p.charCount, p.chars) || !in.Bytes(p.charCount, p.attributes))
        return kEndsEarly;
    // Without the tile system the tile fields mean nothing, and no tile data follows.
    if (!p.tiles) {
        // The header has a tile size even then. Left as read, 4 x 4 would make a plain map of 10 x
        // 5 count as 40 x 20 cells.
        p.expanded = false;
        p.tileWidth = p.tileHeight = 1;
    } else {
        const std::size_t tileCells = std::size_t{p.tileWidth} * p.tileHeight;
        // An expanded project has no table of tile cells, so tileData stays null and the character
        // numbers are computed from the tile number later.
        if (!p.expanded && !in.Bytes(2 * p.tileCount * tileCells, p.tileData))
            return kEndsEarly;
        if (p.colouring == kTileColour && !in.Bytes(p.tileCount, p.tileColours))
            return kEndsEarly;
    }
    // Widened before multiplying, because 2 x 65535 x 65535 does not fit in 32 bits.
    if (!in.Bytes(2 * std::size_t{p.mapWidth} * p.mapHeight, p.map))
        return kEndsEarly;
    return {};
}

// Versions 6 to 9: a short header, then blocks, each behind its marker. From version 8 on
// the block after the characters holds only their materials, and a block of its own their
// colours (when they are coloured per character).
std::string ReadBlocks(Reader& in, Project& p) {
    std::string why;
    unsigned chars = 0;
    if (!in.Marker(why))
        return why;
    if (!in.Word(chars))
        return kEndsEarly;
    p.charCount = chars + 1;
    if (!in.Bytes(8 * p.charCount, p.chars))
        return kEndsEarly;
    if (!in.Marker(why))
        return why;
    // Up to version 7 these bytes are where the characters' colours come from.
    if (!in.Bytes(p.charCount, p.attributes))
        return kEndsEarly;
    if (p.version >= 8 && p.colouring == kCharColour) {
        if (!in.Marker(why))
            return why;
        // Replaces the pointer to the materials, so that with colouring per character attributes
        // leads to the colours in every version.
        if (!in.Bytes(p.charCount, p.attributes))
            return kEndsEarly;
    }
    if (p.tiles) {
        unsigned tiles = 0;
        if (!in.Marker(why))
            return why;
        if (!in.Word(tiles) || !in.Byte(p.tileWidth) || !in.Byte(p.tileHeight))
            return kEndsEarly;
        p.tileCount = tiles + 1;
        if (!in.Bytes(2 * p.tileCount * p.tileWidth * p.tileHeight, p.tileData))
            return kEndsEarly;
        if (p.colouring == kTileColour) {
            if (!in.Marker(why))
                return why;
            if (!in.Bytes(p.tileCount, p.tileColours))
                return kEndsEarly;
        }
        // The tags and the texts are of no use to the logo, but the map lies behind them, so they
        // must be passed. The texts have no stored length and are walked one by one, one per tile.
        const std::uint8_t* tags = nullptr;
        if (!in.Marker(why))
            return why;
        if (!in.Bytes(p.tileCount, tags))
            return kEndsEarly;
        if (!in.Marker(why))
            return why;
        for (std::size_t t = 0; t < p.tileCount; ++t)
            if (!in.Text())
                return kEndsEarly;
    }
    if (!in.Marker(why))
        return why;
    if (!in.Word(p.mapWidth) || !in.Word(p.mapHeight) ||
        !in.Bytes(2 * std::size_t{p.mapWidth} * p.mapHeight, p.map))
        return kEndsEarly;
    return {};
}

// Fills p from the header and, for a mode the logo can show, from the data behind it. An empty
// text alone does not mean that the block pointers are set: an unsupported mode in versions 7 to 9
// returns early with them null.
std::string ReadProject(const std::uint8_t* data, std::size_t size, Project& p) {
    Reader in(data, size);
    const std::uint8_t* id = nullptr;
    // IsCharPadProject has compared these three bytes already; here they are just passed to reach
    // the version.
    if (!in.Bytes(3, id) || !in.Byte(p.version))
        return kEndsEarly;
    switch (p.version) {
    case 5:
        return ReadVersion5(in, p);
    case 6: {
        unsigned flags = 0;
        if (!in.Byte(p.registers[0]) || !in.Byte(p.registers[1]) || !in.Byte(p.registers[2]) ||
            !in.Byte(p.charColour) || !in.Byte(p.colouring) || !in.Byte(flags))
            return kEndsEarly;
        // The flag bits moved between versions: here bit 0 is the mode and bit 1 the tiles, in
        // version 5 bit 2 and bit 0.
        p.mode = (flags & 1u) != 0 ? kMulticolour : kHires;
        p.tiles = (flags & 2u) != 0;
        return ReadBlocks(in, p);
    }
    case 7: {
        unsigned extended = 0, flags = 0;
        if (!in.Byte(p.registers[0]) || !in.Byte(p.registers[1]) || !in.Byte(p.registers[2]) ||
            !in.Byte(extended) || !in.Byte(p.charColour) || !in.Byte(p.colouring) ||
            !in.Byte(p.mode) || !in.Byte(flags))
            return kEndsEarly;
        p.tiles = (flags & 1u) != 0;
        if (p.mode != kHires && p.mode != kMulticolour)
            return {}; // refused below, with the reason
        return ReadBlocks(in, p);
    }
    case 8:
    case 82: // what a prototype of version 8 wrote
    case 9: {
        // extended, low, high and grid are read just to move past their bytes. The conditions
        // below run in the order of the header's bytes, so they must not be rearranged.
        unsigned flags = 0, extended = 0, low = 0, high = 0;
        const std::uint8_t* grid = nullptr; // version 9: the editor's grid, 5 bytes
        if (!in.Byte(p.mode) || !in.Byte(p.colouring) || !in.Byte(flags) ||
            (p.version == 9 && !in.Bytes(5, grid)) || !in.Byte(p.registers[0]) ||
            !in.Byte(p.registers[1]) || !in.Byte(p.registers[2]) || !in.Byte(extended) ||
            !in.Byte(p.charColour) || !in.Byte(low) || !in.Byte(high))
            return kEndsEarly;
        if (p.version == 82)
            p.version = 8;
        p.tiles = (flags & 1u) != 0;
        // The bitmap modes keep more colours per character and tile: refused below.
        if (p.mode != kHires && p.mode != kMulticolour)
            return {};
        return ReadBlocks(in, p);
    }
    default:
        return "The project has file version " + std::to_string(p.version) +
               "; versions 5 to 9 are read.";
    }
}

std::string Place(int column, int row) {
    return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

using CharBytes = std::array<std::uint8_t, 8>;

} // namespace

// The null and length tests come first, so that memcmp has three bytes to read.
bool IsCharPadProject(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 3 && std::memcmp(data, "CTM", 3) == 0;
}

LogoReadResult ReadCharPadProject(const std::uint8_t* data, std::size_t size) {
    if (!IsCharPadProject(data, size))
        return Refused("The file is no CharPad project.");
    Project p;
    if (std::string why = ReadProject(data, size, p); !why.empty())
        return Refused(why);
    // The mode is judged before anything touches the characters or the map, whose pointers may
    // still be null for the modes refused here.
    if (p.mode == kExtendedColour)
        return Refused("The project is in extended colour mode, which the logo's screen does "
                       "not show.");
    if (p.mode == kHiresBitmap || p.mode == kMulticolourBitmap)
        return Refused("The project is in bitmap mode, not a character mode.");
    if (p.mode != kHires && p.mode != kMulticolour)
        return Refused("The project's display mode " + std::to_string(p.mode) +
                       " is none of CharPad's.");
    if (p.colouring > kCharColour)
        return Refused("The project's colouring " + std::to_string(p.colouring) +
                       " is none of CharPad's.");
    // tileColours is read with the tiles, so without them the lookup of a cell's colour would go
    // through a null pointer.
    if (p.colouring == kTileColour && !p.tiles)
        return Refused("The project is coloured per tile but has no tiles.");
    const char* const names[] = {"$D021", "$D022", "$D023"};
    for (std::size_t i = 0; i < 3; ++i)
        if (p.registers[i] > 15)
            return Refused(std::string("The colour of ") + names[i] + " is " +
                           std::to_string(p.registers[i]) + "; colour codes are 0-15.");
    // Checked for this colouring alone, as the other two replace the project's colour in every
    // cell.
    if (p.colouring == kGlobalColour && p.charColour > 15)
        return Refused("The project's colour is " + std::to_string(p.charColour) +
                       "; colour codes are 0-15.");

    // The products are made in 64 bits and compared with the screen before they are narrowed to
    // int. The zero test also catches a tile side of 0, which would be a divisor in the loops
    // below.
    const std::uint64_t width = std::uint64_t{p.mapWidth} * p.tileWidth;
    const std::uint64_t height = std::uint64_t{p.mapHeight} * p.tileHeight;
    if (width == 0 || height == 0)
        return Refused("The project's map is empty.");
    if (width > static_cast<std::uint64_t>(kScreenColumns) ||
        height > static_cast<std::uint64_t>(kScreenRows))
        return Refused("The map is " + std::to_string(width) + " x " + std::to_string(height) +
                       " cells; the screen has " + std::to_string(kScreenColumns) + " x " +
                       std::to_string(kScreenRows) + ".");

    // Each cell of the map: its project character and its colour RAM value.
    struct Cell {
        std::size_t character;
        std::uint8_t colour;
    };
    std::vector<Cell> cells;
    const std::size_t tileCells = std::size_t{p.tileWidth} * p.tileHeight;
    for (int row = 0; row < static_cast<int>(height); ++row) {
        for (int column = 0; column < static_cast<int>(width); ++column) {
            // The map entry that covers this cell. With 2 x 2 tiles and a map 20 wide, row 3,
            // column 5 gives 1 * 20 + 2 = 22.
            const std::size_t at =
                static_cast<std::size_t>(row / static_cast<int>(p.tileHeight)) * p.mapWidth +
                static_cast<std::size_t>(column) / p.tileWidth;
            std::size_t character = Word(p.map, at);
            std::size_t tile = 0;
            if (p.tiles) {
                tile = character;
                if (tile >= p.tileCount)
                    return Refused("The map uses tile " + std::to_string(tile) +
                                   "; the project has " + std::to_string(p.tileCount) + ".");
                // The cell's place inside its tile, row by row: for row 3, column 5 and 2 x 2
                // tiles, 1 * 2 + 1 = 3.
                const std::size_t inTile =
                    static_cast<std::size_t>(row) % p.tileHeight * p.tileWidth +
                    static_cast<std::size_t>(column) % p.tileWidth;
                // In an expanded project tile 7 of 2 x 2 cells owns characters 28 to 31, so place
                // 3 is character 31. Otherwise the tile's table names the character.
                character = p.expanded ? tile * tileCells + inTile
                                       : Word(p.tileData, tile * tileCells + inTile);
            }
            // Tiled and plain maps both pass this test, so attributes and bytesOf can be indexed
            // by character without another one.
            if (character >= p.charCount)
                return Refused("The map uses character " + std::to_string(character) +
                               "; the project has " + std::to_string(p.charCount) + ".");
            unsigned colour = p.charColour;
            if (p.colouring == kTileColour)
                colour = p.tileColours[tile] & 15u;
            else if (p.colouring == kCharColour)
                colour = p.attributes[character] & 15u;
            // Bit 3 of a colour RAM value switches a cell to multicolour on a screen in that mode,
            // so such a colour would change how a hires cell looks. The place in the message
            // counts from 0.
            if (p.mode == kHires && colour >= 8)
                return Refused("The project is hires and the cell at " + Place(column, row) +
                               " has colour " + std::to_string(colour) +
                               "; the logo's screen shows colours 8-15 in multicolour.");
            cells.push_back({character, static_cast<std::uint8_t>(colour)});
        }
    }

    // The screen codes: a project character below 256 keeps its number; a higher one takes
    // the lowest code whose bytes equal its own, else a code no cell takes.
    std::array<CharBytes, kPrgCharsetCapacity> slots{};
    std::array<bool, kPrgCharsetCapacity> taken{};
    const auto bytesOf = [&p](std::size_t character) {
        CharBytes bytes;
        std::memcpy(bytes.data(), p.chars + 8 * character, 8);
        return bytes;
    };
    // A project of fewer than 256 characters leaves the remaining slots as zero bytes, which
    // codeFor can match as empty characters or replace.
    for (std::size_t k = 0; k < std::min<std::size_t>(p.charCount, slots.size()); ++k)
        slots[k] = bytesOf(k);
    // The low numbers are all marked before the first code is dealt out. Otherwise a high
    // character early in the map could overwrite the bytes of one that a later cell shows.
    for (const Cell& cell : cells)
        if (cell.character < slots.size())
            taken[cell.character] = true;
    // If character 300 has the bytes of slot 12, its code is 12. If no slot matches and 5 is the
    // lowest one not taken, slot 5 gets the bytes, and later cells with the same bytes find them
    // there. The result is -1 when no slot matches and all are taken.
    const auto codeFor = [&](const CharBytes& bytes) -> int {
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (slots[k] == bytes) {
                // The match may be a slot no cell has used so far; without the mark the second
                // loop could replace it for another character.
                taken[k] = true;
                return static_cast<int>(k);
            }
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (!taken[k]) {
                taken[k] = true;
                slots[k] = bytes;
                return static_cast<int>(k);
            }
        return -1;
    };
    const std::string tooMany =
        "The screen needs more than " + std::to_string(kPrgCharsetCapacity) +
        " different characters; a C64 charset has " + std::to_string(kPrgCharsetCapacity) + ".";

    std::array<std::uint8_t, kPrgFileSize> prg{};
    // The load address $3C00, low byte first.
    prg[0] = 0x00;
    prg[1] = 0x3C;
    for (std::size_t i = 0; i < 3; ++i)
        prg[kPrgRegisterOffset + i] = static_cast<std::uint8_t>(p.registers[i]);
    std::array<int, kCellCount> codes;
    // -1 marks the cells outside the map until the fill's code is known.
    codes.fill(-1);
    std::size_t next = 0;
    for (int row = 0; row < static_cast<int>(height); ++row)
        for (int column = 0; column < static_cast<int>(width); ++column) {
            // cells was filled by the same two loops, row by row, so a running index keeps in
            // step.
            const Cell& cell = cells[next++];
            const int code = cell.character < slots.size() ? static_cast<int>(cell.character)
                                                           : codeFor(bytesOf(cell.character));
            if (code < 0)
                return Refused(tooMany);
            // Rows advance by the screen's width, not the map's: row 3, column 5 is cell 125 for a
            // map of any width.
            const auto i = static_cast<std::size_t>(row * kScreenColumns + column);
            codes[i] = code;
            prg[kPrgColorRamOffset + i] = cell.colour;
        }
    // The screen beyond a smaller map: the fill, an empty character, which shows the
    // background colour.
    const bool smaller = width < static_cast<std::uint64_t>(kScreenColumns) ||
                         height < static_cast<std::uint64_t>(kScreenRows);
    // Asked for after the map's cells, so the fill gets a code they leave over, and it can fail as
    // theirs can. With a full screen no cell holds -1 and the 0 goes unused.
    const int blank = smaller ? codeFor(CharBytes{}) : 0;
    if (blank < 0)
        return Refused(tooMany);
    for (std::size_t i = 0; i < codes.size(); ++i)
        prg[kPrgScreenOffset + i] = static_cast<std::uint8_t>(codes[i] < 0 ? blank : codes[i]);
    // Copied after the last call of codeFor, which may still replace a slot's bytes.
    for (std::size_t k = 0; k < slots.size(); ++k)
        std::memcpy(&prg[kPrgCharsetOffset + 8 * k], slots[k].data(), 8);
    LogoReadResult read = ReadLogo(prg.data(), prg.size());
    if (smaller)
        read.area = CellArea{0, 0, static_cast<int>(width), static_cast<int>(height)};
    return read;
}

} // namespace mosaikon
