/*
 * Turns a project into JSON text and back, and tells how two sets of choices differ. A file's
 * bytes go through ReadProjectFile to ParseProject, which runs ReadProject. Its helpers take keys
 * out of each object through Members, fill one Project and throw a Refusal at the first thing that
 * does not fit; ParseProject turns that into an error text. The order of reading matters: the
 * layout comes before the charset limit, which depends on its free codes, and the choices come
 * before the hand-edited logo, which takes over that limit. Writing goes through ProjectText,
 * whose keys and value forms must match what the readers accept.
 */
#include "project/Project.h"

#include "files/FileFailure.h"
#include "files/FileWrite.h"
#include "palette/PaletteModel.h"
#include "road/ConverterCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mosaikon {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Deeper nesting than this is refused before the text is parsed; a project is two deep.
constexpr int kMaxDepth = 8;

// A refusal: the reason as one sentence.
struct Refusal {
    // Becomes the error text of the ProjectReadResult once ParseProject has caught the refusal.
    std::string reason;
};

// Since this never returns, callers go on after a failed check without an else: Need dereferences
// its pointer right after one, and Choice ends with a refusal instead of a return.
[[noreturn]] void Refuse(std::string reason) {
    throw Refusal{std::move(reason)};
}

std::string Quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// The names the file uses for the choices kept as codes.
template <typename T> struct Named {
    // The name is part of the file format: Choice refuses a string that no entry carries, so
    // renaming an entry shuts out the files already written with it.
    const char* name;
    T value;
};
// In each of these tables the first entry is also the one NameOf falls back on, so the order of
// the entries matters.
constexpr std::array<Named<int>, 2> kSizes{{{"fit", kSizeFit}, {"original", kSizeOriginal}}};
constexpr std::array<Named<int>, 3> kMatches{{{"normal", kBrightnessNormal},
                                              {"reduced", kBrightnessReduced},
                                              {"perceptual", kBrightnessPerceptual}}};
constexpr std::array<Named<RegisterMode>, 3> kRegisterModes{{{"proposal", RegisterMode::Proposal},
                                                             {"best", RegisterMode::Best},
                                                             {"own", RegisterMode::Chosen}}};
constexpr std::array<Named<int>, 2> kResolutions{
    {{"multi+hires", kResolutionMultiHires}, {"multi", kResolutionMultiOnly}}};
constexpr std::array<Named<ReduceMethod>, 2> kReduceMethods{
    {{"merge", ReduceMethod::Merge}, {"cluster", ReduceMethod::Cluster}}};
// A flag written as a word, so it is read with Choice and not with Boolean: true or false in the
// file is refused.
constexpr std::array<Named<bool>, 2> kQualities{{{"chosen", false}, {"best", true}}};

// The writing half of the tables: it finds the entry by value, where Choice finds it by name.
template <typename T, std::size_t N>
const char* NameOf(const std::array<Named<T>, N>& names, T value) {
    for (const auto& entry : names)
        if (entry.value == value)
            return entry.name;
    // A value that no entry has is written under the first name, so the text still holds a name
    // that Choice can read.
    return names[0].name;
}

// Joins the names for a refusal: two give "fit" or "original", three give "normal", "reduced" or
// "perceptual", each in its quotes.
template <typename T, std::size_t N> std::string NameList(const std::array<Named<T>, N>& names) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i)
        list += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + Quoted(names[i].name);
    return list;
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int NestingDepth(std::string_view text) {
    // Brackets are only counted here, not matched by kind; whether the text is well formed is left
    // to the parser that runs afterwards.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string and the brackets behind it are not counted by mistake.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared, so the outermost object counts as 1. The
            // scan stops at the ninth level, as the caller needs to know only that the limit is
            // passed.
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxDepth)
                return deepest;
        } else if (c == ']' || c == '}') {
            // A closing bracket too many takes the depth below zero, which does no harm: the
            // parser refuses such a text.
            --depth;
        }
    }
    return deepest;
}

