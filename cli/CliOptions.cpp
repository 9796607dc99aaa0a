/*
 * Turns the program's arguments into checked options, or into a help, version or error text.
 * ParseCommandLine builds a Parser, whose constructor ties CLI11 options to the fields of a
 * RawOptions. Parsing fills those fields, and the function then converts them into CliOptions in a
 * fixed order, because later checks read what earlier steps stored. TakeLayout and TakeAreaOutputs
 * handle the screen layout and the assembler and split outputs, and CheckOutputNames comes last.
 * The checks share one convention: an empty string means accepted, other text is the reason for
 * refusing.
 */
#include "cli/CliOptions.h"

#include "cli/Batch.h"
#include "palette/PaletteModel.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace mosaikon::cli {

namespace {

// Maps A-Z by hand, without std::tolower, so the result does not depend on the locale and bytes
// outside A-Z, such as those of UTF-8 names, pass unchanged.
std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Numbers on the command line are plain decimal: CLI11 would otherwise read "010" as
// octal 8 and "0x10" as 16. Leading zeros are dropped so that "008" still means 8.
std::string NormaliseDecimal(std::string& text) {
    // Index of the first digit: 1 after a minus sign, else 0. A plus sign is not skipped, so "+5"
    // fails the digit test below.
    std::size_t digitsFrom = (!text.empty() && text[0] == '-') ? 1 : 0;
    // The size test comes first because all_of is true for an empty range: without it "" and a
    // lone "-" would pass as numbers.
    const bool allDigits = text.size() > digitsFrom &&
                           std::all_of(text.begin() + static_cast<long>(digitsFrom), text.end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
    if (!allDigits)
        return "'" + text + "' is not a whole decimal number";
    // Stops while one digit is left, so "000" becomes "0" and not an empty text; "-010" becomes
    // "-10".
    while (text.size() > digitsFrom + 1 && text[digitsFrom] == '0')
        text.erase(digitsFrom, 1);
    // "-0" and "-000" both arrive here as "-0" and are stored as plain zero.
    if (text == "-0")
        text = "0";
    // An empty string tells CLI11, and ParseDecimalList, that the text was accepted; the cleaned
    // number is in text itself.
    return {};
}

// Has to be attached with transform, not check: CLI11 drops the changes a check makes to the text,
// and the option would then still convert "010" with its leading zero.
const CLI::Validator kDecimal(NormaliseDecimal, "", "DECIMAL");

// A weight: decimal digits with at most one point among them ("4.5", "0", ".5"), so that no
// "nan", "inf", exponent or hexadecimal form reaches the number.
std::string CheckDecimalFraction(const std::string& text) {
    // Counting is enough to judge the form: if digits and points together make up the whole
    // length, no other character is present. "4.5" gives 2 + 1 = 3 and passes; "1e5" gives 2 + 0
    // against a length of 3 and is refused, as is "-1".
    const auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(text.begin(), text.end(), '.');
    // At least one digit is required, which refuses "" and "."; a point at either end, as in ".5"
    // or "5.", is accepted.
    if (digits == 0 || points > 1 || digits + points != static_cast<long>(text.size()))
        return "'" + text + "' is not a decimal number";
    return {};
}

// A list of pairs and not a map, so that the names keep the order written here when NamesOf hands
// them to CLI11. ValueOf falls back on the first entry, so a table must not be empty.
template <typename Value> using Choices = std::vector<std::pair<std::string, Value>>;

// The names are what the user types and the values are what CliOptions stores. A new entry is
// accepted by the command line at once, since the IsMember check is built from this same table.
const Choices<int> kFormats = {
    {"auto", kFormatNone}, {"bmp", kFormatBmp}, {"jpeg", kFormatJpeg}, {"gif", kFormatGif}};
const Choices<int> kSizes = {{"fit", kSizeFit}, {"original", kSizeOriginal}};
// The enumerators are stored as int so that this table shares its type with the others;
// ParseCommandLine casts the value back to DitherMethod.
const Choices<int> kDithers = {{"none", static_cast<int>(DitherMethod::None)},
                               {"stevenson-arce", static_cast<int>(DitherMethod::StevensonArce)},
                               {"floyd-steinberg", static_cast<int>(DitherMethod::FloydSteinberg)},
                               {"atkinson", static_cast<int>(DitherMethod::Atkinson)},
                               {"sierra-lite", static_cast<int>(DitherMethod::SierraLite)},
                               {"bayer4", static_cast<int>(DitherMethod::Bayer4)},
                               {"bayer8", static_cast<int>(DitherMethod::Bayer8)}};
const Choices<int> kBrightnesses = {{"normal", kBrightnessNormal},
                                    {"reduced", kBrightnessReduced},
                                    {"perceptual", kBrightnessPerceptual}};

// Compared exactly, so "Best" is not recognised and goes on to be parsed as a list of codes, which
// refuses it.
constexpr const char* kBestRegisters = "best";

// Whole decimal numbers with commas between them ("10,20"); nothing, with the reason in
// error, when a part is not one or lies beyond what an int holds.
std::optional<std::vector<int>> ParseDecimalList(const std::string& text, std::string& error) {
    // With "10,20" the first round finds the comma at 2, takes "10" and moves from to 3; the
    // second finds no comma, takes the rest, "20", and returns both. An empty text or a comma at
    // the end leaves an empty part, which NormaliseDecimal refuses.
    std::vector<int> numbers;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        std::string part = text.substr(from, comma == std::string::npos ? comma : comma - from);
        // Assigned on every round, so error is empty again after a success. The validators in
        // Parser rely on that: they return error without looking at the parsed value.
        error = NormaliseDecimal(part);
        if (!error.empty())
            return std::nullopt;
        // The longest int, -2147483648, has 11 characters, and leading zeros are already gone, so
        // anything longer is out of range. Testing the length first also keeps std::stoll from
        // throwing on a text beyond its own range.
        if (part.size() > 11 || std::stoll(part) < std::numeric_limits<int>::min() ||
            std::stoll(part) > std::numeric_limits<int>::max()) {
            error = "'" + part + "' is too large a number";
            return std::nullopt;
        }
        // std::stoi cannot throw here: the part is known to be digits with an optional minus sign
        // and to lie within an int.
        numbers.push_back(std::stoi(part));
        if (comma == std::string::npos)
            return numbers;
        from = comma + 1;
    }
}

// --registers: "best", or three colour codes A,B,C in plain decimal, each 0-15.
std::optional<RegisterChoice> ParseRegisterCodes(const std::string& text, std::string& error) {
    // When a part is no number, error already holds the reason from ParseDecimalList and is passed
    // on as it is; the count and the range get their own messages below.
    const auto codes = ParseDecimalList(text, error);
    if (!codes)
        return std::nullopt;
    if (codes->size() != 3) {
        error = "'" + text +
                "' is not of the form --registers A,B,C (three colour codes 0-15) "
                "or best";
        return std::nullopt;
    }
    // Negative numbers are valid for ParseDecimalList, which also serves --offset, so the lower
    // bound needs its own test here.
    for (const int code : *codes)
        if (code < 0 || code > 15) {
            error = "colour code " + std::to_string(code) + " not in 0-15";
            return std::nullopt;
        }
    return RegisterChoice{(*codes)[0], (*codes)[1], (*codes)[2]};
}

// --offset X,Y: one argument, so that "--offset 10 pic.png" is told as a wrong offset, not
// taken as the two numbers "10" and "pic.png".
std::optional<std::pair<int, int>> ParseOffset(const std::string& text, std::string& error) {
    const auto numbers = ParseDecimalList(text, error);
    // One message covers a bad number and a wrong count, replacing the reason ParseDecimalList
    // gave. Negative parts are accepted: "-5,10" gives the pair -5 and 10.
    if (!numbers || numbers->size() != 2) {
        error = "'" + text +
                "' is not of the form --offset X,Y (two whole decimal numbers, a comma between "
                "them)";
        return std::nullopt;
    }
    return std::pair{(*numbers)[0], (*numbers)[1]};
}

const Choices<int> kResolutions = {{"multi-hires", kResolutionMultiHires},
                                   {"multi-only", kResolutionMultiOnly}};

// Feeds the IsMember checks, so the names accepted while parsing are the very ones ValueOf can
// look up afterwards.
std::vector<std::string> NamesOf(const Choices<int>& choices) {
    std::vector<std::string> names;
    for (const auto& [name, value] : choices)
        names.push_back(name);
    return names;
}

// Expects a name that has passed the IsMember check of the same table, or the default text in
// RawOptions, which no check has looked at when the option is not given. Such a default must
// therefore be spelled as in the table.
int ValueOf(const Choices<int>& choices, const std::string& name) {
    for (const auto& [key, value] : choices)
        if (key == name)
            return value;
    return choices.front().second; // unreachable: IsMember has checked the name
}

// The options that only say where the logo goes (and how it is told), not how it is made.
bool IsOutputOption(const std::string& name) {
    // These two name no output file, so they are listed by hand; the flags that do are taken from
    // OutputOptions. An option missing from both places is refused together with --project.
    if (name == "--scale" || name == "--quiet")
        return true;
    for (const OutputOption& output : OutputOptions())
        if (name == output.flag)
            return true;
    return false;
}

// What CLI11 fills in; converted into CliOptions once parsing succeeded.
struct RawOptions {
    // The initial values are the defaults: they remain when an option is not given, and
    // capture_default_str copies them into the help text. Changing one here changes both the
    // behaviour and the help.
    std::vector<std::string> pictures;
    std::string format = "auto";
    std::string size = "fit";
    bool keepAspect = false;
    std::string offset; // X,Y
    std::string palette = "vice";
    std::string dither = "none";
    int ditherStrength = 100;
    std::string brightness = "normal";
    std::string registers;
    std::string resolution = "multi-hires";
    int maxChars = kMaxChars;
    bool noReduce = false;
    std::string reduceMethod = "merge";
    double structureWeight = kDefaultStructureWeight;
    std::string area, reserve, font;
    std::string asmSyntax, label, splitPrg, charsetAddress, screenAddress, colourAddress;
    // Zero is a real default for fillColour and firstChar. For fillChar and pad it is just a
    // starting value, and TakeLayout looks at the option's count to tell "not given" from a code
    // of 0.
    int fillChar = 0, fillColour = 0, pad = 0, firstChar = 0;
    std::string prg, bmp, workBmp, inputBmp;
    std::string runnablePrg, raw, assembler, png;
    std::string logo, cSource, ctm, d64;
    std::string project;
    int scale = kMinScale;
    bool quiet = false;
    // Zero means that --jobs was not given. The range check starts at 1, so the user cannot enter
    // it.
    int jobs = 0;
    std::string quality = "default";
};

// Owns the CLI11 application and the fields it writes to. The options hold references into raw,
// and the pointers below point to options owned by app, so a Parser has to stay where it was built
// and outlive any use of those pointers.
struct Parser {
    CLI::App app{"Turns a picture into a Commodore 64 charset logo: up to 256 characters of "
                 "8 x 8 pixels, a 40 x 25 screen, colour RAM and the colours of $D021, $D022 "
                 "and $D023, saved as a 4074-byte C64 program file loading at $3C00.",
                 kProgramName};
    RawOptions raw;
    // Pointers are kept for options whose count() is asked later: the value alone cannot tell an
    // option that was left out from one given with its default value.
    CLI::Option* offset = nullptr;
    CLI::Option* brightness = nullptr;
    CLI::Option* registers = nullptr;
    CLI::Option* prg = nullptr;
    CLI::Option* bmp = nullptr;
    CLI::Option* workBmp = nullptr;
    CLI::Option* inputBmp = nullptr;
    CLI::Option* runnablePrg = nullptr;
    CLI::Option* rawExport = nullptr;
    CLI::Option* assembler = nullptr;
    CLI::Option* png = nullptr;
    CLI::Option* scale = nullptr;
    CLI::Option* structureWeight = nullptr;
    CLI::Option* logo = nullptr;
    CLI::Option* project = nullptr;
    CLI::Option* cSource = nullptr;
    CLI::Option* ctm = nullptr;
    CLI::Option* d64 = nullptr;
    CLI::Option* quality = nullptr;
    CLI::Option* maxChars = nullptr;
    CLI::Option* fillChar = nullptr;
    CLI::Option* pad = nullptr;
    CLI::Option* reserve = nullptr;
    CLI::Option* font = nullptr;
    CLI::Option* asmSyntax = nullptr;
    CLI::Option* label = nullptr;
    CLI::Option* splitPrg = nullptr;
    // Filled in the order charset, screen, colour by AddAreaOutputOptions. TakeAreaOutputs pairs
    // the entries with its own two arrays by index, so the three orders must stay the same.
    std::vector<CLI::Option*> addresses;
    // The options that only mean something for a picture, not for a saved logo.
    std::vector<CLI::Option*> pictureOnly;

