/*
 * Spends a charset's spare codes on the cells that lose most by sharing. Each round prices every
 * cell as it stands against its own best way, sorts the cells by what they would save, hands out
 * codes in that order until maxChars is reached, and then has RefineToPicture rework the whole
 * set. That last step drops characters no cell uses any more, which lowers CharCount and can free
 * codes for the next round.
 */
#include "charimage/CharsetFill.h"

#include "charimage/CharsetRefine.h"

#include <algorithm>
#include <vector>

namespace mosaikon {

namespace {

// The cell's cheapest way and how much it would save.
struct Loss {
    int cell = 0;
    double saving = 0.0;
    CellChoice way{};
};

// The code of a character equal to `bytes`, or -1.
int FindCharacter(const C64CharImage& image, const std::array<std::uint8_t, 8>& bytes) {
    for (int code = 0; code < image.CharCount; ++code)
        if (image.Charset[static_cast<std::size_t>(code)] == bytes)
            return code;
    return -1;
}

} // namespace

std::optional<double> FillFreeCharacters(const ColorCosts& costs, int resolutionIndex, int maxChars,
                                         C64CharImage& image, int rounds) {
    if (maxChars < 1 || maxChars > 256 || image.CharCount > maxChars)
        return std::nullopt;
    // This also checks the screen codes and colour RAM values, which CellCostOf below uses as
    // indexes without testing them.
    auto cost = ImageCost(costs, image);
    if (!cost)
        return std::nullopt;
    const RegisterChoice registers{image.BackgroundColor & 15, image.Multicolor1 & 15,
                                   image.Multicolor2 & 15};
    for (int round = 0; round < rounds && image.CharCount < maxChars; ++round) {
        std::vector<Loss> losses;
        for (int cell = 0; cell < kCellCount; ++cell) {
            const auto ways = CheapestCellChoices(
                costs, cell / kScreenColumns, cell % kScreenColumns, registers, resolutionIndex);
            if (ways.empty())
                continue;
            const double saving = CellCostOf(costs, image, cell) - ways.front().cost;
            if (saving > 0.0)
                losses.push_back({cell, saving, ways.front()});
        }
        if (losses.empty())
            break;
        // Equal savings go to the lower cell, because std::sort alone gives ties no fixed order.
        std::sort(losses.begin(), losses.end(), [](const Loss& a, const Loss& b) {
            return a.saving > b.saving || (a.saving == b.saving && a.cell < b.cell);
        });
        for (const Loss& loss : losses) {
            int code = FindCharacter(image, loss.way.bytes);
            if (code < 0) {
                // A full set rules out new characters only, so the loop goes on: a later cell may
                // still find its bytes in the set.
                if (image.CharCount >= maxChars)
                    continue;
                code = image.CharCount++;
                image.Charset[static_cast<std::size_t>(code)] = loss.way.bytes;
            }
            const auto c = static_cast<std::size_t>(loss.cell);
            // Its own cheapest way costs less than where it stood (saving > 0).
            image.ScreenCodes[c] = code;
            image.ColorRam[c] = loss.way.colorRamValue;
        }
        cost = RefineToPicture(costs, resolutionIndex, image);
    }
    return cost;
}

} // namespace mosaikon
