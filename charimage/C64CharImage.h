// One C64 character-mode screen: registers, colour RAM, charset and screen codes.
#pragma once

#include "palette/Color.h"

#include <array>
#include <cstdint>
#include <string>

namespace mosaikon {

constexpr std::size_t kPrgFileSize = 4074;

// Fixed places in the program file (file offset = C64 address - $3C00 + 2).
constexpr std::size_t kPrgColorRamOffset = 2;    // $3C00-$3FE7
constexpr std::size_t kPrgRegisterOffset = 1002; // $3FE8-$3FEA: $D021, $D022, $D023
constexpr std::size_t kPrgCharsetOffset = 1026;  // $4000-$47FF
constexpr std::size_t kPrgScreenOffset = 3074;   // $4800-$4BE7
constexpr int kPrgCharsetCapacity = 256;

class C64CharImage {
public:
    // Cleared content, registers 0, MaxChars 256.
    C64CharImage();

    // Clears colour RAM, charset, screen codes and the counters; FitsFlag becomes false.
    // The registers, MaxChars, SearchIndex and PrgImage keep their values.
    void Reset();
    void SetRegisters(std::uint8_t background, std::uint8_t multicolor1, std::uint8_t multicolor2);
    // Stores one converted cell: colour RAM value 0-7 hires, 8-15 multicolour. The
    // character is shared with the first equal one already in the set, otherwise it is
    // appended. A cell index outside 0-999, or a new character when all 1000 places are
    // taken, leaves the image unchanged.
    void AddCell(std::uint8_t colorRamValue, const std::uint8_t* character, int cellIndex);

    int GetCharCount() const { return CharCount; }
    int GetHiresCount() const { return HiresCount; }
    int GetMultiCount() const { return MultiCount; }
    // FitsFlag = CharCount <= MaxChars; returns it.
    bool Fits();
    // Does not update FitsFlag.
    void SetMaxChars(int maxChars) { MaxChars = maxChars; }
    int GetMaxChars() const { return MaxChars; }

    // Fills PrgImage with the 4074-byte program file; the image itself is unchanged.
    const std::array<std::uint8_t, kPrgFileSize>& BuildPrgImage();
    // Writes the program file through a temporary file; false (and any existing file left
    // as it was) when it cannot be written.
    bool SaveToFile(const std::string& fileName);

    // One merging pass over the character pairs under the tolerance; stops as soon as the
    // set fits. Returns CharCount afterwards.
    int Reduce(int tolerance);
    // Number of cells whose screen code is charIndex.
    int CountUses(int charIndex) const;
    // Every cell of `removed` takes `kept`; `removed` leaves the set, the characters behind
    // it move down one place. Both below CharCount and different, otherwise nothing happens.
    void MergeChar(int removed, int kept);

    std::uint8_t BackgroundColor = 0;
    std::uint8_t Multicolor1 = 0;
    std::uint8_t Multicolor2 = 0;
    std::array<std::uint8_t, kCellCount> ColorRam{};
    std::array<std::array<std::uint8_t, 8>, kCellCount> Charset{};
    std::array<std::int32_t, kCellCount> ScreenCodes{};
    std::array<std::uint8_t, kPrgFileSize> PrgImage{};
    std::int32_t CharCount = 0;
    std::int32_t SearchIndex = 0;
    std::int32_t HiresCount = 0;
    std::int32_t MultiCount = 0;
    bool FitsFlag = false;
    std::int32_t MaxChars = 256;
};

// Two characters are similar under tolerance t when at most t of their rows differ and
// each differing row differs in at most t bits (t >= 8: always; t < 0: never).
bool SimilarChars(const std::array<std::uint8_t, 8>& a, const std::array<std::uint8_t, 8>& b,
                  int tolerance);

// Renders the image into the picture (resized to 320 x 200), every pixel written.
void DrawCharImage(const C64CharImage& image, Picture& picture, Palette palette);

// The Reduce button's loop: tolerance from 1 up, a second pass when a pass leaves more
// characters than the track bar's position, until the charset fits (or only one character
// is left, for a limit below 1). Returns the final CharCount.
int ReduceToFit(C64CharImage& image, int trackBarPosition);

} // namespace mosaikon