    Parser() {
        // CLI11 answers this flag by throwing CallForVersion with this text, which
        // ParseCommandLine takes over as the message.
        app.set_version_flag("--version", std::string(kProgramName) + " " + kVersion);
        // A name without dashes makes this the positional argument, and the vector lets it take
        // several files. It is not marked as required, because --logo and --project can stand in
        // its place; ParseCommandLine tests for that.
        app.add_option("PICTURE", raw.pictures,
                       "The picture files: BMP, JPEG, GIF, PNG, TIFF, TGA, PCX, ICO, WBMP or "
                       "JPEG 2000, at most 32767 pixels wide and high, 134,217,728 pixels and "
                       "256 MiB. With more than one, every output file named must hold "
                       "{name}, which stands for the picture's file name without folder and "
                       "extension");
        logo = app.add_option("--logo", raw.logo,
                              "In place of a picture: a logo saved before (the 4074-byte C64 "
                              "program file, or a CharPad project of version 5 to 9 with a map "
                              "of up to 40 x 25 cells), read back to make the other outputs "
                              "from it")
                   ->type_name("PRG|CTM");
        project = app.add_option("--project", raw.project,
                                 "In place of a picture and the conversion options: a studio "
                                 "project (.mosaikon), its picture converted with its choices "
                                 "as the studio shows it")
                      ->type_name("PROJECT");

        app.add_option("--format", raw.format,
                       "Decoder tried first; any other format is still detected from the "
                       "content")
            ->check(CLI::IsMember(NamesOf(kFormats)))
            ->capture_default_str();
        app.add_option("--size", raw.size,
                       "fit: the whole picture fitted into 320 x 200 (\"200 * 320\"); "
                       "original: a 320 x 200 window of it at its own size")
            ->check(CLI::IsMember(NamesOf(kSizes)))
            ->capture_default_str();
        app.add_flag("--keep-aspect", raw.keepAspect,
                     "With --size fit: keep the picture's aspect ratio (\"Keep aspect ratio\")");
        offset = app.add_option("--offset", raw.offset,
                                "With --size original: the window's top-left corner in the "
                                "picture, brought within the picture")
                     ->type_name("X,Y")
                     ->check(CLI::Validator(
                         [](std::string& text) {
                             // The numbers are parsed here just to judge them, and the result is
                             // dropped; raw.offset stays text until ParseCommandLine parses it
                             // again. Checking at this point gives a wrong offset the same kind of
                             // CLI11 error as any other bad value.
                             std::string error;
                             ParseOffset(text, error);
                             return error;
                         },
                         "", "OFFSET"));

        app.add_option("--palette", raw.palette,
                       "vice, ccs, pepto (in any case), or a 64-byte palette file (red, green, "
                       "blue, 0 for each colour code); write ./NAME for a file named like a "
                       "preset; auto: the preset whose colours the picture is made of, else vice")
            ->type_name("NAME|FILE")
            ->capture_default_str();
        app.add_option("--dither", raw.dither,
                       "Dithering: error diffusion (stevenson-arce: \"Stev. Arce\", "
                       "floyd-steinberg, atkinson, sierra-lite) or an ordered pattern (bayer4, "
                       "bayer8: 4 x 4 and 8 x 8 threshold matrices)")
            ->check(CLI::IsMember(NamesOf(kDithers)))
            ->capture_default_str();
        // The transform cleans the text before the range check reads it as a number; the
        // --max-chars, --scale and --jobs options and AddCode use the same pair.
        app.add_option("--dither-strength", raw.ditherStrength,
                       "The error or the pattern scaled by P per cent, 0-100 (0 is the same as "
                       "none)")
            ->type_name("P")
            ->transform(kDecimal)
            ->check(CLI::Range(0, 100))
            ->capture_default_str();
        brightness = app.add_option("--brightness", raw.brightness,
                                    "Colour match: normal or reduced channel weighting, or "
                                    "perceptual (nearest in OKLab); stevenson-arce always runs "
                                    "with reduced or perceptual")
                         ->check(CLI::IsMember(NamesOf(kBrightnesses)))
                         ->capture_default_str();
        registers = app.add_option("--registers", raw.registers,
                                   "Colour codes 0-15 of $D021 (background), $D022 and $D023 "
                                   "(multicolour 1 and 2), or best: the codes whose final logo "
                                   "is closest to the picture, found by search; proposed from "
                                   "the pixel counts when not given")
                        ->type_name("A,B,C|best")
                        ->check(CLI::Validator(
                            [](std::string& text) {
                                // "best" has to be let through before the list parser, which would
                                // refuse it as not being a number.
                                if (text == kBestRegisters)
                                    return std::string();
                                std::string error;
                                ParseRegisterCodes(text, error);
                                return error;
                            },
                            "", "REGISTERS"));
        app.add_option("--resolution", raw.resolution,
                       "multi-hires: hires and multicolour cells (\"Multi+hires\"); multi-only: "
                       "every cell multicolour")
            ->check(CLI::IsMember(NamesOf(kResolutions)))
            ->capture_default_str();
        maxChars = app.add_option("--max-chars", raw.maxChars,
                                  "Maximal charset size, 8-256, rounded down to a multiple of 8")
                       ->type_name("N")
                       ->transform(kDecimal)
                       ->check(CLI::Range(kMinChars, kMaxChars))
                       ->capture_default_str();
        // Called between the other options and not at the end, because the help lists options in
        // the order in which they are added.
        AddLayoutOptions();
        app.add_flag("--no-reduce", raw.noReduce,
                     "Do not merge similar characters when the charset is too large (a PRG "
                     "file is then refused)");
        app.add_option("--reduce-method", raw.reduceMethod,
                       "merge: merge similar characters with a growing tolerance; cluster: "
                       "choose the characters and the cells using them so that the output "
                       "stays as close to the picture as it can (slower)")
            ->check(CLI::IsMember({"merge", "cluster"}))
            ->capture_default_str();
        // Two checks work together: the first limits the way the number is written, the second its
        // size. Range alone would let through forms such as "1e1", which converts to 10.
        structureWeight =
            app.add_option("--structure-weight", raw.structureWeight,
                           "With --reduce-method cluster or --registers best: how much keeping "
                           "edges and texture counts against keeping colours, 0-100 (0: colours "
                           "alone)")
                ->type_name("W")
                ->check(CLI::Validator(CheckDecimalFraction, "", "DECIMAL"))
                ->check(CLI::Range(0.0, kMaxStructureWeight))
                ->capture_default_str();

        prg = app.add_option("--prg", raw.prg, "Write the C64 program file (4074 bytes)")
                  ->type_name("FILE");
        bmp = app.add_option("--bmp", raw.bmp, "Write the output picture as a 32-bit BMP file")
                  ->type_name("FILE");
        workBmp =
            app.add_option("--work-bmp", raw.workBmp,
                           "Write the work picture (reduced to the palette) as a 32-bit BMP file")
                ->type_name("FILE");
        inputBmp = app.add_option("--input-bmp", raw.inputBmp,
                                  "Write the 320 x 200 input picture as a 32-bit BMP file")
                       ->type_name("FILE");
        runnablePrg = app.add_option("--runnable-prg", raw.runnablePrg,
                                     "Write a C64 program that shows the logo until SPACE is "
                                     "pressed (LOAD and RUN it, or autostart it in an emulator)")
                          ->type_name("FILE");
        rawExport = app.add_option("--raw", raw.raw,
                                   "Write PREFIX-charset.bin (the characters in use), "
                                   "PREFIX-screen.bin and PREFIX-colour.bin, without load "
                                   "addresses")
                        ->type_name("PREFIX");
        assembler = app.add_option("--asm", raw.assembler,
                                   "Write the charset, screen and colour RAM as assembler "
                                   "source for 64tass and ca65")
                        ->type_name("FILE");
        png = app.add_option("--png", raw.png, "Write the output picture as a PNG file")
                  ->type_name("FILE");
        scale = app.add_option("--scale", raw.scale,
                               "With --png: enlarge every pixel to N x N pixels, 1-8")
                    ->type_name("N")
                    ->transform(kDecimal)
                    ->check(CLI::Range(kMinScale, kMaxScale))
                    ->capture_default_str();
        app.add_flag("-q,--quiet", raw.quiet, "Print nothing but errors");
        app.add_option("-j,--jobs", raw.jobs,
                       "Convert N pictures at a time (default: one per processor core)")
            ->type_name("N")
            ->transform(kDecimal)
            ->check(CLI::Range(1, kMaxJobs));

        cSource = app.add_option("--c", raw.cSource,
                                 "Write PREFIX.h and PREFIX.c: the colours and the character "
                                 "count as macros, the charset, screen and colour RAM as "
                                 "arrays, for cc65 and other C compilers")
                      ->type_name("PREFIX");
        ctm = app.add_option("--ctm", raw.ctm,
                             "Write a CharPad project (CTM version 7): the charset, the 40 x 25 "
                             "map and its colours")
                  ->type_name("FILE");
        d64 = app.add_option("--d64", raw.d64,
                             "Write a 1541 disk image holding the runnable program, named after "
                             "the picture, and the data file")
                  ->type_name("FILE");
        quality = app.add_option("--quality", raw.quality,
                                 "default: the road the other options describe; best: the best "
                                 "logo for the charset limit, whatever the way (exact where the "
                                 "picture allows it; it chooses the shared colours and the "
                                 "reduction itself, and may change between versions)")
                      ->check(CLI::IsMember({"default", "best"}))
                      ->capture_default_str();
        // Must run before the end of the constructor adds up its lists, and after --asm and --png
        // so that the help keeps the outputs together.
        AddAreaOutputOptions();
        // get_option throws for a name that has not been added, so this loop has to follow the
        // add_option calls, and a renamed option must be renamed here too.
        for (const char* name : {"--quality", "--format", "--size", "--keep-aspect", "--offset",
                                 "--dither", "--dither-strength", "--brightness", "--registers",
                                 "--resolution", "--work-bmp", "--input-bmp"})
            pictureOnly.push_back(app.get_option(name));
        // The layout options belong to the same list: they say how a picture is placed and coded,
        // which is already settled in a saved logo.
        for (const char* name : {"--area", "--fill-char", "--fill-colour", "--pad", "--first-char",
                                 "--reserve", "--font"})
            pictureOnly.push_back(app.get_option(name));

        app.footer("Exit status: 0 on success, 1 when a file cannot be loaded or saved (for "
                   "any of the pictures), 2 for a usage error.");
    }

