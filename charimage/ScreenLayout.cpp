/*
 * Turns a picture that fills a rectangle of cells into a whole C64 character screen whose 256
 * codes are shared with a font, reserved codes and a fill character. The parsers make layout
 * values from option text and font bytes, and CheckLayout tests the assembled layout against the
 * budget. ConvertArea embeds the area in a screen of background, converts it, takes out the cells
 * the font already shows, then alternates reduction with PlaceOnScreen until the own codes fit. It
 * tests only the area, picture size and register codes itself, so the rest of the layout has to
 * pass CheckLayout beforehand.
 */
#include "charimage/ScreenLayout.h"

#include "charimage/CellConversion.h"
#include "files/FileFailure.h"
#include "palette/PaletteFile.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace mosaikon {

namespace {

constexpr int kSpaceCode = 32;
constexpr std::size_t kLoadAddressBytes = 2;

// A whole decimal number 0-99999 standing alone in text; nothing otherwise.
std::optional<int> WholeNumber(const std::string& text) {
    // Five digits at most keep std::stoi from overflowing and throwing, and keep sums such as x +
    // w in CheckArea far inside int. The cast is needed because isdigit is undefined for a
    // negative char. Signs and blanks are refused as well.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    return std::stoi(text);
}

// Empty parts are kept: "" gives one empty part and "5-" gives "5" and "". WholeNumber then
// refuses them, which is how stray separators become errors.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// The font's code of these bytes: the lowest equal character, but the space (code 32) for
// an empty one when the font's space is empty. -1 when the font has no such character.
int FontCodeOf(const std::vector<CharBytes>& font, const CharBytes& bytes) {
    // A font often has several empty characters; with codes 0 and 32 both empty, a plain search
    // would answer 0, while this answers 32.
    if (bytes == CharBytes{} && font.size() > kSpaceCode && font[kSpaceCode] == bytes)
        return kSpaceCode;
    const auto found = std::find(font.begin(), font.end(), bytes);
    return found == font.end() ? -1 : static_cast<int>(found - font.begin());
}

// A TColor holds red in its low byte and picture pixels hold it the other way round, so the two
// are swapped; the mask drops the high byte.
std::uint32_t PixelOf(TColor colour) {
    return SwapRedBlue(colour & 0xFFFFFFu);
}

// Every pixel of the cell takes the colour.
void FillCell(Picture& picture, int cell, std::uint32_t pixel) {
    const int x0 = (cell % kScreenColumns) * 8;
    const int y0 = (cell / kScreenColumns) * 8;
    for (int y = 0; y < 8; ++y)
        std::fill_n(picture.ScanLine(y0 + y) + x0, 8, pixel);
}

// The screen made from the own characters: the codes they take, the font's cells, the fill.
void PlaceOnScreen(const C64CharImage& own, const std::array<std::uint8_t, kCellCount>& colorRam,
                   const std::array<int, kCellCount>& fontCells, const ScreenLayout& layout,
                   int maxChars, AreaConversion& result) {
    const CellArea& area = layout.area;
    const int count = std::clamp(own.CharCount, 0, kCellCount);
    // A reduced character can come to equal a font character although no cell matched the font
    // before the reduction. Looking up each own character again lets it use the font's code
    // instead of spending one of its own.
    std::vector<int> viaFont(static_cast<std::size_t>(count), -1);
    std::vector<bool> needed(static_cast<std::size_t>(count), false);
    for (int k = 0; k < count; ++k)
        viaFont[static_cast<std::size_t>(k)] = FontCodeOf(layout.font, own.Charset[k]);
    for (int cell = 0; cell < kCellCount; ++cell) {
        // Cells already given to the font hold only the blank character ConvertArea put there, so
        // they must not make it claim a code.
        if (!area.ContainsCell(cell) || fontCells[cell] >= 0)
            continue;
        const int k = std::clamp(own.ScreenCodes[cell], 0, std::max(0, count - 1));
        if (viaFont[static_cast<std::size_t>(k)] < 0)
            needed[static_cast<std::size_t>(k)] = true;
    }

    // Own characters take the free codes in their order; past the free codes (a charset not
    // reduced) they stand behind code 255, where only the drawing reads them.
    const std::vector<int> free = FreeCodes(layout);
    int next = 0;
    const auto takeCode = [&] {
        // With free codes 254 and 255, the first two calls give those and the third gives 256 + 2
        // - 2 = 256. The cap at the last cell index keeps the code inside the arrays.
        const int code =
            next < static_cast<int>(free.size())
                ? free[static_cast<std::size_t>(next)]
                : std::min(kCellCount - 1, kCodeCount + next - static_cast<int>(free.size()));
        ++next;
        return code;
    };
    // Stays -1 for a character that no area cell needs or that the font supplies; such characters
    // are neither copied to the charset nor counted.
    std::vector<int> codeOf(static_cast<std::size_t>(count), -1);
    result.lowCode = result.highCode = -1;
    const auto noteOwn = [&](int code) {
        result.lowCode = result.lowCode < 0 ? code : std::min(result.lowCode, code);
        result.highCode = std::max(result.highCode, code);
    };
    for (int k = 0; k < count; ++k)
        if (needed[static_cast<std::size_t>(k)]) {
            codeOf[static_cast<std::size_t>(k)] = takeCode();
            noteOwn(codeOf[static_cast<std::size_t>(k)]);
        }

    // The screen is rebuilt from nothing on each call, because ConvertArea may call this again
    // after a further reduction and codes of the earlier round must not linger.
    C64CharImage& screen = result.screen;
    screen = C64CharImage();
    screen.SetRegisters(own.BackgroundColor, own.Multicolor1, own.Multicolor2);
    screen.SetMaxChars(kCodeCount);
    // The font goes to its own codes from 0 up. FreeCodes leaves that range out, so the own
    // characters copied next cannot overwrite it.
    for (std::size_t code = 0; code < layout.font.size(); ++code)
        screen.Charset[code] = layout.font[code];
    for (int k = 0; k < count; ++k)
        if (codeOf[static_cast<std::size_t>(k)] >= 0)
            screen.Charset[static_cast<std::size_t>(codeOf[static_cast<std::size_t>(k)])] =
                own.Charset[static_cast<std::size_t>(k)];

    // The fill: the given code, else an empty character - the font's, else an own one, added
    // when no own character is empty.
    int fill = -1;
    // With the whole screen as area no cell shows the fill, so it stays -1 and no code is spent on
    // it.
    if (!area.Whole()) {
        if (layout.fillChar) {
            fill = *layout.fillChar;
        } else if (const int fontEmpty = FontCodeOf(layout.font, CharBytes{}); fontEmpty >= 0) {
            fill = fontEmpty;
        } else {
            for (int k = 0; k < count && fill < 0; ++k)
                if (codeOf[static_cast<std::size_t>(k)] >= 0 &&
                    own.Charset[static_cast<std::size_t>(k)] == CharBytes{})
                    fill = codeOf[static_cast<std::size_t>(k)];
            if (fill < 0) {
                // Taken through takeCode so that the added empty character counts against the
                // budget like the others.
                fill = takeCode();
                noteOwn(fill);
                screen.Charset[static_cast<std::size_t>(fill)] = CharBytes{};
            }
        }
    }
    // Every own code, the added fill included, came from takeCode, so the number of calls is the
    // number of own codes. A given fill character or one from the font is not counted.
    result.ownChars = next;

    // Starts at the last font code so that the whole font stays in the charset even when no cell
    // shows it: 64 font characters and own codes up to 99 give a CharCount of 100, and 64 with no
    // own codes.
    int highest = static_cast<int>(layout.font.size()) - 1;
    result.hires = result.multi = result.fontCells = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        int code = fill;
        if (area.ContainsCell(cell)) {
            // The colour comes from the conversion made before font cells were blanked. Values
            // below 8 are hires cells; in multicolour text mode bit 3 of colour RAM switches a
            // cell to multicolour.
            screen.ColorRam[c] = colorRam[c];
            (colorRam[c] < 8 ? result.hires : result.multi) += 1;
            const int k = std::clamp(own.ScreenCodes[c], 0, std::max(0, count - 1));
            // The cell's own font match comes first, since its entry in the own charset is only
            // the blank; then a font match of the reduced character, and last the code taken for
            // it.
            code = fontCells[c] >= 0 ? fontCells[c] : viaFont[static_cast<std::size_t>(k)];
            if (code >= 0)
                ++result.fontCells;
            else
                code = codeOf[static_cast<std::size_t>(k)];
        } else {
            screen.ColorRam[c] = static_cast<std::uint8_t>(layout.fillColour & 0x0F);
        }
        screen.ScreenCodes[c] = code;
        highest = std::max(highest, code);
    }
    screen.CharCount = highest + 1;
    screen.HiresCount = result.hires;
    screen.MultiCount = result.multi;
    result.fits = result.ownChars <= maxChars && screen.Fits();
}

} // namespace

