// Reads binary PPM (P6, maxval 255) fixtures into a picture of scan-line pixels.
#pragma once

#include "palette/Color.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace mosaikon::testing {

// Loads the whole file, takes magic, width, height and maxval from it as text tokens, then turns
// the bytes after them into pixels. The token reader and the pixel copy share one read position,
// so the tokens must be taken in that order.
inline std::optional<Picture> ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    // After a '#' line the loop starts over, since more space or another comment may follow.
    auto token = [&]() -> std::string {
        for (;;) {
            while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            if (pos < data.size() && data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        // Leaves pos on the white space that ended the token, which the step to the pixels relies
        // on.
        return data.substr(start, pos - start);
    };
    if (token() != "P6")
        return std::nullopt;
    const int w = std::stoi(token());
    const int h = std::stoi(token());
    if (token() != "255" || w <= 0 || h <= 0)
        return std::nullopt;
    // Skipping further would eat pixels: a first byte of 32 or 35 looks like a space or '#'.
    ++pos; // the single white-space byte before the pixels
    if (data.size() - pos < static_cast<std::size_t>(w) * h * 3)
        return std::nullopt;
    Picture picture(w, h, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + pos;
    // Three bytes per pixel, red first: pixel 2 starts at byte 6.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i, p += 3)
        picture.pixels[i] = SwapRedBlue(MakeColor(p[0], p[1], p[2]));
    return picture;
}

} // namespace mosaikon::testing
