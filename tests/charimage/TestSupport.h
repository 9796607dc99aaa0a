// Small fixtures shared by the character engine tests.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CellConversion.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mosaikon::testing {

using Char = std::array<std::uint8_t, 8>;

// Easy colours for working out cell conversions by hand.
inline Palette PlainPalette() {
    return {MakeColor(0, 0, 0),       MakeColor(255, 255, 255), MakeColor(200, 0, 0),
            MakeColor(0, 200, 0),     MakeColor(0, 0, 200),     MakeColor(200, 200, 0),
            MakeColor(0, 200, 200),   MakeColor(200, 0, 200),   MakeColor(100, 0, 0),
            MakeColor(250, 250, 250), MakeColor(0, 100, 0),     MakeColor(0, 0, 100),
            MakeColor(100, 100, 100), MakeColor(150, 150, 150), MakeColor(50, 50, 50),
            MakeColor(60, 60, 60)};
}

// A character whose 8 bytes all derive from n, different for every n in 0-1023.
inline Char NumberedChar(int n) {
    Char c{};
    c[0] = static_cast<std::uint8_t>(n & 0xFF);
    c[1] = static_cast<std::uint8_t>(0x80 | (n >> 8));
    return c;
}

// A 320 x 200 work picture in one colour.
inline Picture FilledPicture(TColor color) {
    return Picture(Picture::kWidth, Picture::kHeight, SwapRedBlue(color));
}

// Writes 8 x 8 colours ([y][x]) into cell (row, column) of the picture.
inline void PutCell(Picture& picture, int row, int column, const Cell& cell) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.At(column * 8 + x, row * 8 + y) =
                SwapRedBlue(cell[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
}

// A cell from a pattern of palette indices, one string of 8 hex digits per row.
inline Cell CellFromPattern(const Palette& palette, const std::array<const char*, 8>& rows) {
    Cell cell{};
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const char ch = rows[y][x];
            const int index = ch <= '9' ? ch - '0' : ch - 'A' + 10;
            cell[y][x] = palette[static_cast<std::size_t>(index)];
        }
    }
    return cell;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder under the system's temporary folder, removed again with its content.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mosaikon-test-XXXXXX");
        if (::mkdtemp(tmpl.data()) != nullptr)
            path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the command; its standard error (warnings included) goes to the string.
inline int Shell(const std::string& command, std::string* errors = nullptr) {
    TempFolder folder;
    const std::filesystem::path err = folder.path() / "stderr";
    const int status = std::system((command + " >/dev/null 2>" + err.string()).c_str());
    if (errors != nullptr) {
        std::ifstream in(err);
        *errors = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return status;
}

} // namespace mosaikon::testing