// The fill character and fill colour are not tested, because with the whole screen as area no cell
// shows them.
bool ScreenLayout::IsDefault() const {
    return area.Whole() && firstChar == 0 && reserved.none() && font.empty() && !pad;
}

// The size is tested first, so the position test can rely on at least one cell. An area at x 30
// with width 10 ends at 40 and passes; width 11 does not.
std::string CheckArea(const CellArea& area) {
    if (area.w < 1 || area.h < 1)
        return "the area must be at least one cell wide and high";
    if (area.x < 0 || area.y < 0 || area.x + area.w > kScreenColumns ||
        area.y + area.h > kScreenRows)
        return "the area " + std::to_string(area.x) + "," + std::to_string(area.y) + "," +
               std::to_string(area.w) + "," + std::to_string(area.h) +
               " does not lie inside the 40 x 25 screen";
    return {};
}

std::optional<CellArea> ParseArea(const std::string& text, std::string& error) {
    const std::vector<std::string> parts = SplitAt(text, ',');
    std::array<int, 4> values{};
    if (parts.size() != values.size()) {
        error = "--area takes four whole numbers X,Y,W,H (in cells)";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = WholeNumber(parts[i]);
        if (!value) {
            error = "'" + parts[i] + "' is not a whole decimal number";
            return std::nullopt;
        }
        values[i] = *value;
    }
    const CellArea area{values[0], values[1], values[2], values[3]};
    // CheckArea returns an empty text for a good area, so success also clears the error left by an
    // earlier call.
    error = CheckArea(area);
    if (!error.empty())
        return std::nullopt;
    return area;
}

