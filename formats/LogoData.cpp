/*
 * Turns the 4074 bytes of a data file into a C64CharImage, or into a refusal with a sentence for
 * the user. The checks run first, in the order size, load address, colour RAM, registers, and the
 * first one that fails ends the reading, so a half-filled image never reaches the caller. Only
 * then is the image allocated, filled from fixed offsets and moved into the result.
 */
#include "formats/LogoData.h"

#include <algorithm>
#include <cstdio>

namespace mosaikon {

namespace {

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value & 0xFFFFu);
    return text;
}

std::string CellName(int cell) {
    return "cell " + std::to_string(cell) + " (column " + std::to_string(cell % kScreenColumns) +
           ", row " + std::to_string(cell / kScreenColumns) + ")";
}

} // namespace

LogoReadResult RefusedLogo(std::string why) {
    return {nullptr, std::move(why), {}};
}

LogoReadResult ReadLogo(const std::uint8_t* data, std::size_t size) {
    // Must stay the first check: everything below indexes data at fixed offsets without looking at
    // size again.
    if (size != kPrgFileSize)
        return RefusedLogo("The file has " + std::to_string(size) + " bytes; a logo has " +
                           std::to_string(kPrgFileSize) + ".");
    // Low byte first: the bytes $00 $3C give $3C00.
    const unsigned load = data[0] | (static_cast<unsigned>(data[1]) << 8);
    if (load != 0x3C00)
        return RefusedLogo("The file loads at " + Hex4(load) + "; a logo loads at $3C00.");
    for (int cell = 0; cell < kCellCount; ++cell) {
        const unsigned value = data[kPrgColorRamOffset + static_cast<std::size_t>(cell)];
        if (value > 15)
            return RefusedLogo("The colour RAM value of " + CellName(cell) + " is " +
                               std::to_string(value) + "; colour codes are 0-15.");
    }
    const char* const registers[] = {"$D021", "$D022", "$D023"};
    for (std::size_t i = 0; i < 3; ++i) {
        const unsigned value = data[kPrgRegisterOffset + i];
        if (value > 15)
            return RefusedLogo(std::string("The colour of ") + registers[i] + " is " +
                               std::to_string(value) + "; colour codes are 0-15.");
    }

    auto image = std::make_unique<C64CharImage>();
    image->SetRegisters(data[kPrgRegisterOffset], data[kPrgRegisterOffset + 1],
                        data[kPrgRegisterOffset + 2]);
    int count = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const std::uint8_t color = data[kPrgColorRamOffset + i];
        image->ColorRam[i] = color;
        image->ScreenCodes[i] = data[kPrgScreenOffset + i];
        // Codes count from 0, so a cell showing code 41 needs 42 characters. The loop over the
        // charset can raise this further, for a character that has pixels but is used in no cell.
        count = std::max(count, image->ScreenCodes[i] + 1);
        if (color < 8)
            ++image->HiresCount;
        else
            ++image->MultiCount;
    }
    for (int k = 0; k < kPrgCharsetCapacity; ++k) {
        auto& character = image->Charset[static_cast<std::size_t>(k)];
        for (std::size_t row = 0; row < 8; ++row) {
            character[row] = data[kPrgCharsetOffset + 8 * static_cast<std::size_t>(k) + row];
            if (character[row] != 0)
                count = std::max(count, k + 1);
        }
    }
    image->CharCount = count;
    image->Fits();
    return {std::move(image), {}, {}};
}

} // namespace mosaikon
