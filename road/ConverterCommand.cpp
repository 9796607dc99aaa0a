/*
 * Turns a set of road choices into converter arguments, and those into a shell line.
 * ConverterCommandFor walks the choices in a fixed order and names those that depart from the
 * defaults it tests for. A palette or font it can't name raises a flag in the result instead of
 * adding an option. Quoting is left to ShellLine, so the argument list itself holds raw text.
 */
#include "road/ConverterCommand.h"

#include "palette/PaletteModel.h"

#include <algorithm>
#include <cstdio>

namespace mosaikon {

namespace {

std::string Number(int value) {
    return std::to_string(value);
}

// A weight in plain decimals, as the converter reads it: no exponent, no trailing zeros.
std::string Decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    std::string s = text;
    // 1.000000000 loses its zeros, then its point, and becomes 1; 0.250000000 becomes 0.25. The
    // point stops the loop, so the zero of 10 stays.
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

} // namespace

std::string CodeListText(const std::bitset<kCodeCount>& codes) {
    std::string text;
    // The step is left to the body, which moves on by one clear code or a whole run. Codes 0 to 3,
    // 7 and 8 give 0-3,7,8.
    for (int code = 0; code < kCodeCount;) {
        if (!codes.test(static_cast<std::size_t>(code))) {
            ++code;
            continue;
        }
        int last = code;
        while (last + 1 < kCodeCount && codes.test(static_cast<std::size_t>(last + 1)))
            ++last;
        if (!text.empty())
            text += ',';
        if (last - code >= 2)
            text += Number(code) + "-" + Number(last);
        else
            for (int c = code; c <= last; ++c)
                text += (c > code ? "," : "") + Number(c);
        code = last + 1;
    }
    return text;
}

ConverterCommand ConverterCommandFor(const RoadChoices& c, const ConverterFiles& files) {
    ConverterCommand command;
    auto& a = command.args;
    const auto add = [&a](const std::string& option, const std::string& value) {
        a.push_back(option);
        a.push_back(value);
    };
    a.push_back(files.picture);
    // Offsets matter only at the original size and the aspect only when fitting, so each is named
    // in its own case.
    if (c.sizeIndex == kSizeOriginal) {
        add("--size", "original");
        add("--offset", Number(c.offsetX) + "," + Number(c.offsetY));
    } else if (c.keepAspect) {
        a.push_back("--keep-aspect");
    }
    // Presets are recognised by their colours, so a palette from a file that equals one is named
    // as the preset, and the VICE colours need no option.
    if (c.palette == CcsPreset())
        add("--palette", "ccs");
    else if (c.palette == PeptoPreset())
        add("--palette", "pepto");
    else if (c.palette != VicePreset() && !files.paletteFile.empty())
        add("--palette", files.paletteFile);
    else if (c.palette != VicePreset())
        command.unnamedPalette = true;
    if (c.process.dither != DitherMethod::None)
        add("--dither", DitherMethodName(c.process.dither));
    if (c.process.strength != 100)
        add("--dither-strength", Number(c.process.strength));
    if (c.process.brightnessIndex == kBrightnessReduced &&
        c.process.dither != DitherMethod::StevensonArce)
        add("--brightness", "reduced");
    else if (c.process.brightnessIndex == kBrightnessPerceptual)
        add("--brightness", "perceptual");
    if (c.registerMode == RegisterMode::Best)
        add("--registers", "best");
    else if (c.registerMode == RegisterMode::Chosen)
        add("--registers", Number(c.chosen.background) + "," + Number(c.chosen.multicolor1) + "," +
                               Number(c.chosen.multicolor2));
    if (c.resolutionIndex != kResolutionMultiHires)
        add("--resolution", "multi-only");

    const ScreenLayout& l = c.layout;
    if (!l.area.Whole())
        add("--area", Number(l.area.x) + "," + Number(l.area.y) + "," + Number(l.area.w) + "," +
                          Number(l.area.h));
    // fillChar and pad are optionals, so a chosen 0 is still named; for the fill colour and the
    // first code 0 is the default and stays out.
    if (l.fillChar)
        add("--fill-char", Number(*l.fillChar));
    if (l.fillColour != 0)
        add("--fill-colour", Number(l.fillColour));
    if (l.pad)
        add("--pad", Number(*l.pad));
    if (l.firstChar != 0)
        add("--first-char", Number(l.firstChar));
    if (l.reserved.any())
        add("--reserve", CodeListText(l.reserved));
    if (!l.font.empty() && !files.fontFile.empty())
        add("--font", files.fontFile);
    else if (!l.font.empty())
        command.unnamedFont = true;

    // The converter's budget without --max-chars: every free code, at most 256.
    const int budget = std::min(256, static_cast<int>(FreeCodes(l).size()));
    // With 200 free codes a limit of 200 is left out, while 256 is written.
    if (c.maxChars != budget)
        add("--max-chars", Number(c.maxChars));
    if (!c.reduce)
        a.push_back("--no-reduce");
    if (c.reduceMethod == ReduceMethod::Cluster)
        add("--reduce-method", "cluster");
    // The weight takes part only in the register search and the cluster reduction; elsewhere it
    // would change nothing.
    const bool weighs = c.registerMode == RegisterMode::Best ||
                        (c.reduce && c.reduceMethod == ReduceMethod::Cluster);
    if (weighs && c.structureWeight != kDefaultStructureWeight)
        add("--structure-weight", Decimal(c.structureWeight));
    return command;
}

std::string ShellLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = program;
    for (const std::string& arg : args) {
        // An empty argument counts as not plain, or it would vanish from the line; it becomes a
        // pair of quotes. Bytes outside ASCII are quoted too.
        const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') ||
                   std::string_view("_./,=:+-@%").find(ch) != std::string_view::npos;
        });
        line += ' ';
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        // A single quote can't be escaped inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (const char ch : arg)
            line += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        line += '\'';
    }
    return line;
}

} // namespace mosaikon
