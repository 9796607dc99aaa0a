/*
 * Turns the command line into one StartRequest, and a studio request into the picture and choices
 * the studio starts with. ParseStartRequest first takes out --studio and Qt's options, then tries
 * the rest as a project, as a studio call and as a plain picture, in that order; the first kind
 * that fits, or the first error, ends it. Studio arguments go through the converter's own parser,
 * and what that accepts beyond conversion choices is turned down here. StudioStartFor then copies
 * the accepted options over and settles the palette.
 */
#include "app/StartRequest.h"

#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "project/Project.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace mosaikon {

namespace {

// Qt's options that take a value, and those that stand alone (QGuiApplication and
// QApplication read them; either one dash or two).
constexpr std::array<std::string_view, 12> kQtValueOptions = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "display",
    "geometry",        "style",
    "stylesheet",      "session"};
// The array sizes must match the number of names. A spare element would be an empty view, which
// equals the empty name QtOptionName gives a plain argument, and pictures would be dropped as Qt
// flags.
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "nograb",      "dograb",
                                                      "sync",    "widgetcount", "testability"};

// The name of a Qt option without its dashes ("-platform" and "--platform"), else empty.
std::string_view QtOptionName(std::string_view arg) {
    // A lone "-" has no name. The returned view points into the argument's text, so it must not
    // outlive it.
    if (arg.size() < 2 || arg[0] != '-')
        return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    // "-platform=offscreen" gives "platform", the same as "-platform offscreen".
    if (const auto equals = arg.find('='); equals != std::string_view::npos)
        arg = arg.substr(0, equals);
    return arg;
}

bool Among(std::string_view name, const auto& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first of the converter's options that is no conversion choice, if any was given.
std::optional<std::string> NotAConversionOption(const cli::CliOptions& o) {
    // The first entry that was given is the one reported, so the table's order decides between
    // several. jobs and pngScale carry no mark of having been given: they count once they differ
    // from 0 and 1.
    const std::pair<bool, const char*> outputs[] = {
        {o.prgFile.has_value(), "--prg"},
        {o.bmpFile.has_value(), "--bmp"},
        {o.workBmpFile.has_value(), "--work-bmp"},
        {o.inputBmpFile.has_value(), "--input-bmp"},
        {o.runnablePrgFile.has_value(), "--runnable-prg"},
        {o.rawPrefix.has_value(), "--raw"},
        {o.asmFile.has_value(), "--asm"},
        {o.pngFile.has_value(), "--png"},
        {o.cPrefix.has_value(), "--c"},
        {o.ctmFile.has_value(), "--ctm"},
        {o.d64File.has_value(), "--d64"},
        {o.splitPrefix.has_value(), "--split-prg"},
        {o.noReduce, "--no-reduce"},
        {o.logo, "--logo"},
        {o.jobs != 0, "--jobs"},
        {o.quiet, "--quiet"},
        {o.pngScale != 1, "--scale"},
    };
    for (const auto& [given, name] : outputs)
        if (given)
            return std::string(name);
    return std::nullopt;
}

// A project file is known by its name's ending, in any case.
bool IsProjectFile(const std::string& arg) {
    const std::string_view suffix = kProjectSuffix;
    // A bare suffix with no name before it is no project. This test also keeps the iterator below
    // from starting before the argument's first character.
    if (arg.size() <= suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), arg.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) {
                          // Only the argument's letters are lowered, so the suffix itself has to
                          // be in lower case: "Logo.MOSAIKON" then matches.
                          return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
                      });
}

} // namespace

std::string GuiUsageLine() {
    return "Usage: mosaikon [PICTURE | PROJECT.mosaikon | --studio PICTURE [CONVERSION-OPTIONS] | "
           "--studio PROJECT.mosaikon] (mosaikon --help lists every option)";
}