    // A decimal code 0-high.
    CLI::Option* AddCode(const char* name, int& value, const char* help, const char* type,
                         int high) {
        // The variable behind value keeps its initial content when the option is not given. The
        // returned option lets a caller show the default in the help, as for --fill-colour, or
        // keep the pointer to ask whether it was given, as for --pad.
        return app.add_option(name, value, help)
            ->type_name(type)
            ->transform(kDecimal)
            ->check(CLI::Range(0, high));
    }

    // Where the logo stands on the screen and which codes it takes.
    void AddLayoutOptions() {
        // Kept as text; TakeLayout hands it to ParseArea, so a wrong area is reported there and
        // not by CLI11 during parsing.
        app.add_option("--area", raw.area,
                       "The cells the picture fills, X,Y,W,H within the 40 x 25 screen (default "
                       "0,0,40,25); the load choices place the picture into W*8 x H*8 pixels")
            ->type_name("X,Y,W,H");
        // No default is shown for this option: the 0 in raw is not what applies when it is left
        // out, as the help text explains.
        fillChar = AddCode("--fill-char", raw.fillChar,
                           "The code every cell outside the area shows, 0-255 (default: an "
                           "empty character, the font's or one of the logo's own)",
                           "N", 255);
        AddCode("--fill-colour", raw.fillColour, "Colour RAM of the cells outside the area, 0-15",
                "C", 15)
            ->capture_default_str();
        pad = AddCode("--pad", raw.pad,
                      "Colour code 0-15 of the area's pixels the picture does not cover "
                      "(default: as the load dialog's pane shows them)",
                      "C", 15);
        AddCode("--first-char", raw.firstChar,
                "The logo's own characters take codes N, N+1, ... (0-255)", "N", 255)
            ->capture_default_str();
        reserve = app.add_option("--reserve", raw.reserve,
                                 "Codes the logo's own characters never take, for example "
                                 "0-63,96,224-255")
                      ->type_name("LIST");
        font = app.add_option("--font", raw.font,
                              "A charset of up to 256 characters (raw, a multiple of 8 bytes, or "
                              "a C64 program file) kept at its codes from 0 on; a cell equal to "
                              "one of its characters shows it")
                   ->type_name("FONT");
    }

