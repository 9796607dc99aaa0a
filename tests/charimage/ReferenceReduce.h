// A plain, literal charset reduction used to check the fast one: pairs compared row by
// row, use counts recounted over the screen on every merge.
#pragma once

#include "charimage/C64CharImage.h"

#include <bit>
#include <vector>

namespace mosaikon::testing {

// Holds the used characters in a vector that shrinks with each merge. Every code must stay a valid
// index into chars.
struct ReferenceImage {
    std::vector<std::array<std::uint8_t, 8>> chars;
    std::array<int, kCellCount> codes{};
    int maxChars = 256;

    explicit ReferenceImage(const C64CharImage& image) : maxChars(image.MaxChars) {
        for (int k = 0; k < image.CharCount; ++k)
            chars.push_back(image.Charset[static_cast<std::size_t>(k)]);
        for (std::size_t i = 0; i < codes.size(); ++i)
            codes[i] = image.ScreenCodes[i];
    }

    int Count() const { return static_cast<int>(chars.size()); }
};

inline bool ReferenceSimilar(const std::array<std::uint8_t, 8>& a,
                             const std::array<std::uint8_t, 8>& b, int t) {
    int equal = 0;
    int near = 0;
    int far = 0;
    for (std::size_t y = 0; y < 8; ++y) {
        // Bits set in either row minus bits set in both leaves the bits that differ: 0xF0 and 0xF1
        // give 5 - 4 = 1.
        const int d = std::popcount(static_cast<unsigned>(a[y] | b[y])) -
                      std::popcount(static_cast<unsigned>(a[y] & b[y]));
        if (d == 0)
            ++equal;
        else if (d <= t)
            ++near;
        else
            ++far;
    }
    // With t = 1, seven rows must be equal and the eighth may differ by one bit. From t = 8 on,
    // any two characters are similar.
    return far == 0 && equal >= 8 - t && near <= t;
}

inline int ReferenceUses(const ReferenceImage& r, int k) {
    int n = 0;
    for (const int c : r.codes)
        n += c == k ? 1 : 0;
    return n;
}

// Replaces character f by g and closes the gap. With f = 2 and g = 5, code 2 becomes 5 and then 4,
// which is where character 5 sits after the erase.
inline void ReferenceMerge(ReferenceImage& r, int f, int g) {
    for (int& c : r.codes) {
        if (c == f)
            c = g;
        if (c > f)
            --c;
    }
    r.chars.erase(r.chars.begin() + f);
}

inline int ReferenceReducePass(ReferenceImage& r, int t) {
    for (int i = 0; i < r.Count() - 1; ++i) {
        for (int j = i + 1; j < r.Count(); ++j) {
            if (ReferenceSimilar(r.chars[static_cast<std::size_t>(i)],
                                 r.chars[static_cast<std::size_t>(j)], t)) {
                // The character used more often survives, and on a tie the later one, j, does.
                if (ReferenceUses(r, i) > ReferenceUses(r, j))
                    ReferenceMerge(r, j, i);
                else
                    ReferenceMerge(r, i, j);
            }
            if (r.Count() <= r.maxChars)
                return r.Count();
        }
    }
    return r.Count();
}

// Loosens t until the charset fits, which needs maxChars to be at least 1.
inline void ReferenceReduceToFit(ReferenceImage& r, int trackBarPosition) {
    int t = 1;
    while (r.Count() > r.maxChars) {
        const int n = ReferenceReducePass(r, t);
        if (n > trackBarPosition)
            ReferenceReducePass(r, t);
        ++t;
    }
}

} // namespace mosaikon::testing