std::optional<std::bitset<kCodeCount>> ParseCodeList(const std::string& text, std::string& error) {
    std::bitset<kCodeCount> codes;
    for (const std::string& part : SplitAt(text, ',')) {
        const std::vector<std::string> ends = SplitAt(part, '-');
        // A single code serves as both ends of its range. More than one dash, as in "1-2-3",
        // leaves low empty and so is refused, as is "-5", whose first end is empty.
        std::optional<int> low = ends.size() <= 2 ? WholeNumber(ends.front()) : std::nullopt;
        std::optional<int> high = ends.size() == 2 ? WholeNumber(ends.back()) : low;
        if (!low || !high) {
            error = "'" + part + "' is not a code or a range of codes like 224-255";
            return std::nullopt;
        }
        // WholeNumber yields no negative value, so only the upper bounds and the order need
        // testing. Codes named twice or in overlapping ranges simply set the same bit again.
        if (*low >= kCodeCount || *high >= kCodeCount || *low > *high) {
            error = "'" + part + "' is not within 0-255 from low to high";
            return std::nullopt;
        }
        for (int code = *low; code <= *high; ++code)
            codes.set(static_cast<std::size_t>(code));
    }
    return codes;
}

std::optional<std::vector<CharBytes>> FontFromBytes(const std::vector<std::uint8_t>& bytes,
                                                    std::string& error) {
    error.clear();
    std::size_t from = 0;
    // Characters take 8 bytes, so a remainder of exactly 2 marks a load address: 2050 bytes give
    // 2048 of font, and 10 bytes give one character. A file of just 2 bytes is left with size 0
    // and is refused as holding no character.
    if (bytes.size() % 8 == kLoadAddressBytes)
        from = kLoadAddressBytes; // a program file: its load address first
    const std::size_t size = bytes.size() - from;
    if (bytes.size() % 8 != 0 && from == 0)
        error = "the font is " + std::to_string(bytes.size()) +
                " bytes: not a multiple of 8, nor 2 more than one";
    else if (size == 0)
        error = "the font holds no character";
    else if (size > kMaxFontBytes)
        error = "the font is " + std::to_string(bytes.size()) +
                " bytes: more than 256 characters (2048 bytes, 2050 with a load address)";
    if (!error.empty())
        return std::nullopt;
    std::vector<CharBytes> font(size / 8);
    for (std::size_t i = 0; i < size; ++i)
        font[i / 8][i % 8] = bytes[from + i];
    return font;
}