// Reads one object's members, each at most once, and refuses any member it was not asked for.
class Members {
public:
    // The messages use where_ and not the parameter, which has been moved from by the time the
    // body runs.
    Members(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object())
            Refuse(where_ + " is not an object.");
    }

    // The key is noted as taken even when the object lacks it, so every optional key must be asked
    // for before Finish. An absent key gives nullptr, while a JSON null gives a pointer to a null
    // value; callers that treat both alike test for both.
    const Json* Find(const char* key) {
        taken_.emplace_back(key);
        const auto found = object_.find(key);
        return found == object_.end() ? nullptr : &*found;
    }
    // A null counts as present here and is left for the check of its kind that follows. The
    // reference points into the parsed tree and is good only as long as that tree.
    const Json& Need(const char* key) {
        const Json* value = Find(key);
        if (!value)
            Refuse(where_ + " has no " + Quoted(key) + ".");
        return *value;
    }
    // Whatever was not taken is unknown to this version.
    void Finish() const {
        // Must come after the last Find on this object, including those made by helpers that were
        // handed the same Members; a key asked for later would be refused as unknown.
        for (const auto& [key, value] : object_.items()) {
            bool known = false;
            for (const std::string& taken : taken_)
                known = known || taken == key;
            if (!known)
                Refuse(where_ + " has the unknown key " + Quoted(key) + ".");
        }
    }

    // Only an absent key gives the fallback, which is not checked against the range. A null is
    // refused like any other value that is no whole number.
    std::int64_t Integer(const char* key, std::int64_t low, std::int64_t high,
                         std::int64_t fallback) {
        const Json* value = Find(key);
        return value ? IntegerOf(*value, key, low, high) : fallback;
    }
    // Both ends of the range are allowed. The key serves the message only, so the elements of a
    // list can be checked under the name of the list.
    std::int64_t IntegerOf(const Json& value, const std::string& key, std::int64_t low,
                           std::int64_t high) const {
        const std::string range = " must be a whole number from " + std::to_string(low) + " to " +
                                  std::to_string(high) + ".";
        // The test is on how the number is written: 8 passes, but 8.0 is parsed as a
        // floating-point number and refused.
        if (!value.is_number_integer())
            Refuse(Quoted(key) + range);
        // The parser keeps numbers without a minus sign as unsigned, so the upper end is compared
        // before the cast. Otherwise 18446744073709551615 would turn into -1 and pass as an
        // offset. The upper end itself must not be negative, since it is cast to unsigned here.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(high) || static_cast<std::int64_t>(u) < low)
                Refuse(Quoted(key) + range);
            return static_cast<std::int64_t>(u);
        }
        // From parsed text only negative numbers get this far.
        const auto v = value.get<std::int64_t>();
        if (v < low || v > high)
            Refuse(Quoted(key) + range);
        return v;
    }
    // Numbers are not taken for truth values: 0 and 1 are refused.
    bool Boolean(const char* key, bool fallback) {
        const Json* value = Find(key);
        if (!value)
            return fallback;
        if (!value->is_boolean())
            Refuse(Quoted(key) + " must be true or false.");
        return value->get<bool>();
    }
    // The limit counts bytes of UTF-8, not characters. The text is looked at through a reference,
    // so it is copied only after it has passed the checks.
    std::string String(const Json& value, const std::string& key, std::size_t maxBytes) const {
        if (!value.is_string())
            Refuse(Quoted(key) + " must be a string.");
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > maxBytes)
            Refuse(Quoted(key) + " is longer than " + std::to_string(maxBytes) + " bytes.");
        // JSON can carry a zero as an escape, but a path handed on as a C string would end at it
        // and name another file.
        if (text.find('\0') != std::string::npos)
            Refuse(Quoted(key) + " holds a zero character.");
        return text;
    }
    // Names are compared exactly, upper and lower case included.
    template <typename T, std::size_t N>
    T Choice(const char* key, const std::array<Named<T>, N>& names, T fallback) {
        const Json* value = Find(key);
        if (!value)
            return fallback;
        if (value->is_string())
            for (const auto& entry : names)
                if (value->get_ref<const std::string&>() == entry.name)
                    return entry.value;
        // Both a value that is no string and a string that is no known name end here.
        Refuse(Quoted(key) + " must be " + NameList(names) + ".");
    }

private:
    // Only a reference: the object must outlive this reader, so it may not be built from a
    // temporary.
    const Json& object_;
    std::string where_;
    // Every key asked for so far, found or not; Finish measures the object against this list.
    std::vector<std::string> taken_;
};

std::string ColourText(TColor colour) {
    // Room for the hash sign, six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(colour), GreenOf(colour),
                  BlueOf(colour));
    return text;
}

