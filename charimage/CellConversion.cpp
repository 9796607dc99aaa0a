/*
 * Turns the work picture into C64 characters, choosing for each 8 x 8 cell between hires (one bit
 * per pixel) and multicolour (two bits per pixel pair). ConvertWith takes the decisions: it reads
 * the cell, tries hires directly, otherwise narrows the pixel pairs to eleven candidates and then
 * to four colours, and packs the result into bytes. It gets its colour matches from an Answers
 * object: Convert passes one that remembers them across the screen, ConvertCell one that computes
 * each afresh. Both use the same search functions, so they yield the same cell. Each holds a
 * reference to the settings, which must outlive it.
 */
#include "charimage/CellConversion.h"

#include <cstdlib>
#include <memory>

namespace mosaikon {

namespace {

// Sum over red, green and blue of the absolute differences.
inline int Distance(TColor a, TColor b) {
    return std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) +
           std::abs(BlueOf(a) - BlueOf(b));
}

// Sum over red, green and blue of |(a + b - 2t) / 2|, the division truncating toward zero.
inline int PairDistance(TColor a, TColor b, TColor t) {
    // With a = 0, b = 255 and t = 128 a channel gives (255 - 256) / 2 = 0, and so does t = 127:
    // targets half a step either side of the average count as exact.
    return std::abs((RedOf(a) + RedOf(b) - 2 * RedOf(t)) / 2) +
           std::abs((GreenOf(a) + GreenOf(b) - 2 * GreenOf(t)) / 2) +
           std::abs((BlueOf(a) + BlueOf(b) - 2 * BlueOf(t)) / 2);
}

// The highest list index below n whose colour equals v; -1 for none.
inline int HighestEqual(TColor v, const TColor* list, int n) {
    // Going down makes duplicate colours count for their highest index; ConvertWith relies on this
    // when it compares its own colour with the registers.
    for (int i = n - 1; i >= 0; --i) {
        if (list[i] == v)
            return i;
    }
    return -1;
}

// The candidate for the pair (a, b): from index 10 down, best distance starting at 765
// with candidate 0, replaced only by a strictly smaller distance.
inline TColor NearestToPair(TColor a, TColor b, const std::array<TColor, 11>& candidates) {
    // 765 is 3 * 255, the largest distance possible, so candidate 0 is the result even if no
    // candidate comes below it.
    int best = 765;
    std::size_t chosen = 0;
    for (std::size_t i = 11; i-- > 0;) {
        const int d = PairDistance(a, b, candidates[i]);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return candidates[chosen];
}

// The list colour for a pair whose left pixel is a: from entry 3 down, as above.
inline TColor NearestInList(TColor a, const std::array<TColor, 4>& list) {
    int best = 765;
    std::size_t chosen = 0;
    for (std::size_t i = 4; i-- > 0;) {
        const int d = Distance(a, list[i]);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return list[chosen];
}

inline bool ValidColorIndex(int index) {
    return index >= 0 && index < 16;
}

// Everything that stays fixed during one conversion. The order of the candidates matters: on equal
// distance a register colour wins over P[0] to P[7], since the search starts at index 10.
struct ConvertSettings {
    Palette palette;
    TColor background;
    TColor multicolor1;
    TColor multicolor2;
    std::array<TColor, 11> candidates; // P[0]..P[7], BG, MC1, MC2
    bool allowHires;
};

// An index outside 0-15 falls back to palette entry 0 here. Convert rejects such registers
// beforehand, so only ConvertCell depends on the fallback.
ConvertSettings MakeSettings(const Palette& palette, const RegisterChoice& registers,
                             int resolutionIndex) {
    auto at = [&](int index) {
        return palette[static_cast<std::size_t>(ValidColorIndex(index) ? index : 0)];
    };
    ConvertSettings s{};
    s.palette = palette;
    s.background = at(registers.background);
    s.multicolor1 = at(registers.multicolor1);
    s.multicolor2 = at(registers.multicolor2);
    for (std::size_t i = 0; i < 8; ++i)
        s.candidates[i] = palette[i];
    s.candidates[8] = s.background;
    s.candidates[9] = s.multicolor1;
    s.candidates[10] = s.multicolor2;
    s.allowHires = resolutionIndex == kResolutionMultiHires;
    return s;
}

// The per-pixel and per-pair answers of one conversion, worked out each time.
class DirectAnswers {
public:
    explicit DirectAnswers(const ConvertSettings& s) : s_(s) {}
    int PaletteIndex16(TColor v) { return HighestEqual(v, s_.palette.data(), 16); }
    // Not the 16-colour answer cut short: a colour found at both 3 and 12 gives 12 there but 3
    // here, and one found only at 12 gives -1.
    int PaletteIndex8(TColor v) { return HighestEqual(v, s_.palette.data(), 8); }
    TColor Pair(TColor a, TColor b) { return NearestToPair(a, b, s_.candidates); }
    TColor Multi(TColor a, int own, const std::array<TColor, 4>& list) {
        (void)own;
        return NearestInList(a, list);
    }

private:
    const ConvertSettings& s_;
};

// The same answers remembered: a work picture holds few different colours, so the same
// pixels and pairs come back in cell after cell. Direct-mapped tables; an entry is used
// only when its whole key matches, so a collision merely costs a recomputation.
class RememberedAnswers {
public:
    explicit RememberedAnswers(const ConvertSettings& s) : s_(s) {}

    int PaletteIndex16(TColor v) { return Value(v).index16; }
    int PaletteIndex8(TColor v) { return Value(v).index8; }

    TColor Pair(TColor a, TColor b) {
        PairEntry& e = pairs_[Hash(a, b) & (kPairSlots - 1)];
        // The valid flag is needed because a zeroed entry would otherwise match the pair (0, 0)
        // and return a result never computed.
        if (!e.valid || e.a != a || e.b != b) {
            e = {a, b, NearestToPair(a, b, s_.candidates), true};
        }
        return e.result;
    }

    // The list is (P[own], BG, MC1, MC2): within one conversion it follows from own.
    TColor Multi(TColor a, int own, const std::array<TColor, 4>& list) {
        // The own colour's index takes the place of the second colour in the key, so these entries
        // need a table apart from pairs_, where the same number would mean a colour.
        const auto key = static_cast<TColor>(own);
        PairEntry& e = multis_[Hash(a, key) & (kMultiSlots - 1)];
        if (!e.valid || e.a != a || e.b != key) {
            e = {a, key, NearestInList(a, list), true};
        }
        return e.result;
    }

private:
    struct ValueEntry {
        TColor v;
        int index16;
        int index8;
        bool valid;
    };
    struct PairEntry {
        TColor a;
        TColor b;
        TColor result;
        bool valid;
    };
    // Slot counts must stay powers of two, because the lookups mask the hash with the count minus
    // 1.
    static constexpr std::size_t kValueSlots = 1024;
    static constexpr std::size_t kPairSlots = 4096;
    static constexpr std::size_t kMultiSlots = 1024;

    static std::size_t Hash(TColor a, TColor b) {
        const std::uint64_t k = (static_cast<std::uint64_t>(a) << 32) | b;
        // The shift leaves 24 bits, of which the largest table uses the lowest 12; a table of more
        // than 2^24 slots would never be filled.
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 40);
    }

    // Works out both palette indices at once, so a later question for either is answered from one
    // entry. The reference points into the table and holds its value only until another colour
    // claims the slot.
    const ValueEntry& Value(TColor v) {
        ValueEntry& e = values_[Hash(v, 0) & (kValueSlots - 1)];
        if (!e.valid || e.v != v) {
            e = {v, HighestEqual(v, s_.palette.data(), 16), HighestEqual(v, s_.palette.data(), 8),
                 true};
        }
        return e;
    }

    const ConvertSettings& s_;
    std::array<ValueEntry, kValueSlots> values_{};
    std::array<PairEntry, kPairSlots> pairs_{};
    std::array<PairEntry, kMultiSlots> multis_{};
};

// Produces the colour RAM value and the eight bytes of one cell. Both hires routes leave the cell
// in two colours with the background in list[1], and the multicolour route leaves equal pixel
// pairs; the packing at the end depends on this.
template <typename Answers>
ConvertedCell ConvertWith(const Picture& work, int row, int column, const ConvertSettings& s,
                          Answers& answers) {
    const Palette& p = s.palette;
    bool hires = false;
    std::array<TColor, 4> list{0, 0, 0, 0};
    int backgroundIndex = 0;
    std::uint8_t colorRam = 0;
    int own = 0;
    int counters[16] = {};

    Cell w;
    Cell kept;
    ReadCell(work, row, column, w, kept);
    // CountColors(W, counters, 16, P)
    for (const auto& line : w) {
        for (const TColor v : line) {
            const int k = answers.PaletteIndex16(v);
            if (k >= 0)
                ++counters[k];
        }
    }
    int u16 = 0;
    for (const int n : counters)
        u16 += n > 0 ? 1 : 0;

    bool direct = false;
    int foregroundIndex = 0;
    // The cell can be hires at once if its palette colours are just the background, just one
    // foreground colour, or both. Background 6 with colour 5 qualifies; background 6 with colour
    // 12 does not, as 12 cannot be a foreground, and goes through the pair reduction.
    if (u16 <= 2 && s.allowHires) {
        bool backgroundFound = false;
        for (int k = 0; k < 16; ++k) {
            // Compares colours, not indices: with duplicate palette entries the pixels were
            // counted at the highest equal index, which may differ from the register's.
            if (counters[k] > 0 && p[static_cast<std::size_t>(k)] == s.background) {
                backgroundIndex = k;
                backgroundFound = true;
                break;
            }
        }
        bool foregroundFound = false;
        // Only 1-7 are tried, since hires colour RAM values stay below 8. Colour 0 is not accepted
        // here, but can still become the hires colour through the second route below.
        for (int k = 7; k >= 1; --k) {
            if (k != backgroundIndex && counters[k] > 0) {
                foregroundIndex = k;
                foregroundFound = true;
                break;
            }
        }
        direct = (u16 == 1 && (backgroundFound || foregroundFound)) ||
                 (u16 == 2 && backgroundFound && foregroundFound) || u16 == 0;
    }

    if (direct) {
        list[0] = p[static_cast<std::size_t>(foregroundIndex)];
        list[1] = p[static_cast<std::size_t>(backgroundIndex)];
        // Reading and writing the same cell works because each target pixel depends only on the
        // source pixel at its own place.
        QuantizeHires(list[0], list[1], w, w);
        colorRam = static_cast<std::uint8_t>(foregroundIndex);
        hires = true;
    } else {
        // QuantizePairs(candidates, W)
        for (auto& line : w) {
            for (std::size_t x = 0; x < 8; x += 2) {
                const TColor t = answers.Pair(line[x], line[x + 1]);
                line[x] = t;
                line[x + 1] = t;
            }
        }
        // CountColors(W, counters, 8, P) and the most frequent of colours 0-7.
        for (int k = 0; k < 8; ++k)
            counters[k] = 0;
        for (const auto& line : w) {
            for (const TColor v : line) {
                const int k = answers.PaletteIndex8(v);
                if (k >= 0)
                    ++counters[k];
            }
        }
        // Starts from colour 0 and replaces it only on a strictly higher count, so a tie goes to
        // the lower index, and 0 remains if nothing was counted.
        for (int k = 1; k < 8; ++k) {
            if (counters[k] > counters[own])
                own = k;
        }
        list = {p[static_cast<std::size_t>(own)], s.background, s.multicolor1, s.multicolor2};
        // QuantizeMulti(list, W)
        for (auto& line : w) {
            for (std::size_t x = 0; x < 8; x += 2) {
                // The pair step made both pixels equal, so the left one speaks for the pair.
                const TColor t = answers.Multi(line[x], own, list);
                line[x] = t;
                line[x + 1] = t;
            }
        }
        // Rewrites only counters[0] to counters[3]; the rest keep old counts and are not read
        // again.
        const int u4 = CountColors(w, counters, 4, list.data());
        // Both counters above 0 with at most two in use means exactly own colour and background.
        // If the two are the same colour, its pixels count at index 1, counters[0] stays 0 and the
        // cell remains multicolour.
        if (u4 <= 2 && s.allowHires && counters[0] > 0 && counters[1] > 0) {
            // Only the own colour and the background are left: back to full horizontal
            // resolution from the cell as it was read.
            QuantizeHires(p[static_cast<std::size_t>(own)], s.background, kept, w);
            hires = true;
            colorRam = static_cast<std::uint8_t>(own);
        }
    }

    ConvertedCell out{};
    if (hires) {
        for (std::size_t y = 0; y < 8; ++y) {
            unsigned bits = 0;
            for (std::size_t x = 0; x < 8; ++x) {
                // A set bit shows the cell's own colour, a clear one the background; the leftmost
                // pixel is bit 7.
                if (w[y][x] != list[1])
                    bits |= 0x80u >> x;
            }
            out.bytes[y] = static_cast<std::uint8_t>(bits);
        }
    } else {
        for (std::size_t y = 0; y < 8; ++y) {
            unsigned bits = 0;
            // Bit pairs are 00 background, 01 multicolour 1, 10 multicolour 2 and 11 own colour. A
            // row showing them in that order gives 0x10 | 0x08 | 0x03 = 0x1B. Where colours
            // coincide, the earlier test wins, so a register is preferred to the own colour.
            for (std::size_t x = 0; x < 8; x += 2) {
                const TColor v = w[y][x];
                if (v == s.background)
                    continue;
                if (v == s.multicolor1)
                    bits |= 0x40u >> x;
                else if (v == s.multicolor2)
                    bits |= 0x80u >> x;
                else if (v == list[0])
                    bits |= 0xC0u >> x;
            }
            out.bytes[y] = static_cast<std::uint8_t>(bits);
        }
        // Adding 8 marks the cell as multicolour: own colour 2 is stored as 10.
        colorRam = static_cast<std::uint8_t>(own + 8);
    }
    out.colorRamValue = colorRam;
    return out;
}

} // namespace

// Fills two copies because ConvertWith overwrites the working one while reducing pairs and may
// need the untouched pixels again for hires.
void ReadCell(const Picture& work, int row, int column, Cell& working, Cell& kept) {
    const bool whole = work.width >= 0 && work.height >= 0 &&
                       work.pixels.size() >= static_cast<std::size_t>(work.width) * work.height;
    // Cells wholly inside the picture are copied line by line; others take the slower loop below,
    // which checks each pixel, so a cell across the edge keeps the pixels that exist.
    if (whole && row >= 0 && column >= 0 && row * 8 + 8 <= work.height &&
        column * 8 + 8 <= work.width) {
        for (std::size_t y = 0; y < 8; ++y) {
            const std::uint32_t* line = work.ScanLine(row * 8 + static_cast<int>(y)) + column * 8;
            for (std::size_t x = 0; x < 8; ++x)
                working[y][x] = SwapRedBlue(line[x]);
            kept[y] = working[y];
        }
        return;
    }
    for (int y = 0; y < 8; ++y) {
        const int py = row * 8 + y;
        for (int x = 0; x < 8; ++x) {
            const int px = column * 8 + x;
            TColor v = 0;
            if (whole && py >= 0 && py < work.height && px >= 0 && px < work.width)
                v = SwapRedBlue(work.At(px, py));
            working[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v;
            kept[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v;
        }
    }
}

int CountColors(const Cell& cell, int* counters, int n, const TColor* list) {
    for (int i = 0; i < n; ++i)
        counters[i] = 0;
    for (const auto& line : cell) {
        for (const TColor v : line) {
            const int k = HighestEqual(v, list, n);
            if (k >= 0)
                ++counters[k];
        }
    }
    int used = 0;
    for (int i = 0; i < n; ++i) {
        if (counters[i] > 0)
            ++used;
    }
    return used;
}

void QuantizeHires(TColor c0, TColor c1, const Cell& source, Cell& target) {
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const TColor s = source[y][x];
            target[y][x] = Distance(s, c0) > Distance(s, c1) ? c1 : c0;
        }
    }
}

// ConvertWith runs the same loop through its Answers object, so a change to the matching rule
// belongs in NearestToPair, which both share.
void QuantizePairs(const std::array<TColor, 11>& candidates, Cell& cell) {
    for (auto& line : cell) {
        for (std::size_t x = 0; x < 8; x += 2) {
            const TColor t = NearestToPair(line[x], line[x + 1], candidates);
            line[x] = t;
            line[x + 1] = t;
        }
    }
}

void QuantizeMulti(const std::array<TColor, 4>& list, Cell& cell) {
    for (auto& line : cell) {
        for (std::size_t x = 0; x < 8; x += 2) {
            const TColor t = NearestInList(line[x], list);
            line[x] = t;
            line[x + 1] = t;
        }
    }
}

ConvertedCell ConvertCell(const Picture& work, int row, int column, const Palette& palette,
                          const RegisterChoice& registers, int resolutionIndex) {
    const ConvertSettings settings = MakeSettings(palette, registers, resolutionIndex);
    DirectAnswers answers(settings);
    return ConvertWith(work, row, column, settings, answers);
}

bool Convert(const Picture& work, const Palette& palette, const RegisterChoice& registers,
             int resolutionIndex, C64CharImage& image, Picture& output) {
    // All checks come before Reset, so a refused call leaves the previous image and output intact.
    if (work.width != Picture::kWidth || work.height != Picture::kHeight ||
        work.pixels.size() != static_cast<std::size_t>(Picture::kWidth) * Picture::kHeight)
        return false;
    if (!ValidColorIndex(registers.background) || !ValidColorIndex(registers.multicolor1) ||
        !ValidColorIndex(registers.multicolor2))
        return false;

    const ConvertSettings settings = MakeSettings(palette, registers, resolutionIndex);
    // On the heap, as the three tables hold 6144 entries together. They are made anew for each
    // call because remembered results are valid for one palette and register choice only.
    const auto answers = std::make_unique<RememberedAnswers>(settings);
    image.Reset();
    image.SetRegisters(static_cast<std::uint8_t>(registers.background),
                       static_cast<std::uint8_t>(registers.multicolor1),
                       static_cast<std::uint8_t>(registers.multicolor2));
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const ConvertedCell cell = ConvertWith(work, r, c, settings, *answers);
            // Cells go in row by row, which fixes the character numbering, since new characters
            // are appended as they first appear. Row 5, column 12 is cell 212.
            image.AddCell(cell.colorRamValue, cell.bytes.data(), r * kScreenColumns + c);
        }
    }
    DrawCharImage(image, output, palette);
    return true;
}

// The processed figure is a constant, whatever the image holds; the other two come from the
// image's counters.
std::string ProcessedCharsText(const C64CharImage& image) {
    // The cells processed: last row * 40 + last column + 1, the whole screen.
    constexpr int processed = (kScreenRows - 1) * kScreenColumns + (kScreenColumns - 1) + 1;
    return "Processed chars: " + std::to_string(processed) +
           " / Hires: " + std::to_string(image.GetHiresCount()) +
           " / Multi: " + std::to_string(image.GetMultiCount());
}

std::string CharsetSizeText(const C64CharImage& image) {
    return "Charset size: " + std::to_string(image.GetCharCount());
}

} // namespace mosaikon
