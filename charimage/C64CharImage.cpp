/*
 * Keeps a screen as a set of 8-byte characters plus a character code and a colour value for each
 * cell. After Reset, AddCell takes the cells one by one and lets equal characters share one code,
 * so CharCount is the number of different characters that Fits holds against MaxChars. SaveToFile
 * lays the same state out as a PRG image, and DrawCharImage turns it back into pixels. Both need
 * the registers set first, as the characters hold only bit patterns, not colours.
 */
#include "charimage/C64CharImage.h"

#include "files/FileWrite.h"

#include <algorithm>
#include <cstring>

namespace mosaikon {

namespace {

// Eight bytes as one integer make a character comparison a single test; memcpy avoids alignment
// trouble, and byte order does not matter for equality.
inline std::uint64_t Word(const std::uint8_t* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

} // namespace

C64CharImage::C64CharImage() {
    Reset();
    MaxChars = 256;
}

// The registers and MaxChars keep their values, which is why the constructor sets the limit
// itself.
void C64CharImage::Reset() {
    ColorRam.fill(0);
    for (auto& ch : Charset)
        ch.fill(0);
    ScreenCodes.fill(0);
    CharCount = 0;
    HiresCount = 0;
    MultiCount = 0;
    FitsFlag = false;
}

void C64CharImage::SetRegisters(std::uint8_t background, std::uint8_t multicolor1,
                                std::uint8_t multicolor2) {
    BackgroundColor = background;
    Multicolor1 = multicolor1;
    Multicolor2 = multicolor2;
}

// Call it once per cell after a Reset: the hires and multicolour counts go up with each accepted
// call, even for a cell already filled.
void C64CharImage::AddCell(std::uint8_t colorRamValue, const std::uint8_t* character,
                           int cellIndex) {
    if (cellIndex < 0 || cellIndex >= kCellCount || character == nullptr)
        return;
    const int count = std::clamp(CharCount, 0, kCellCount);
    const std::uint64_t wanted = Word(character);
    int k = 0;
    while (k < count && Word(Charset[static_cast<std::size_t>(k)].data()) != wanted)
        ++k;
    if (k == kCellCount)
        return; // every place is taken by a different character
    // Here k is either the place of an equal character or, when k equals count, the first free
    // place.
    SearchIndex = k;

    ColorRam[static_cast<std::size_t>(cellIndex)] = colorRamValue;
    if (colorRamValue < 8)
        ++HiresCount;
    else
        ++MultiCount;
    ScreenCodes[static_cast<std::size_t>(cellIndex)] = k;
    std::memcpy(Charset[static_cast<std::size_t>(k)].data(), character, 8);
    if (k == count)
        CharCount = count + 1;
}

// The stored flag is renewed only here, so call it again after the characters or the limit change.
bool C64CharImage::Fits() {
    FitsFlag = CharCount <= MaxChars;
    return FitsFlag;
}

const std::array<std::uint8_t, kPrgFileSize>& C64CharImage::BuildPrgImage() {
    PrgImage.fill(0);
    // A PRG file starts with its load address, low byte first: $3C00.
    PrgImage[0] = 0x00;
    PrgImage[1] = 0x3C;
    PrgImage[kPrgRegisterOffset + 0] = BackgroundColor;
    PrgImage[kPrgRegisterOffset + 1] = Multicolor1;
    PrgImage[kPrgRegisterOffset + 2] = Multicolor2;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i) {
        PrgImage[kPrgColorRamOffset + i] = ColorRam[i];
        // One byte per code: 300 would be written as 44, so only codes below 256 survive.
        PrgImage[kPrgScreenOffset + i] = static_cast<std::uint8_t>(ScreenCodes[i] & 0xFF);
    }
    const int chars = std::clamp(CharCount, 0, kPrgCharsetCapacity);
    for (std::size_t k = 0; k < static_cast<std::size_t>(chars); ++k)
        std::memcpy(&PrgImage[kPrgCharsetOffset + 8 * k], Charset[k].data(), 8);
    return PrgImage;
}

bool C64CharImage::SaveToFile(const std::string& fileName) {
    BuildPrgImage();
    return WriteWholeFile(fileName, PrgImage.data(), PrgImage.size());
}

void DrawCharImage(const C64CharImage& image, Picture& picture, Palette palette) {
    constexpr int W = Picture::kWidth;
    constexpr int H = Picture::kHeight;
    if (picture.width != W || picture.height != H ||
        picture.pixels.size() != static_cast<std::size_t>(W) * H)
        picture = Picture(W, H, 0);

    // Scan-line order of every colour once.
    std::array<std::uint32_t, 16> line{};
    for (std::size_t i = 0; i < 16; ++i)
        line[i] = SwapRedBlue(palette[i]);
    const std::uint32_t b = line[image.BackgroundColor & 15u];
    const std::uint32_t m1 = line[image.Multicolor1 & 15u];
    const std::uint32_t m2 = line[image.Multicolor2 & 15u];
    static constexpr std::array<std::uint8_t, 8> kEmpty{};

    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const auto cell = static_cast<std::size_t>(r * kScreenColumns + c);
            const unsigned v = image.ColorRam[cell];
            // A code outside the charset draws as plain background, since the empty character has
            // no bits set.
            const std::int32_t code = image.ScreenCodes[cell];
            const auto& ch = (code >= 0 && code < kCellCount)
                                 ? image.Charset[static_cast<std::size_t>(code)]
                                 : kEmpty;
            if (v < 8) {
                const std::uint32_t f = line[v];
                for (int y = 0; y < 8; ++y) {
                    std::uint32_t* out = picture.ScanLine(r * 8 + y) + c * 8;
                    const unsigned bits = ch[static_cast<std::size_t>(y)];
                    for (int x = 0; x < 8; ++x)
                        out[x] = (bits & (0x80u >> x)) ? f : b;
                }
            } else {
                // Values from 8 up mean multicolour, with the cell's own colour 8 lower: 13 gives
                // colour 5.
                const std::array<std::uint32_t, 4> pair{b, m1, m2, line[(v - 8) & 15u]};
                for (int y = 0; y < 8; ++y) {
                    std::uint32_t* out = picture.ScanLine(r * 8 + y) + c * 8;
                    const unsigned bits = ch[static_cast<std::size_t>(y)];
                    for (int x = 0; x < 8; x += 2) {
                        // Each bit pair picks one colour for two pixels, leftmost pair highest:
                        // 0x1B draws background, multicolour 1, multicolour 2, then the cell's
                        // colour.
                        const std::uint32_t colour = pair[(bits & (0xC0u >> x)) >> (6 - x)];
                        out[x] = colour;
                        out[x + 1] = colour;
                    }
                }
            }
        }
    }
}

} // namespace mosaikon