// Takes both cases, as ColourText writes upper-case digits and HexOf lower-case ones. The -1 for
// any other character must be tested before the digits are put together.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only the full form with six digits is taken, no short form and no colour names.
std::optional<TColor> ColourOf(const std::string& text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // Channel i has its digits at 1 + 2i and 2 + 2i, so green (i = 1) is read from places 3
        // and 4. "#68372B" gives 104, 55 and 43.
        const int high = HexDigit(text[static_cast<std::size_t>(1 + 2 * i)]);
        const int low = HexDigit(text[static_cast<std::size_t>(2 + 2 * i)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return MakeColor(channels[0], channels[1], channels[2]);
}

// Writes into the project as it goes; if a later check refuses, the half-filled project is dropped
// with the exception and no caller sees it.
void ReadPalette(const Json& value, Project& project) {
    Members palette(value, "\"palette\"");
    const Json& colours = palette.Need("colours");
    // The length must be exact, as the loop below indexes the list without looking at its size
    // again.
    if (!colours.is_array() || colours.size() != 16)
        Refuse("\"colours\" must be a list of the 16 colours, \"#RRGGBB\" each.");
    for (std::size_t i = 0; i < 16; ++i) {
        // An entry that is no string becomes nothing as well, so it gets the same message, with
        // its index, as a badly written colour.
        const auto colour = colours[i].is_string()
                                ? ColourOf(colours[i].get_ref<const std::string&>())
                                : std::nullopt;
        if (!colour)
            Refuse("Colour " + std::to_string(i) +
                   " of \"colours\" is not of the form \"#RRGGBB\".");
        project.choices.palette[i] = *colour;
    }
    if (const Json* name = palette.Find("name"))
        project.paletteName = palette.String(*name, "name", kMaxPaletteNameBytes);
    palette.Finish();
}

// A whole number or null (nothing) in low-high.
std::optional<int> CodeOrNone(Members& m, const char* key, int high) {
    // An absent key and a null both mean that no code is chosen, which must stay distinct from 0,
    // a code like any other.
    const Json* value = m.Find(key);
    if (!value || value->is_null())
        return std::nullopt;
    return static_cast<int>(m.IntegerOf(*value, key, 0, high));
}

// Hex digits, two a byte.
template <typename Bytes> std::string HexOf(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // The upper half of the byte goes first, so 60 is written as "3c"; the readers put the
        // digits together in the same order.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The characters follow each other without a separator, 16 digits each; ReadFont finds their
// borders again by counting.
std::string HexText(const std::vector<CharBytes>& font) {
    std::string text;
    text.reserve(font.size() * 16);
    for (const CharBytes& bytes : font)
        text += HexOf(bytes);
    return text;
}

void ReadFont(const Json& value, Project& project) {
    // ProjectText writes null for an empty font, so null leaves the layout's font as it is.
    if (value.is_null())
        return;
    Members font(value, "\"font\"");
    // The limit is given in digits, two for each byte.
    const std::string hex = font.String(font.Need("bytes"), "bytes", 2 * kMaxFontBytes);
    // A length that is a multiple of 16 means whole characters, and it also means that hex[i + 1]
    // below exists for each even i.
    if (hex.empty() || hex.size() % 16 != 0)
        Refuse("\"bytes\" of \"font\" must be 1 to 256 characters of 8 bytes, 16 hex digits "
               "each.");
    std::vector<CharBytes>& chars = project.choices.layout.font;
    chars.assign(hex.size() / 16, CharBytes{});
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            Refuse("\"bytes\" of \"font\" holds a character that is no hex digit.");
        // Digit place 34 belongs to character 34 / 16 = 2 and, with 34 % 16 = 2, to its byte 1.
        chars[i / 16][(i % 16) / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // The glyphs come from "bytes" alone; the file name is only kept along and is not opened here.
    if (const Json* file = font.Find("file"))
        project.fontFile = font.String(*file, "file", kMaxPicturePathBytes);
    font.Finish();
}

// Where the logo stands and which codes it takes; the defaults are the whole screen.
void ReadLayout(Members& m, Project& project) {
    // Filled in place; an absent "area", "reservedCodes" or "font" leaves the layout's own default
    // standing.
    ScreenLayout& layout = project.choices.layout;
    if (const Json* area = m.Find("area")) {
        if (!area->is_array() || area->size() != 4)
            Refuse("\"area\" must be a list of four whole numbers, [x, y, w, h] in cells.");
        int cells[4];
        // This range only keeps each number small. Whether the four together make an area on the
        // screen, including its rows, is decided by CheckArea below.
        for (std::size_t i = 0; i < 4; ++i)
            cells[i] = static_cast<int>(m.IntegerOf((*area)[i], "area", 0, kScreenColumns));
        layout.area = {cells[0], cells[1], cells[2], cells[3]};
        if (const std::string error = CheckArea(layout.area); !error.empty())
            Refuse("\"area\" does not lie on the screen: " + error + ".");
    }
    layout.firstChar = static_cast<int>(m.Integer("firstCode", 0, kCodeCount - 1, 0));
    if (const Json* reserved = m.Find("reservedCodes")) {
        const std::string text = m.String(*reserved, "reservedCodes", 4096);
        std::string error;
        // An empty text means that no code is reserved and is settled here, without asking the
        // list parser.
        const auto codes = text.empty()
                               ? std::optional<std::bitset<kCodeCount>>(std::bitset<kCodeCount>())
                               : ParseCodeList(text, error);
        if (!codes)
            Refuse("\"reservedCodes\" is no list of codes 0-255: " + error + ".");
        layout.reserved = *codes;
    }
    if (const Json* font = m.Find("font"))
        ReadFont(*font, project);
    layout.fillChar = CodeOrNone(m, "fillCode", kCodeCount - 1);
    layout.fillColour = static_cast<int>(m.Integer("fillColour", 0, 15, 0));
    layout.pad = CodeOrNone(m, "pad", 15);
}

// The charset limit, read once the layout is known: a multiple of 8, or every code the
// layout leaves free (the studio's limit at its top), never more than those.
int ReadLimit(Members& m, const ScreenLayout& layout, int fallback) {
    // Counts what the layout just read leaves over, so the area, first code, reserved codes, font
    // and fill code must be final by now.
    const auto free = static_cast<int>(FreeCodes(layout).size());
    if (free == 0)
        Refuse("The screen's first code, reserved codes, font and fill code leave no code for "
               "the logo's own characters.");
    const Json* value = m.Find("charsetLimit");
    // A project without a limit gets the default, cut down to the free codes so that the rule
    // against exceeding them holds here too.
    if (!value)
        return std::min(fallback, free);
    // With fewer than 8 free codes no multiple of 8 would fit, so the lower end drops to their
    // number: with 5 free, 5 is the only limit that passes all the checks.
    const int limit =
        static_cast<int>(m.IntegerOf(*value, "charsetLimit", std::min(8, free), kCodeCount));
    // With 100 codes free, 96 and 100 pass and 97 is refused here; 104 is a multiple of 8 and is
    // caught by the next check.
    if (limit % 8 != 0 && limit != free)
        Refuse("\"charsetLimit\" must be a multiple of 8, or the " + std::to_string(free) +
               " codes the screen leaves free.");
    if (limit > free)
        Refuse("\"charsetLimit\" " + std::to_string(limit) + " is more than the " +
               std::to_string(free) + " codes the screen leaves free.");
    return limit;
}

void ReadChoices(const Json& value, Project& project) {
    Members m(value, "\"choices\"");
    RoadChoices& c = project.choices;
    // A fresh set gives the fallbacks, so a key that is absent means the program's default. The
    // exception is the palette, which ReadProject has set beforehand.
    const RoadChoices defaults;
    c.sizeIndex = m.Choice("size", kSizes, defaults.sizeIndex);
    c.keepAspect = m.Boolean("keepAspect", defaults.keepAspect);
    if (const Json* offset = m.Find("offset")) {
        if (!offset->is_array() || offset->size() != 2)
            Refuse("\"offset\" must be a list of two whole numbers, [x, y].");
        // Any offset is kept; the road brings it within the picture's bounds when drawn.
        constexpr std::int64_t kReach = 1 << 20;
        // The bounds of 1048576 either way also make sure that the number fits an int.
        c.offsetX = static_cast<int>(m.IntegerOf((*offset)[0], "offset", -kReach, kReach));
        c.offsetY = static_cast<int>(m.IntegerOf((*offset)[1], "offset", -kReach, kReach));
    }
    if (const Json* palette = m.Find("palette"))
        ReadPalette(*palette, project);
    if (const Json* dither = m.Find("dither")) {
        const auto method = dither->is_string()
                                ? DitherMethodByName(dither->get_ref<const std::string&>())
                                : std::nullopt;
        if (!method)
            Refuse("\"dither\" must be \"none\", \"stevenson-arce\", \"floyd-steinberg\", "
                   "\"atkinson\", \"sierra-lite\", \"bayer4\" or \"bayer8\".");
        c.process.dither = *method;
    }
    c.process.strength = static_cast<int>(m.Integer("strength", 0, 100, defaults.process.strength));
    c.process.brightnessIndex = m.Choice("match", kMatches, defaults.process.brightnessIndex);
    c.registerMode = m.Choice("sharedColours", kRegisterModes, defaults.registerMode);
    // Read whatever "sharedColours" says, so the user's own three colours are kept while another
    // mode is chosen.
    if (const Json* own = m.Find("own")) {
        if (!own->is_array() || own->size() != 3)
            Refuse("\"own\" must be a list of three colour codes, 0-15 each.");
        c.chosen.background = static_cast<int>(m.IntegerOf((*own)[0], "own", 0, 15));
        c.chosen.multicolor1 = static_cast<int>(m.IntegerOf((*own)[1], "own", 0, 15));
        c.chosen.multicolor2 = static_cast<int>(m.IntegerOf((*own)[2], "own", 0, 15));
    }
    c.resolutionIndex = m.Choice("resolution", kResolutions, defaults.resolutionIndex);
    c.reduce = m.Boolean("reduce", defaults.reduce);
    c.reduceMethod = m.Choice("reduceMethod", kReduceMethods, defaults.reduceMethod);
    if (const Json* weight = m.Find("structureWeight")) {
        // Asking a value that is no number for a double would throw the library's own exception
        // and lose this message, so -1 takes its place and the check below refuses it.
        const double w = weight->is_number() ? weight->get<double>() : -1.0;
        if (!weight->is_number() || !std::isfinite(w) || w < 0.0 || w > kMaxStructureWeight)
            Refuse("\"structureWeight\" must be a number from 0 to 100.");
        c.structureWeight = w;
    }
    c.bestQuality = m.Choice("quality", kQualities, defaults.bestQuality);
    ReadLayout(m, project);
    // Has to follow ReadLayout, whose result decides how high the limit may be.
    c.maxChars = ReadLimit(m, c.layout, defaults.maxChars);
    // ReadLayout and ReadLimit took their keys through this same reader, so only now is the list
    // of known keys complete.
    m.Finish();
}

// The edits one by one: a place kept for a version that lists them (the logo they made is
// kept whole); none is read.
void ReadReserved(Members& top, const char* key) {
    // An absent key and an empty list are both accepted. A list with entries is refused rather
    // than dropped, as saving the project again would lose them.
    const Json* value = top.Find(key);
    if (!value)
        return;
    if (!value->is_array())
        Refuse(Quoted(key) + " must be a list.");
    if (!value->empty())
        Refuse("The project holds " + std::string(key) +
               ", which this version of MOSAIKON cannot apply.");
}

// A string of hex digits, two a byte, of `low` to `high` bytes (a multiple of `unit`).
std::vector<std::uint8_t> HexBytes(Members& m, const Json& value, const std::string& key,
                                   std::size_t low, std::size_t high, std::size_t unit,
                                   const std::string& what) {
    // A text above the upper bound is refused by String with its own message about length; the
    // message made from `what` covers texts that are too short or of a broken length.
    const std::string hex = m.String(value, key, 2 * high);
    // With a unit of 8 bytes, 24 digits are refused, as they make one and a half characters. The
    // check also rules out an odd number of digits, which the loop relies on.
    if (hex.size() < 2 * low || hex.size() % (2 * unit) != 0)
        Refuse(Quoted(key) + " must be " + what + ".");
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high4 = HexDigit(hex[2 * i]);
        const int low4 = HexDigit(hex[2 * i + 1]);
        if (high4 < 0 || low4 < 0)
            Refuse(Quoted(key) + " holds a character that is no hex digit.");
        bytes[i] = static_cast<std::uint8_t>(high4 * 16 + low4);
    }
    return bytes;
}

// The logo edited by hand: its shared colours, colour RAM, screen codes and characters.
EditableLogo ReadLogo(const Json& value) {
    // The image is built in a local object, so a refusal halfway leaves the project without an
    // edited logo.
    Members m(value, "\"logo\"");
    EditableLogo logo;
    C64CharImage& image = logo.image;
    const Json& registers = m.Need("registers");
    if (!registers.is_array() || registers.size() != 3)
        Refuse("\"registers\" must be a list of three colour codes, 0-15 each.");
    // The order is background, first and second multicolour, the same in which ProjectText writes
    // them.
    image.SetRegisters(static_cast<std::uint8_t>(m.IntegerOf(registers[0], "registers", 0, 15)),
                       static_cast<std::uint8_t>(m.IntegerOf(registers[1], "registers", 0, 15)),
                       static_cast<std::uint8_t>(m.IntegerOf(registers[2], "registers", 0, 15)));
    const auto charset = HexBytes(m, m.Need("charset"), "charset", 8, 8 * kPrgCharsetCapacity, 8,
                                  "1 to 256 characters of 8 bytes, 16 hex digits each");
    // Set before the screen is read, because the screen codes below are checked against it.
    image.CharCount = static_cast<std::int32_t>(charset.size() / 8);
    for (std::size_t i = 0; i < charset.size(); ++i)
        image.Charset[i / 8][i % 8] = charset[i];
    const auto colours = HexBytes(m, m.Need("colours"), "colours", kCellCount, kCellCount, 1,
                                  "1000 bytes of colour RAM, 2000 hex digits");
    const auto screen = HexBytes(m, m.Need("screen"), "screen", kCellCount, kCellCount, 1,
                                 "1000 screen codes, 2000 hex digits");
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(kCellCount); ++cell) {
        if (colours[cell] > 15)
            Refuse("\"colours\" gives cell " + std::to_string(cell) +
                   " a colour RAM value above 15.");
        // From here on every screen code names a character that the file supplied; ReadFinished
        // indexes the charset with these codes without a further check.
        if (screen[cell] >= image.CharCount)
            Refuse("\"screen\" gives cell " + std::to_string(cell) + " code " +
                   std::to_string(screen[cell]) + ", beyond the " +
                   std::to_string(image.CharCount) + " characters of \"charset\".");
        image.ColorRam[cell] = colours[cell];
        image.ScreenCodes[cell] = screen[cell];
        // In the C64's multicolour text mode bit 3 of the colour RAM switches a cell to
        // multicolour, so values 0-7 count as hires and 8-15 as multicolour.
        ++(colours[cell] < 8 ? image.HiresCount : image.MultiCount);
    }
    m.Finish();
    return logo;
}

// The locked cells, each with the colour and character a new run keeps.
std::vector<LockedCell> ReadLocks(const Json& value) {
    if (!value.is_array())
        Refuse("\"locks\" must be a list.");
    // Refused before the loop, so an overlong list is not worked through first.
    if (value.size() > static_cast<std::size_t>(kCellCount))
        Refuse("\"locks\" holds more than the 1000 cells of the screen.");
    std::vector<LockedCell> locks;
    for (const Json& entry : value) {
        Members m(entry, "A lock");
        LockedCell lock;
        lock.cell = static_cast<int>(m.IntegerOf(m.Need("cell"), "cell", 0, kCellCount - 1));
        // Comparing with the last lock is enough: strictly rising cells cannot repeat. After cell
        // 41, both 41 and 40 are refused.
        if (!locks.empty() && lock.cell <= locks.back().cell)
            Refuse("\"locks\" must name its cells once each, in ascending order.");
        lock.colorRam = static_cast<std::uint8_t>(m.IntegerOf(m.Need("colour"), "colour", 0, 15));
        // Lower and upper bound are both 8, so the copy below has exactly one character's bytes.
        const auto bytes =
            HexBytes(m, m.Need("character"), "character", 8, 8, 8, "8 bytes, 16 hex digits");
        std::copy(bytes.begin(), bytes.end(), lock.character.begin());
        m.Finish();
        locks.push_back(lock);
    }
    return locks;
}

// Version 2's cells finished by hand: the locks, and the logo edited by hand, which holds
// every locked cell as its lock keeps it.
void ReadFinished(Members& top, Project& project) {
    // Both keys are taken even if absent or null, so that the Finish of the whole project knows
    // them.
    const Json* locksValue = top.Find("locks");
    const std::vector<LockedCell> locks =
        locksValue ? ReadLocks(*locksValue) : std::vector<LockedCell>{};
    const Json* logo = top.Find("logo");
    // Without an edited logo the locks are still kept; there is then nothing to compare them with.
    if (logo && !logo->is_null()) {
        EditableLogo edited = ReadLogo(*logo);
        for (const LockedCell& lock : locks) {
            const auto n = static_cast<std::size_t>(lock.cell);
            const C64CharImage& image = edited.image;
            // Compares the character's bytes and not its code, because a lock holds the glyph
            // itself and the code may differ from logo to logo.
            if (image.ColorRam[n] != lock.colorRam ||
                image.Charset[static_cast<std::size_t>(image.ScreenCodes[n])] != lock.character)
                Refuse("The lock of cell " + std::to_string(lock.cell) +
                       " keeps another colour or character than \"logo\" shows.");
            // The flags are not stored with the logo in the file; they are derived from the list
            // of locks here.
            edited.locked[n] = true;
        }
        // Takes the limit from the choices, which must therefore have been read already.
        edited.image.SetMaxChars(project.choices.maxChars);
        edited.image.Fits();
        project.edited = std::move(edited);
    }
    // Without locks the pointer is left alone instead of pointing to an empty list; ProjectText
    // tests it before use.
    if (!locks.empty())
        project.choices.locks = std::make_shared<const std::vector<LockedCell>>(locks);
}

Project ReadProject(std::string_view text) {
    if (NestingDepth(text) > kMaxDepth)
        Refuse("The project nests deeper than a project does.");
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // Only malformed text is caught here, where the byte position is known; other exceptions
        // of the library travel on to ParseProject.
        Refuse("The file is not a project: it is not JSON (at byte " + std::to_string(e.byte) +
               ").");
    }
    if (!root.is_object())
        Refuse("The file is not a project: it holds no JSON object.");
    Members top(root, "The project");
    // Find is used instead of Need so that a missing "format" gives the same plain answer as a
    // wrong one: this is no project.
    const Json* format = top.Find("format");
    if (!format || !format->is_string() ||
        format->get_ref<const std::string&>() != "mosaikon-project")
        Refuse("The file is not a project: \"format\" is not \"mosaikon-project\".");
    const Json& version = top.Need("version");
    // The unsigned test already turns away negative numbers, fractions and 1.0.
    if (!version.is_number_unsigned() || version.get<std::uint64_t>() < 1)
        Refuse("\"version\" must be a whole number from 1.");
    // Checked before the other keys are read, so a newer project is refused for its version and
    // not for the first key unknown here. The comparison stays in 64 bits, so a huge number is not
    // cut down to a valid one.
    if (version.get<std::uint64_t>() > static_cast<std::uint64_t>(kProjectVersion))
        Refuse("The project is of version " + std::to_string(version.get<std::uint64_t>()) +
               ", made by a newer MOSAIKON; this one reads version " +
               std::to_string(kProjectVersion) + " and before.");
    Project project;
    // Kept as it is written in the file; whether the picture exists is not looked at here, and
    // ResolvePicture turns the text into a path.
    project.picture = top.String(top.Need("picture"), "picture", kMaxPicturePathBytes);
    if (project.picture.empty())
        Refuse("\"picture\" names no file.");
    // Set before the choices are read, so a project without "choices" or without a "palette" in
    // them has this palette.
    project.choices.palette = VicePreset();
    if (const Json* choices = top.Find("choices"))
        ReadChoices(*choices, project);
    ReadReserved(top, "edits");
    // Version 1 allows "locks" only as an empty list. Its "logo" is never asked for, so Finish
    // refuses that key as unknown.
    if (version.get<std::uint64_t>() == 1)
        ReadReserved(top, "locks");
    else
        ReadFinished(top, project);
    // Has to stay last, after each branch above has taken its keys.
    top.Finish();
    return project;
}

// Sets only the error and leaves the project as a new result has it.
ProjectReadResult Refused(std::string reason) {
    ProjectReadResult result;
    result.error = std::move(reason);
    return result;
}

} // namespace

