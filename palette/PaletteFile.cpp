#include "palette/PaletteFile.h"

#include "charimage/FileWrite.h"

#include <fstream>

namespace mosaikon {

std::optional<Palette> LoadPaletteFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::array<char, kPaletteFileSize> bytes{};
    in.read(bytes.data(), bytes.size());
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
        return std::nullopt; // too short to be a palette
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const auto* rec = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        palette[i] = MakeColor(rec[0], rec[1], rec[2]);
    }
    return palette;
}

std::array<std::uint8_t, kPaletteFileSize> EncodePalette(const Palette& palette) {
    std::array<std::uint8_t, kPaletteFileSize> bytes{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        bytes[4 * i] = static_cast<std::uint8_t>(RedOf(palette[i]));
        bytes[4 * i + 1] = static_cast<std::uint8_t>(GreenOf(palette[i]));
        bytes[4 * i + 2] = static_cast<std::uint8_t>(BlueOf(palette[i]));
        bytes[4 * i + 3] = 0;
    }
    return bytes;
}

bool SavePaletteFile(const std::string& path, const Palette& palette) {
    const auto bytes = EncodePalette(palette);
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

} // namespace mosaikon