    // The outputs an intro takes: the assembler's syntax, the names, programs that load into
    // place.
    void AddAreaOutputOptions() {
        asmSyntax = app.add_option("--asm-syntax", raw.asmSyntax,
                                   "With --asm: the source for 64tass, ca65, acme, kickass "
                                   "(KickAssembler) or dasm (default: the text for 64tass and "
                                   "ca65)")
                        ->check(CLI::IsMember({"64tass", "ca65", "acme", "kickass", "dasm"}));
        label = app.add_option("--label", raw.label,
                               "With --asm: the names' start (default: made from the file's "
                               "name, as --c names its arrays)")
                    ->type_name("NAME");
        splitPrg = app.add_option("--split-prg", raw.splitPrg,
                                  "Write PREFIX-charset.prg (the charset at the charset "
                                  "address), PREFIX-screen.prg and PREFIX-colour.prg (the "
                                  "area's rows, loading at the address + 40 * Y), each to drop "
                                  "into place with LOAD")
                       ->type_name("PREFIX");
        // Adds an address option and records it in one step, so the order of the three calls below
        // decides the order of addresses. The texts are converted later by ParseAddress, which
        // allows the $ and 0x forms that kDecimal would refuse.
        const auto address = [this](const char* name, std::string& value, const char* help) {
            addresses.push_back(app.add_option(name, value, help)->type_name("A"));
        };
        address("--charset-address", raw.charsetAddress,
                "With --split-prg: where the charset loads ($3000, 0x3000 or decimal; default "
                "$2000)");
        address("--screen-address", raw.screenAddress,
                "With --split-prg: where the screen is (default $0400)");
        address("--colour-address", raw.colourAddress,
                "With --split-prg: where the colour RAM is (default $D800)");
    }