std::optional<std::vector<CharBytes>> LoadFontFile(const std::string& path, std::string& error) {
    ClearFileFailure();
    // One byte more than the largest valid font, so that a longer file shows itself by filling the
    // buffer without being read to its end.
    std::vector<std::uint8_t> bytes(kMaxFontBytes + kLoadAddressBytes + 1);
    const std::optional<std::size_t> read = ReadFileStart(path, bytes.data(), bytes.size());
    if (!read) {
        error = FailureText(TakeFileFailure());
        if (error.empty())
            error = "The font cannot be read.";
        return std::nullopt;
    }
    if (*read > kMaxFontBytes + kLoadAddressBytes) {
        error = "the font is more than 2050 bytes: more than 256 characters";
        return std::nullopt;
    }
    // Cut to what was read, because FontFromBytes judges the format by the size alone.
    bytes.resize(*read);
    return FontFromBytes(bytes, error);
}

// The codes come out in rising order, which PlaceOnScreen relies on to number the own characters
// upwards. CheckLayout measures the budget with the same list, so both agree on which codes are
// free.
std::vector<int> FreeCodes(const ScreenLayout& layout) {
    std::vector<int> codes;
    for (int code = std::max(0, layout.firstChar); code < kCodeCount; ++code)
        if (!layout.reserved.test(static_cast<std::size_t>(code)) &&
            code >= static_cast<int>(layout.font.size()) &&
            (layout.area.Whole() || code != layout.fillChar.value_or(-1)))
            codes.push_back(code);
    return codes;
}

// Returns the first fault found; the range tests come before the count so that a bad code is named
// itself rather than showing up as a lack of room.
std::string CheckLayout(const ScreenLayout& layout, int maxChars) {
    std::string error = CheckArea(layout.area);
    if (!error.empty())
        return error;
    if (layout.firstChar < 0 || layout.firstChar >= kCodeCount)
        return "--first-char must be a code 0-255";
    if (layout.fillChar && (*layout.fillChar < 0 || *layout.fillChar >= kCodeCount))
        return "--fill-char must be a code 0-255";
    if (layout.fillColour < 0 || layout.fillColour > 15)
        return "--fill-colour must be a colour code 0-15";
    if (layout.pad && (*layout.pad < 0 || *layout.pad > 15))
        return "--pad must be a colour code 0-15";
    if (layout.font.size() > static_cast<std::size_t>(kCodeCount))
        return "the font holds more than 256 characters";
    // For example, first code 64 with 224-255 reserved and no font leaves 192 - 32 = 160 codes, so
    // a budget of 161 is refused.
    const auto free = static_cast<int>(FreeCodes(layout).size());
    if (free == 0)
        return "the first code, the reserved codes, the font and the fill character leave no "
               "code for the logo's own characters";
    if (maxChars > free)
        return "--max-chars " + std::to_string(maxChars) + " is more than the " +
               std::to_string(free) + " codes left free for the logo's own characters";
    return {};
}