// The border for refusals: the helpers throw from any depth, and callers get a result with either
// a project or an error text.
ProjectReadResult ParseProject(std::string_view text) {
    try {
        ProjectReadResult result;
        result.project = ReadProject(text);
        return result;
    } catch (const Refusal& refusal) {
        return Refused(refusal.reason);
    } catch (const Json::exception&) {
        // Reached, for example, by a number too large for a double, such as 1e999, which the
        // library reports by another exception than a parse error.
        return Refused("The file is not a project: a value is not of its kind.");
    }
}

ProjectReadResult ReadProjectFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait for one. O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal. The kind of file is checked
    // afterwards on the open descriptor, so the check and the reading concern the same file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Refused(FailureText(ReadFailure(errno)));
    // From here on a failure only fills in the reason, so that the branches all meet at the one
    // close below.
    std::string text;
    std::string reason;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The error number is read straight away, before another call can change it.
        reason = FailureText(ReadFailure(errno));
    } else if (S_ISDIR(st.st_mode)) {
        // A folder can be opened for reading without an error, so it has to be told apart here.
        reason = FailureText({FileFailure::Kind::IsFolder});
    } else if (!S_ISREG(st.st_mode)) {
        reason = FailureText({FileFailure::Kind::NotRegularFile});
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxProjectBytes) {
        FileFailure failure{FileFailure::Kind::FileTooLarge};
        failure.first = static_cast<std::int64_t>(st.st_size);
        failure.limit = static_cast<std::int64_t>(kMaxProjectBytes);
        reason = FailureText(failure);
    } else {
        // One byte more than the limit, so that a file that grew meanwhile is noticed.
        text.resize(kMaxProjectBytes + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            // A read may deliver less than was asked for, so it goes on behind the bytes already
            // there until the buffer is full or the file ends.
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // A signal interrupted the call before it read anything; the same read is simply tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = FailureText(ReadFailure(errno));
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // Cuts off the unused rest, which would otherwise reach the parser as zero bytes.
        text.resize(got);
        // Can be true only if the extra byte was filled, that is, if the file was longer than the
        // size fstat had told.
        if (reason.empty() && got > kMaxProjectBytes)
            reason = "The file is bigger than a project can be.";
    }
    ::close(fd);
    if (!reason.empty())
        return Refused(reason);
    return ParseProject(text);
}