    // The outputs' settings from the options, or the reason for refusing them.
    std::string TakeAreaOutputs(CliOptions& o) const {
        // Reads o.asmFile and o.layout, so it must be called after ParseCommandLine has stored the
        // output names and TakeLayout has filled the layout. When both options lack --asm, the
        // message names --asm-syntax.
        if ((asmSyntax->count() > 0 || label->count() > 0) && !o.asmFile)
            return std::string(asmSyntax->count() > 0 ? "--asm-syntax" : "--label") +
                   " needs --asm";
        if (asmSyntax->count() > 0)
            o.asmSyntax = AsmSyntaxByName(raw.asmSyntax);
        if (label->count() > 0) {
            if (!IsLabel(raw.label))
                return "--label '" + raw.label +
                       "' is not a name: a letter, then letters, digits and _, at most 32";
            o.asmLabel = raw.label;
        }
        if (splitPrg->count() > 0)
            o.splitPrefix = raw.splitPrg;
        // Texts and targets in the order in which the address options were added: entry i of both
        // belongs to addresses[i].
        const std::string* values[] = {&raw.charsetAddress, &raw.screenAddress, &raw.colourAddress};
        std::uint16_t* targets[] = {&o.splitAddresses.charset, &o.splitAddresses.screen,
                                    &o.splitAddresses.colour};
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            // An address not given keeps the value that CliOptions starts with.
            if (addresses[i]->count() == 0)
                continue;
            // Tested before the value is parsed, so an address without --split-prg is refused for
            // that reason even if it is also malformed.
            if (!o.splitPrefix)
                return addresses[i]->get_name() + " needs --split-prg";
            const auto value = ParseAddress(*values[i]);
            if (!value)
                return addresses[i]->get_name() + " '" + *values[i] +
                       "' is not an address 0-65535 ($FFFF, 0xFFFF or decimal)";
            *targets[i] = *value;
        }
        // Every program must end within the 64 KiB: the charset at its longest, the rows.
        const CellArea& area = o.layout.area;
        // Offset just past the area's last row, counted from the start of the screen: the default
        // area 0,0,40,25 gives 40 * 25 = 1000, and an area of 5 rows from row 10 gives 40 * 15 =
        // 600.
        const unsigned rowsEnd = static_cast<unsigned>(kScreenColumns * (area.y + area.h));
        // An end of exactly 0x10000 is allowed, since the last byte is then at $FFFF. With 2048
        // bytes of charset, $F800 still fits (63488 + 2048 = 65536) and $F801 does not. The test
        // runs for default addresses as well.
        if (o.splitPrefix && (o.splitAddresses.charset + kMaxFontBytes > 0x10000 ||
                              o.splitAddresses.screen + rowsEnd > 0x10000 ||
                              o.splitAddresses.colour + rowsEnd > 0x10000))
            return "--split-prg: a program would run past $FFFF (the charset takes up to "
                   "2048 bytes, the rows end at the address + " +
                   std::to_string(rowsEnd) + ")";
        return {};
    }