StartRequest ParseStartRequest(const std::vector<std::string>& args) {
    StartRequest request;
    // What is left for this program, in the order given, once --studio and Qt's options are out.
    std::vector<std::string> own;
    bool studio = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string_view name = QtOptionName(arg);
        if (arg == "--studio") {
            studio = true;
        } else if (Among(name, kQtValueOptions)) {
            // The value of "-style Fusion" is the next argument and is passed over;
            // "-style=Fusion" carries its own. If the value is missing at the end, i just runs
            // past the last argument and the loop ends.
            if (arg.find('=') == std::string::npos)
                ++i; // its value
        } else if (Among(name, kQtFlags)) {
            // Qt's alone.
        } else {
            own.push_back(arg);
        }
    }
    // Tested before the studio flag is looked at, so a project opens the same way with or without
    // --studio.
    const bool project = std::any_of(own.begin(), own.end(), IsProjectFile);
    if (project) {
        // The project holds the picture and every choice.
        if (own.size() != 1) {
            request.kind = StartRequest::Kind::UsageError;
            request.message = "a project opens alone: it holds its picture and its choices";
            return request;
        }
        request.kind = StartRequest::Kind::Project;
        request.picture = own.front();
        return request;
    }
    if (studio) {
        // --studio is already taken out of own, so the converter's parser sees only words it may
        // know.
        const cli::ParseOutcome parsed = cli::ParseCommandLine(own);
        if (parsed.kind != cli::ParseOutcome::Kind::Run) {
            request.kind = StartRequest::Kind::UsageError;
            // An outcome that is neither Run nor UsageError has no message to pass on, so it gets
            // a general one.
            request.message = parsed.kind == cli::ParseOutcome::Kind::UsageError
                                  ? parsed.message
                                  : "--studio takes a picture and conversion options";
            // The converter's word for a missing picture names its --logo, no studio option.
            if (parsed.message.find("--logo") != std::string::npos)
                request.message = "--studio needs a picture";
            return request;
        }
        if (parsed.options.pictures.size() != 1) {
            request.kind = StartRequest::Kind::UsageError;
            request.message = parsed.options.pictures.empty() ? "--studio needs a picture"
                                                              : "--studio opens one picture";
            return request;
        }
        // These options parse well but ask for output files or batch work, which the studio does
        // not take from the command line.
        if (const auto other = NotAConversionOption(parsed.options)) {
            request.kind = StartRequest::Kind::UsageError;
            request.message =
                "--studio takes the conversion options only; " + *other + " is not one of them";
            return request;
        }
        request.kind = StartRequest::Kind::Studio;
        request.picture = parsed.options.picture;
        request.options = parsed.options;
        return request;
    }
    // The request still has its default kind, Windows: the main window opens with nothing loaded.
    if (own.empty())
        return request;
    // Options are checked before the count, so "-x a b" is told as an unknown option rather than
    // as too many pictures. A single "-" passes as a picture's name.
    for (const std::string& arg : own)
        if (arg.size() > 1 && arg[0] == '-') {
            request.kind = StartRequest::Kind::UsageError;
            request.message = "unknown option " + arg;
            return request;
        }
    if (own.size() > 1) {
        request.kind = StartRequest::Kind::UsageError;
        request.message = "one picture at a time";
        return request;
    }
    request.kind = StartRequest::Kind::Picture;
    request.picture = own.front();
    return request;
}

// Meant for a request of kind Studio, as only that kind has its options filled in.
StudioStart StudioStartFor(const StartRequest& request, bool& paletteFailure) {
    paletteFailure = false;
    const cli::CliOptions& o = request.options;
    StudioStart start;
    // The argument holds the bytes the system passed, in the local 8-bit encoding, so it is
    // decoded as such.
    start.pictureFile = QString::fromLocal8Bit(request.picture.c_str());
    start.formatHint = o.formatHint;
    RoadChoices& c = start.choices;
    c.sizeIndex = o.sizeIndex;
    c.keepAspect = o.keepAspect;
    c.offsetX = o.offsetX;
    c.offsetY = o.offsetY;
    // Set first, so that a palette is in place when the file below cannot be read, and also for
    // "auto".
    c.palette = VicePreset();
    // Names are tried before files: a palette file called like a preset, or like the word for
    // "auto", is reached only through a path that differs from that name.
    if (const auto preset = cli::PresetByName(o.palette)) {
        c.palette = *preset;
    } else if (o.palette == cli::kAutoPalette) {
        start.autoPalette = true; // the studio's "Auto" picks the preset for the picture
    } else if (const auto file = LoadPaletteFile(o.palette)) {
        c.palette = *file;
        start.paletteName = QFileInfo(QString::fromLocal8Bit(o.palette.c_str())).fileName();
    } else {
        paletteFailure = true;
    }
    c.process = {o.ditherMethod, o.ditherStrength, o.brightnessIndex};
    // bestRegisters wins over chosen registers. With neither, registerMode keeps the default of
    // RoadChoices.
    if (o.bestRegisters) {
        c.registerMode = RegisterMode::Best;
    } else if (o.registers) {
        c.registerMode = RegisterMode::Chosen;
        c.chosen = *o.registers;
    }
    c.resolutionIndex = o.resolutionIndex;
    c.maxChars = o.maxChars;
    // Never off from the command line, as ParseStartRequest refuses --no-reduce for the studio.
    c.reduce = true;
    c.reduceMethod = o.reduceMethod;
    c.structureWeight = o.structureWeight;
    c.bestQuality = o.bestQuality;
    c.layout = o.layout;
    start.fontFile = QString::fromLocal8Bit(o.fontFile.c_str());
    return start;
}

} // namespace mosaikon