// Uses the ordered JSON type, which keeps keys in the order they are added, so the text has the
// same layout at each save.
std::string ProjectText(const Project& project) {
    const RoadChoices& c = project.choices;
    OrderedJson palette = OrderedJson::object();
    // The name is optional for ReadPalette too, so a palette without one simply has no such key.
    if (!project.paletteName.empty())
        palette["name"] = project.paletteName;
    OrderedJson colours = OrderedJson::array();
    for (const TColor colour : c.palette)
        colours.push_back(ColourText(colour));
    palette["colours"] = std::move(colours);

    OrderedJson choices = OrderedJson::object();
    choices["size"] = NameOf(kSizes, c.sizeIndex);
    choices["keepAspect"] = c.keepAspect;
    // Braces around plain numbers give a JSON array; the library makes an object of them only when
    // each element is a pair that starts with a string.
    choices["offset"] = {c.offsetX, c.offsetY};
    choices["palette"] = std::move(palette);
    choices["dither"] = DitherMethodName(c.process.dither);
    choices["strength"] = c.process.strength;
    choices["match"] = NameOf(kMatches, c.process.brightnessIndex);
    choices["sharedColours"] = NameOf(kRegisterModes, c.registerMode);
    choices["own"] = {c.chosen.background, c.chosen.multicolor1, c.chosen.multicolor2};
    choices["resolution"] = NameOf(kResolutions, c.resolutionIndex);
    choices["charsetLimit"] = c.maxChars;
    choices["reduce"] = c.reduce;
    choices["reduceMethod"] = NameOf(kReduceMethods, c.reduceMethod);
    choices["structureWeight"] = c.structureWeight;
    choices["quality"] = NameOf(kQualities, c.bestQuality);
    const ScreenLayout& layout = c.layout;
    choices["area"] = {layout.area.x, layout.area.y, layout.area.w, layout.area.h};
    choices["firstCode"] = layout.firstChar;
    choices["reservedCodes"] = CodeListText(layout.reserved);
    // An absent font is written as null and not as empty "bytes", which ReadFont would refuse.
    if (layout.font.empty()) {
        choices["font"] = nullptr;
    } else {
        OrderedJson font = OrderedJson::object();
        font["file"] = project.fontFile;
        font["bytes"] = HexText(layout.font);
        choices["font"] = std::move(font);
    }
    // Both arms are wrapped because the conditional operator needs one common type. Code 0 is
    // written as 0 and only a missing code as null.
    choices["fillCode"] = layout.fillChar ? OrderedJson(*layout.fillChar) : OrderedJson(nullptr);
    choices["fillColour"] = layout.fillColour;
    choices["pad"] = layout.pad ? OrderedJson(*layout.pad) : OrderedJson(nullptr);

    OrderedJson root = OrderedJson::object();
    root["format"] = "mosaikon-project";
    // The current version is written whatever version the project was read from, since the Project
    // does not carry it.
    root["version"] = kProjectVersion;
    root["picture"] = project.picture;
    root["choices"] = std::move(choices);
    // ReadReserved accepts this list only while it is empty.
    root["edits"] = OrderedJson::array();
    OrderedJson locks = OrderedJson::array();
    // The locks are written in the order of their list, and ReadLocks demands ascending cells, so
    // whoever fills the list must keep it sorted.
    if (c.locks)
        for (const LockedCell& lock : *c.locks) {
            OrderedJson entry = OrderedJson::object();
            entry["cell"] = lock.cell;
            entry["colour"] = lock.colorRam;
            entry["character"] = HexOf(lock.character);
            locks.push_back(std::move(entry));
        }
    root["locks"] = std::move(locks);
    if (project.edited) {
        const C64CharImage& image = project.edited->image;
        OrderedJson logo = OrderedJson::object();
        logo["registers"] = {image.BackgroundColor, image.Multicolor1, image.Multicolor2};
        std::vector<std::uint8_t> charset;
        // Only the characters in use are written; the clamp keeps the index within the charset
        // whatever the count says.
        for (int k = 0; k < std::clamp(image.CharCount, 0, kPrgCharsetCapacity); ++k)
            for (const std::uint8_t byte : image.Charset[static_cast<std::size_t>(k)])
                charset.push_back(byte);
        logo["charset"] = HexOf(charset);
        logo["colours"] = HexOf(image.ColorRam);
        std::vector<std::uint8_t> screen;
        // The codes are held as 32-bit numbers but take one byte each in the file, so they are
        // narrowed before HexOf writes two digits for each.
        for (const std::int32_t code : image.ScreenCodes)
            screen.push_back(static_cast<std::uint8_t>(code & 0xFF));
        logo["screen"] = HexOf(screen);
        root["logo"] = std::move(logo);
    } else {
        // Written as null rather than left out; ReadFinished treats both alike.
        root["logo"] = nullptr;
    }
    // A file name that is no UTF-8 cannot be told in JSON: its odd bytes become U+FFFD.
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

bool SaveProjectFile(const std::string& path, const Project& project) {
    // The whole text is made before the file is touched, and the return value is what the writing
    // reports.
    const std::string text = ProjectText(project);
    return WriteWholeFile(path, text.data(), text.size());
}

namespace {

// A relative path is taken from the current folder. If that fails, the path is used as given
// instead of throwing. Dots are resolved in the text alone, without looking at the disk, so
// symbolic links are not followed.
std::filesystem::path AbsoluteOf(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    return absolute.lexically_normal();
}

} // namespace

// Stores the picture relative to the project's folder, so both can be moved together:
// /work/pics/cat.png for the project /work/jobs/one.json becomes ../pics/cat.png.
std::string PicturePathFor(const std::string& pictureFile, const std::string& projectFile) {
    const std::filesystem::path picture = AbsoluteOf(pictureFile);
    const std::filesystem::path folder = AbsoluteOf(projectFile).parent_path();
    const std::filesystem::path relative = picture.lexically_relative(folder);
    // The relative path is empty when none can be formed, for instance between an absolute and a
    // relative path; the picture's own path is stored then.
    return relative.empty() ? picture.string() : relative.string();
}

// The counterpart of PicturePathFor: ../pics/cat.png in /work/jobs/one.json becomes
// /work/pics/cat.png again.
std::string ResolvePicture(const std::string& stored, const std::string& projectFile) {
    const std::filesystem::path picture(stored);
    const std::filesystem::path folder = AbsoluteOf(projectFile).parent_path();
    // A relative path is resolved without checking that the file exists; that shows when the
    // picture is opened.
    if (picture.is_relative())
        return (folder / picture).lexically_normal().string();
    std::error_code error;
    // A path that ends in a slash has no file name to look for beside the project, so it is
    // returned unchanged.
    if (std::filesystem::exists(picture, error) || !picture.has_filename())
        return stored;
    const std::filesystem::path beside = folder / picture.filename();
    // An absolute path that leads nowhere is tried once more by its bare file name in the
    // project's folder. If that fails too, the stored path comes back unchanged.
    return std::filesystem::exists(beside, error) ? beside.string() : stored;
}

namespace {

// The charset limit as the panel's box holds it: a budget of every code the layout leaves
// free is the box at its top, so that a change of the layout alone is named after the layout.
int ChosenLimit(const RoadChoices& c) {
    const int free = static_cast<int>(FreeCodes(c.layout).size());
    // If the free codes drop from 200 to 180 and the limit follows from 200 to 180, both sides
    // give kCodeCount and no change of the limit is seen. A limit of 96 with 200 free stays 96.
    return c.maxChars == std::min(kCodeCount, free) ? kCodeCount : c.maxChars;
}

} // namespace

// Sets that differ only in their locks get an empty ChangeName and still count as different here,
// so an empty name alone does not prove them equal.
bool SameChoices(const RoadChoices& a, const RoadChoices& b) {
    // ChangeName looks at every member; the budget and the layout themselves stand guard
    // beside it, and so do the cells finished by hand, which the road keeps.
    return ChangeName(a, b).empty() && a.maxChars == b.maxChars && a.layout == b.layout &&
           SameLocks(a, b);
}

// Names one change only, the first in the order of the table, even if several members differ.
std::string ChangeName(const RoadChoices& a, const RoadChoices& b) {
    // The order decides which name wins: the charset limit stands before the screen entries, which
    // is why it is compared through ChosenLimit and not directly.
    const std::pair<bool, const char*> changes[] = {
        {a.sizeIndex != b.sizeIndex, "picture size"},
        {a.keepAspect != b.keepAspect, "keep aspect ratio"},
        {a.offsetX != b.offsetX || a.offsetY != b.offsetY, "offset"},
        {a.palette != b.palette, "palette"},
        {a.process.dither != b.process.dither, "dithering"},
        {a.process.strength != b.process.strength, "strength"},
        {a.process.brightnessIndex != b.process.brightnessIndex, "colour match"},
        {a.registerMode != b.registerMode || a.chosen.background != b.chosen.background ||
             a.chosen.multicolor1 != b.chosen.multicolor1 ||
             a.chosen.multicolor2 != b.chosen.multicolor2,
         "shared colours"},
        {a.resolutionIndex != b.resolutionIndex, "resolution"},
        {ChosenLimit(a) != ChosenLimit(b), "charset limit"},
        {a.reduce != b.reduce || a.reduceMethod != b.reduceMethod, "reduction"},
        {a.structureWeight != b.structureWeight, "structure weight"},
        {a.bestQuality != b.bestQuality, "quality"},
        // The "Screen" group.
        {a.layout.area != b.layout.area, "screen area"},
        {a.layout.firstChar != b.layout.firstChar, "first code"},
        {a.layout.reserved != b.layout.reserved, "reserved codes"},
        {a.layout.font != b.layout.font, "font"},
        {a.layout.fillChar != b.layout.fillChar || a.layout.fillColour != b.layout.fillColour,
         "fill"},
        {a.layout.pad != b.layout.pad, "pad"},
    };
    for (const auto& [changed, name] : changes)
        if (changed)
            return name;
    // Empty means that none of the compared members differs; the locks are not among them.
    return {};
}

} // namespace mosaikon