    // The layout from the options, or the reason for refusing it.
    std::string TakeLayout(CliOptions& o) const {
        // Fills o.layout in place. It needs o.maxChars to be set already, because the last step
        // lowers that value and checks the layout against it. After a refusal the layout may be
        // partly filled, and the caller drops the run.
        ScreenLayout& layout = o.layout;
        std::string error;
        if (!raw.area.empty()) {
            const auto area = ParseArea(raw.area, error);
            if (!area)
                return "--area: " + error;
            layout.area = *area;
        }
        // Set only when given, so that an explicit code 0 differs from leaving the choice open.
        if (fillChar->count() > 0)
            layout.fillChar = raw.fillChar;
        // Copied without asking for the count, since the 0 in raw is the documented default.
        layout.fillColour = raw.fillColour;
        if (pad->count() > 0)
            layout.pad = raw.pad;
        layout.firstChar = raw.firstChar;
        if (reserve->count() > 0) {
            const auto codes = ParseCodeList(raw.reserve, error);
            if (!codes)
                return "--reserve: " + error;
            layout.reserved = *codes;
        }
        // The font file is read while the options are being parsed, so an unreadable one stops the
        // run before a picture is converted. The characters go into the layout, and the name is
        // kept beside them in o.fontFile.
        if (font->count() > 0) {
            const auto chars = LoadFontFile(raw.font, error);
            if (!chars)
                return "--font " + raw.font + ": " + error;
            layout.font = *chars;
            o.fontFile = raw.font;
        }
        // Without --max-chars the budget is every free code, at most 256.
        const auto free = static_cast<int>(FreeCodes(layout).size());
        // Comes after the reserved codes and the font are stored, since the number of free codes
        // is taken from the finished layout. With 190 codes free, a default of 256 becomes 190,
        // not rounded to a multiple of 8. A limit the user gave is left alone and judged by
        // CheckLayout.
        if (maxChars->count() == 0)
            o.maxChars = std::min(o.maxChars, free);
        return CheckLayout(layout, o.maxChars);
    }
};

} // namespace

// Matches in any case, so "VICE" and "Vice" both give the preset. An empty result means that the
// name is no preset: it may be a palette file or "auto", and the caller has to tell which.
std::optional<Palette> PresetByName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower == "vice")
        return VicePreset();
    if (lower == "ccs")
        return CcsPreset();
    if (lower == "pepto")
        return PeptoPreset();
    return std::nullopt;
}

// Builds a Parser of its own and parses nothing, so the text is available without arguments and
// shows the defaults from RawOptions.
std::string UsageText() {
    Parser parser;
    return parser.app.help();
}