Picture EmbedArea(const CellArea& area, const Picture& areaPicture, TColor outside) {
    Picture screen(Picture::kWidth, Picture::kHeight, PixelOf(outside));
    const int x0 = area.x * 8;
    const int y0 = area.y * 8;
    // A picture larger than the room right of and below the area's corner is clipped there; a
    // smaller one leaves the outside colour around it. The area's corner must already lie on the
    // screen.
    const int w = std::min(areaPicture.width, Picture::kWidth - x0);
    const int h = std::min(areaPicture.height, Picture::kHeight - y0);
    for (int y = 0; y < h; ++y)
        std::copy_n(areaPicture.ScanLine(y), w, screen.ScanLine(y0 + y) + x0);
    return screen;
}

// Reads the screen picture without clipping, so the area must have passed CheckArea.
Picture CropArea(const CellArea& area, const Picture& screenPicture) {
    Picture cut(area.w * 8, area.h * 8, 0);
    for (int y = 0; y < cut.height; ++y)
        std::copy_n(screenPicture.ScanLine(area.y * 8 + y) + area.x * 8, cut.width,
                    cut.ScanLine(y));
    return cut;
}

PixelCounts CountAreaColors(const Picture& areaWork, const Palette& palette) {
    PixelCounts counts{};
    for (const std::uint32_t pixel : areaWork.pixels) {
        const TColor colour = SwapRedBlue(pixel) & 0xFFFFFFu;
        // Stopping at the first match counts a pixel once even when two palette entries are equal.
        // A pixel that matches no entry is not counted at all.
        for (std::size_t k = 0; k < palette.size(); ++k)
            if ((palette[k] & 0xFFFFFFu) == colour) {
                ++counts[k];
                break;
            }
    }
    return counts;
}

