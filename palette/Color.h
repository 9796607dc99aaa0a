// Colour values and the 32-bit picture type shared by every part of the engine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mosaikon {

// A colour as $00BBGGRR: red in bits 0-7, green 8-15, blue 16-23, top byte 0.
using TColor = std::uint32_t;

// The 16 colours of the C64, entry i is the colour of colour code i.
using Palette = std::array<TColor, 16>;

// Exchanges bits 0-7 with bits 16-23; bits 8-15 and 24-31 stay. Turns a scan-line
// pixel (blue, green, red, fourth byte in memory) into TColor order and back.
constexpr std::uint32_t SwapRedBlue(std::uint32_t v) {
    return (v & 0xFF000000u) | ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
}

// Each channel is cut to its low 8 bits first.
constexpr TColor MakeColor(int red, int green, int blue) {
    return static_cast<TColor>(red & 255) | (static_cast<TColor>(green & 255) << 8) |
           (static_cast<TColor>(blue & 255) << 16);
}
constexpr int RedOf(TColor c) {
    return static_cast<int>(c & 255u);
}
constexpr int GreenOf(TColor c) {
    return static_cast<int>((c >> 8) & 255u);
}
constexpr int BlueOf(TColor c) {
    return static_cast<int>((c >> 16) & 255u);
}

// A picture of 32-bit pixels, row 0 at the top. Each pixel is a scan-line pixel:
// blue in bits 0-7, green 8-15, red 16-23, a fourth byte in 24-31.
struct Picture {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

    int width = kWidth;
    int height = kHeight;
    std::vector<std::uint32_t> pixels;

    Picture() : pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFFu) {}
    Picture(int w, int h, std::uint32_t fill = 0xFFFFFFu)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    std::uint32_t* ScanLine(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* ScanLine(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width;
    }
    std::uint32_t& At(int x, int y) { return ScanLine(y)[x]; }
    std::uint32_t At(int x, int y) const { return ScanLine(y)[x]; }

    bool operator==(const Picture&) const = default;
};

// Screen geometry: 40 x 25 cells of 8 x 8 pixels, cell index = row * 40 + column.
constexpr int kScreenColumns = 40;
constexpr int kScreenRows = 25;
constexpr int kCellCount = kScreenColumns * kScreenRows;

} // namespace mosaikon
