// One C64 character-mode screen: registers, colour RAM, charset and screen codes.
#pragma once

#include "palette/Color.h"

#include <string>

namespace mosaikon {

constexpr std::size_t kPrgFileSize = 4074;

class C64CharImage {
public:
    C64CharImage();

    void Reset();
    void SetRegisters(std::uint8_t background, std::uint8_t multicolor1, std::uint8_t multicolor2);
    void AddCell(std::uint8_t colorRamValue, const std::uint8_t* character, int cellIndex);

    int GetCharCount() const { return CharCount; }
    int GetHiresCount() const { return HiresCount; }
    int GetMultiCount() const { return MultiCount; }
    bool Fits();
    void SetMaxChars(int maxChars) { MaxChars = maxChars; }
    int GetMaxChars() const { return MaxChars; }

    // Fills PrgImage with the 4074-byte program file; the image itself is unchanged.
    const std::array<std::uint8_t, kPrgFileSize>& BuildPrgImage();
    bool SaveToFile(const std::string& fileName);

    int Reduce(int tolerance);
    int CountUses(int charIndex) const;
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

// Renders the image into the picture (resized to 320 x 200), every pixel written.
void DrawCharImage(const C64CharImage& image, Picture& picture, Palette palette);

// The Reduce button's loop: tolerance from 1 up, a second pass when a pass leaves more
// characters than the limit, until the charset fits. Returns the final CharCount.
int ReduceToFit(C64CharImage& image, int trackBarPosition);

} // namespace mosaikon