// Cuts the usage line out of the complete help, so that it follows the options and the program
// name by itself.
std::string UsageLine() {
    const std::string help = UsageText();
    const std::size_t start = help.find("Usage:");
    const std::size_t end = help.find('\n', start);
    // If the help has no "Usage:", start is npos and a line made from the program name is used
    // instead. If no line end follows, end is npos and substr simply takes the rest of the text.
    std::string line = start == std::string::npos ? std::string("Usage: ") + kProgramName
                                                  : help.substr(start, end - start);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + " (" + kProgramName + " --help lists every option)";
}

// Expects the arguments without the program's own name, which this way of calling CLI11 would take
// for a picture. A refusal found after parsing sets the message and leaves kind as ParseOutcome
// starts it; kind becomes Run at the very end, so a return on the way cannot be mistaken for a
// run.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    ParseOutcome outcome;
    try {
        Parser parser;
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            // Help and version requests also arrive as exceptions, of types derived from
            // CLI::ParseError. Their handlers must stand before the one for ParseError, or --help
            // would end as a usage error.
            parser.app.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            outcome.kind = ParseOutcome::Kind::Help;
            outcome.message = parser.app.help();
            return outcome;
        } catch (const CLI::CallForAllHelp&) {
            outcome.kind = ParseOutcome::Kind::Help;
            outcome.message = parser.app.help();
            return outcome;
        } catch (const CLI::CallForVersion& e) {
            outcome.kind = ParseOutcome::Kind::Version;
            outcome.message = e.what();
            return outcome;
        } catch (const CLI::ParseError& e) {
            outcome.kind = ParseOutcome::Kind::UsageError;
            outcome.message = e.what();
            return outcome;
        }

        const RawOptions& raw = parser.raw;
        CliOptions& o = outcome.options;
        // Handled first, because a project replaces the picture and the conversion options, and
        // the message should name the option that does not fit before other checks complain about
        // its value.
        if (parser.project->count() > 0) {
            // The project holds the picture and every choice: only outputs go with it.
            for (const CLI::Option* option : parser.app.get_options()) {
                const std::string name = option->get_name();
                // Goes through all options known to CLI11 and not a fixed list, so a newly added
                // option is refused with --project until IsOutputOption knows it.
                if (option != parser.project && option->count() > 0 && !IsOutputOption(name)) {
                    // The positional argument has a name without a dash, and the message calls it
                    // "a picture" instead of showing that name.
                    outcome.message =
                        (name.empty() || name[0] != '-' ? std::string("a picture") : name) +
                        " cannot go with --project: the project holds the "
                        "picture and its choices";
                    return outcome;
                }
            }
            o.project = raw.project;
            // The project file takes the picture's place here, which keeps one rule for all three
            // kinds of input: pictures is not empty, and picture is its first entry.
            o.pictures = {raw.project};
            o.picture = raw.project;
        }
        o.logo = parser.logo->count() > 0;
        // This empty branch keeps a project run out of the next test, which would refuse it
        // because no picture was given.
        if (!o.project.empty()) {
            // Only the outputs below are read.
        } else if (o.logo == !raw.pictures.empty()) {
            // The two sides are equal in both wrong cases: --logo with a picture (true and true)
            // and neither of them (false and false). The value of o.logo then tells which message
            // fits.
            outcome.message = o.logo
                                  ? "--logo takes the place of the picture: give one or the other"
                                  : "a picture, --logo FILE or --project FILE is required";
            return outcome;
        } else {
            o.pictures = o.logo ? std::vector<std::string>{raw.logo} : raw.pictures;
            o.picture = o.pictures.front();
        }
        if (o.logo) {
            // Asks for the count and not the value, so even an option given with its default, such
            // as --size fit, is refused with a logo.
            for (const CLI::Option* option : parser.pictureOnly)
                if (option->count() > 0) {
                    outcome.message = option->get_name() + " needs a picture, not --logo";
                    return outcome;
                }
            // Tested by value and not through pictureOnly, because --reduce-method merge may go
            // with a logo.
            if (raw.reduceMethod == "cluster") {
                outcome.message = "--reduce-method cluster needs a picture, not --logo";
                return outcome;
            }
        }
        o.formatHint = ValueOf(kFormats, raw.format);
        o.sizeIndex = ValueOf(kSizes, raw.size);
        o.keepAspect = raw.keepAspect;
        if (parser.offset->count() > 0) {
            // The default size is "fit", so --offset 10,20 without --size original is refused here
            // and not silently ignored.
            if (o.sizeIndex != kSizeOriginal) {
                outcome.message = "--offset needs --size original";
                return outcome;
            }
            std::string error;
            // The text has passed the same parser during the CLI11 check, so a value is expected;
            // the zeros below are a fallback.
            const auto offset = ParseOffset(raw.offset, error);
            o.offsetX = offset ? offset->first : 0;
            o.offsetY = offset ? offset->second : 0;
        }
        if (o.keepAspect && o.sizeIndex != kSizeFit) {
            outcome.message = "--keep-aspect needs --size fit";
            return outcome;
        }
        o.palette = raw.palette;
        // The case is made uniform just for this word. Any other text is stored as typed, since it
        // may be a file name, where case can matter.
        if (LowerCase(o.palette) == kAutoPalette)
            o.palette = kAutoPalette; // taken in any case, as the presets are
        o.ditherMethod = static_cast<DitherMethod>(ValueOf(kDithers, raw.dither));
        // Holds only whether the method is stevenson-arce: floyd-steinberg, atkinson and the
        // others also give kDitherNone here. Code that needs to know whether there is dithering
        // has to look at ditherMethod.
        o.ditheringIndex =
            o.ditherMethod == DitherMethod::StevensonArce ? kDitherStevensonArce : kDitherNone;
        o.ditherStrength = raw.ditherStrength;
        o.brightnessIndex = ValueOf(kBrightnesses, raw.brightness);
        // With stevenson-arce alone, normal becomes reduced and brightnessForced stays false, as
        // the user asked for nothing else. With --brightness normal written out it is true; with
        // --brightness reduced it is false. Perceptual skips this block and is kept.
        if (o.ditherMethod == DitherMethod::StevensonArce &&
            o.brightnessIndex != kBrightnessPerceptual) {
            // The diffusion always runs with the reduced weights, as the windows hold it.
            o.brightnessForced =
                parser.brightness->count() > 0 && o.brightnessIndex != kBrightnessReduced;
            o.brightnessIndex = kBrightnessReduced;
        }
        if (parser.registers->count() > 0) {
            std::string error;
            // Either bestRegisters is true and o.registers stays unset, or the three codes are
            // stored. Without --registers neither is touched, which leaves the proposal from the
            // pixel counts.
            o.bestRegisters = raw.registers == kBestRegisters;
            if (!o.bestRegisters)
                o.registers = ParseRegisterCodes(raw.registers, error);
        }
        o.resolutionIndex = ValueOf(kResolutions, raw.resolution);
        // The mask clears the lowest three bits: 100 becomes 96, 15 becomes 8, and 256 stays 256.
        // The range check has already ensured at least 8, so the result cannot drop to 0.
        o.maxChars = raw.maxChars & 0xFF8; // the track bar's snapping
        o.noReduce = raw.noReduce;
        o.reduceMethod = ReduceMethodByName(raw.reduceMethod).value_or(ReduceMethod::Merge);
        // Needs reduceMethod and bestRegisters from the lines above. The weight has an effect with
        // one of those two, so giving it without them is refused.
        if (parser.structureWeight->count() > 0 && o.reduceMethod != ReduceMethod::Cluster &&
            !o.bestRegisters) {
            outcome.message =
                "--structure-weight needs --reduce-method cluster or --registers best";
            return outcome;
        }
        o.structureWeight = raw.structureWeight;
        o.bestQuality = raw.quality == "best";
        // Asks for the count, so --reduce-method merge is refused too, although it names the
        // default. One loop serves all four options, and the wording depends on whether it is the
        // colours or the reduction that is chosen.
        if (o.bestQuality) {
            for (const char* name :
                 {"--registers", "--reduce-method", "--structure-weight", "--no-reduce"})
                if (parser.app.get_option(name)->count() > 0) {
                    outcome.message = std::string("--quality best chooses ") +
                                      (std::string(name) == "--registers" ? "the shared colours"
                                                                          : "the reduction") +
                                      " itself: leave out " + name;
                    return outcome;
                }
        }
        // Must follow the line that sets o.maxChars, which TakeLayout may lower to the number of
        // free codes.
        outcome.message = parser.TakeLayout(o);
        if (!outcome.message.empty())
            return outcome;
        // Possible only now that TakeLayout has filled the layout from the options.
        if (o.bestQuality && !o.layout.IsDefault()) {
            outcome.message = "--quality best makes a logo for the whole screen at codes 0 up: "
                              "leave out --area, --first-char, --reserve, --font and --fill-char";
            return outcome;
        }
        // Turns "was it given" into an optional. The count decides, not the text, so an option
        // left out becomes nullopt and later code need not treat an empty name as a special sign.
        auto given = [](const CLI::Option* option, const std::string& value) {
            return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
        };
        o.prgFile = given(parser.prg, raw.prg);
        o.bmpFile = given(parser.bmp, raw.bmp);
        o.workBmpFile = given(parser.workBmp, raw.workBmp);
        o.inputBmpFile = given(parser.inputBmp, raw.inputBmp);
        o.runnablePrgFile = given(parser.runnablePrg, raw.runnablePrg);
        o.rawPrefix = given(parser.rawExport, raw.raw);
        o.asmFile = given(parser.assembler, raw.assembler);
        o.pngFile = given(parser.png, raw.png);
        o.cPrefix = given(parser.cSource, raw.cSource);
        o.ctmFile = given(parser.ctm, raw.ctm);
        o.d64File = given(parser.d64, raw.d64);
        // Follows the output names because the --asm-syntax and --label checks look at o.asmFile.
        outcome.message = parser.TakeAreaOutputs(o);
        if (!outcome.message.empty())
            return outcome;
        // Asks for the count, so the default scale passes without --png while an explicit --scale
        // 1 does not.
        if (parser.scale->count() > 0 && !o.pngFile) {
            outcome.message = "--scale needs --png";
            return outcome;
        }
        o.pngScale = raw.scale;
        o.quiet = raw.quiet;
        o.jobs = raw.jobs;
        // Comes after all outputs, the split prefix included, and the picture list are stored,
        // since it compares them with one another. For this reason two outputs that meet in one
        // file are refused before anything is converted.
        outcome.message = CheckOutputNames(o);
        if (!outcome.message.empty())
            return outcome;
        outcome.kind = ParseOutcome::Kind::Run;
    } catch (const std::exception& e) {
        // Starts afresh so that options filled before the exception do not reach the caller; what
        // remains is the message in an outcome that is not a run.
        outcome = ParseOutcome{};
        outcome.message = e.what();
    }
    return outcome;
}

} // namespace mosaikon::cli