bool ConvertArea(const Picture& areaWork, const Picture& areaTarget, const Palette& palette,
                 const RegisterChoice& registers, int resolutionIndex, const ScreenLayout& layout,
                 int maxChars, const AreaReduce& reduce, AreaConversion& result) {
    const CellArea& area = layout.area;
    const auto inRange = [](int code) { return code >= 0 && code <= 15; };
    // These tests come before the palette is indexed with the background code. A refusal here or
    // by the first Convert returns before the result is written to, so the caller's earlier values
    // stay.
    if (!CheckArea(area).empty() || areaWork.width != area.w * 8 || areaWork.height != area.h * 8 ||
        !inRange(registers.background) || !inRange(registers.multicolor1) ||
        !inRange(registers.multicolor2))
        return false;
    // Outside the area the pictures show the background, so that its cells convert to the
    // empty character and cost the reduction nothing.
    const TColor background = palette[static_cast<std::size_t>(registers.background)];
    Picture work = EmbedArea(area, areaWork, background);
    // A target that is not the size of the work picture is ignored, and the reduction then
    // compares with the work picture itself.
    Picture target = areaTarget.width == areaWork.width && areaTarget.height == areaWork.height
                         ? EmbedArea(area, areaTarget, background)
                         : work;
    C64CharImage own;
    Picture drawn;
    if (!Convert(work, palette, registers, resolutionIndex, own, drawn))
        return false;
    // Kept from this first conversion: blanking the font cells below loses their colours, yet they
    // still need them to show the font character properly.
    const std::array<std::uint8_t, kCellCount> colorRam = own.ColorRam;

    // A cell equal to a font character shows it: it leaves Convert's charset (as an empty
    // cell of the background) and costs the reduction nothing.
    std::array<int, kCellCount> fontCells;
    fontCells.fill(-1);
    bool anyFontCell = false;
    if (!layout.font.empty()) {
        for (int cell = 0; cell < kCellCount; ++cell) {
            if (!area.ContainsCell(cell))
                continue;
            const int code = FontCodeOf(
                layout.font, own.Charset[static_cast<std::size_t>(own.ScreenCodes[cell])]);
            if (code < 0)
                continue;
            fontCells[static_cast<std::size_t>(cell)] = code;
            // Both pictures are blanked alike; if the target kept the cell's old content, the
            // reduction would see a difference there that the screen does not have.
            FillCell(work, cell, PixelOf(background));
            FillCell(target, cell, PixelOf(background));
            anyFontCell = true;
        }
        if (anyFontCell) {
            // Converted again so that characters used only by font cells drop out of the charset
            // before anything is counted or reduced.
            own = C64CharImage();
            Convert(work, palette, registers, resolutionIndex, own, drawn);
        }
    }
    {
        // Counts distinct characters over the area's remaining cells only, so the blank that
        // stands for outside and font cells is not included unless an ordinary area cell shows it
        // too.
        std::vector<bool> used(kCellCount, false);
        result.charsBefore = 0;
        for (int cell = 0; cell < kCellCount; ++cell)
            if (area.ContainsCell(cell) && fontCells[static_cast<std::size_t>(cell)] < 0 &&
                !used[static_cast<std::size_t>(own.ScreenCodes[cell])]) {
                used[static_cast<std::size_t>(own.ScreenCodes[cell])] = true;
                ++result.charsBefore;
            }
    }

    // Reduce while the own codes exceed the budget; the empty character is free when the
    // fill or the font's space stands in for it, so the first limit allows for it.
    int limit = maxChars;
    if (!area.Whole() && (layout.fillChar || FontCodeOf(layout.font, CharBytes{}) >= 0))
        ++limit;
    // PlaceOnScreen alone knows how many codes are really spent, since font matches save some and
    // the fill may add one. So each round places the characters and, if they are over the budget,
    // lowers the limit and reduces the already reduced charset further.
    for (;;) {
        if (reduce.reduce && own.GetCharCount() > limit) {
            own.SetMaxChars(limit);
            ReduceWithMethod(reduce.method, own, limit, target, palette, reduce.structureWeight,
                             reduce.progress);
        }
        PlaceOnScreen(own, colorRam, fontCells, layout, maxChars, result);
        if (result.ownChars <= maxChars || !reduce.reduce || limit <= 1)
            break;
        // Lowered by the excess, counted from the characters really present so that the next round
        // does reduce. With a budget of 10 and a given fill, the limit starts at 11; if all 11
        // characters need codes, it becomes 11 - 1 = 10. The excess is at least 1 here, so the
        // limit falls every round and the loop ends.
        limit = std::max(1, std::min(limit, own.GetCharCount()) - (result.ownChars - maxChars));
    }
    result.cells = area;
    result.fontCodes = static_cast<int>(layout.font.size());
    // Drawn once from the final screen, so the output shows the font and fill characters too, not
    // just the own ones.
    DrawCharImage(result.screen, result.output, palette);
    return true;
}

std::string AreaCellsText(const AreaConversion& conversion) {
    // PlaceOnScreen counts each area cell as either hires or multi, font cells included, so the
    // sum is the area's cell count.
    return "Area cells: " + std::to_string(conversion.hires + conversion.multi) +
           " / Hires: " + std::to_string(conversion.hires) +
           " / Multi: " + std::to_string(conversion.multi);
}

std::string OwnCharsText(const AreaConversion& conversion) {
    std::string text = "Own chars: " + std::to_string(conversion.ownChars);
    // Left out when no own code was taken. The range gives only the first and last code and may
    // span gaps: three characters on free codes 10, 11 and 14 read as "codes 10-14".
    if (conversion.lowCode >= 0)
        text += " (codes " + std::to_string(conversion.lowCode) + "-" +
                std::to_string(conversion.highCode) + ")";
    text += ", font cells: " + std::to_string(conversion.fontCells);
    return text;
}

} // namespace mosaikon
