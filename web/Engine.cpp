// The engine as the page's worker calls it: one picture, the road run for the page's choices,
// its result handed over as JavaScript values, and every file written by the engine's own
// writers into the worker's memory file system, from where the page offers it as a download.
#include "charimage/CellInfo.h"
#include "files/FileFailure.h"
#include "formats/AreaExports.h"
#include "formats/BmpFile.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"
#include "load/KitInternal.h"
#include "load/PngFile.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "road/ConverterCommand.h"
#include "road/Road.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

using emscripten::val;

namespace mosaikon::web {

namespace {

// Asked by the road between its steps and inside the slow ones; the worker answers from the
// page's stop flag where it has one (a shared buffer), otherwise never.
EM_JS(int, StopAsked, (), { return Module["stopAsked"] ? (Module["stopAsked"]() ? 1 : 0) : 0; });
EM_JS(void, TellProgress, (int step, double done), {
    if (Module["progress"])
        Module["progress"](step, done);
});
// The output picture is finished (the figures come next): the worker shows it at once.
EM_JS(void, TellOutputReady, (), {
    if (Module["outputReady"])
        Module["outputReady"]();
});

struct Session {
    std::shared_ptr<const KitImage> picture;
    Road road;
    bool logo = false;           // the last run got as far as the finished output picture
    std::vector<CharBytes> font; // the screen layout's font, kept at codes 0, 1, ...
    int maxChars = 256;          // the last run's limit (with an area, of the own characters)
    std::vector<std::uint8_t> rgba[3];
};

Session& TheSession() {
    static Session session;
    return session;
}

// The folder every save is written into, emptied before each save.
const std::filesystem::path kOutFolder = "/out";

int IntOf(const val& choices, const char* name, int fallback) {
    const val v = choices[name];
    return v.isNumber() ? v.as<int>() : fallback;
}

double DoubleOf(const val& choices, const char* name, double fallback) {
    const val v = choices[name];
    return v.isNumber() ? v.as<double>() : fallback;
}

Palette PaletteOf(const val& choices) {
    const val colours = choices["palette"];
    Palette palette = VicePreset();
    if (colours.isArray() && colours["length"].as<int>() == 16)
        for (int i = 0; i < 16; ++i)
            palette[static_cast<std::size_t>(i)] = colours[i].as<std::uint32_t>();
    return palette;
}

// The screen group's choices: the area kept on the screen as the studio's boxes keep it.
ScreenLayout LayoutOf(const val& c) {
    ScreenLayout layout;
    CellArea& area = layout.area;
    area.x = std::clamp(IntOf(c, "areaX", 0), 0, kScreenColumns - 1);
    area.y = std::clamp(IntOf(c, "areaY", 0), 0, kScreenRows - 1);
    area.w = std::clamp(IntOf(c, "areaW", kScreenColumns), 1, kScreenColumns - area.x);
    area.h = std::clamp(IntOf(c, "areaH", kScreenRows), 1, kScreenRows - area.y);
    layout.firstChar = std::clamp(IntOf(c, "firstCode", 0), 0, kCodeCount - 1);
    const val reserved = c["reserved"];
    if (reserved.isString()) {
        std::string error;
        if (const auto codes = ParseCodeList(reserved.as<std::string>(), error))
            layout.reserved = *codes;
    }
    layout.font = TheSession().font;
    if (const int fill = IntOf(c, "fillCode", -1); fill >= 0)
        layout.fillChar = std::min(fill, kCodeCount - 1);
    layout.fillColour = std::clamp(IntOf(c, "fillColour", 0), 0, 15);
    if (const int pad = IntOf(c, "pad", -1); pad >= 0)
        layout.pad = std::min(pad, 15);
    return layout;
}

RoadChoices ChoicesOf(const val& c) {
    RoadChoices r;
    r.sizeIndex = IntOf(c, "size", kSizeFit) == kSizeOriginal ? kSizeOriginal : kSizeFit;
    r.keepAspect = IntOf(c, "keepAspect", 0) != 0;
    r.offsetX = IntOf(c, "offsetX", 0);
    r.offsetY = IntOf(c, "offsetY", 0);
    r.palette = PaletteOf(c);
    r.process.dither = static_cast<DitherMethod>(
        std::clamp(IntOf(c, "dither", 0), 0, static_cast<int>(DitherMethod::Bayer8)));
    r.process.strength = std::clamp(IntOf(c, "strength", 100), 0, 100);
    r.process.brightnessIndex = std::clamp(IntOf(c, "match", kBrightnessNormal), 0, 2);
    const int mode = IntOf(c, "registers", 0);
    r.registerMode = mode == 1   ? RegisterMode::Best
                     : mode == 2 ? RegisterMode::Chosen
                                 : RegisterMode::Proposal;
    r.chosen = {std::clamp(IntOf(c, "d021", 0), 0, 15), std::clamp(IntOf(c, "d022", 0), 0, 15),
                std::clamp(IntOf(c, "d023", 0), 0, 15)};
    r.resolutionIndex =
        IntOf(c, "resolution", 0) == 1 ? kResolutionMultiOnly : kResolutionMultiHires;
    r.maxChars = std::clamp(IntOf(c, "limit", 256) & ~7, 8, 256);
    r.reduce = IntOf(c, "reduce", 1) != 0;
    r.reduceMethod = IntOf(c, "method", 0) == 1 ? ReduceMethod::Cluster : ReduceMethod::Merge;
    r.structureWeight =
        std::clamp(DoubleOf(c, "structureWeight", kDefaultStructureWeight), 0.0, 100.0);
    r.bestQuality = IntOf(c, "quality", 0) == 1;
    r.layout = LayoutOf(c);
    // The budget counts the logo's own characters: at most the codes left free.
    r.maxChars = std::min(r.maxChars, static_cast<int>(FreeCodes(r.layout).size()));
    return r;
}

val Optional(const std::optional<double>& v) {
    return v ? val(*v) : val::null();
}

val Registers(const RegisterChoice& r) {
    val out = val::array();
    out.call<void>("push", r.background, r.multicolor1, r.multicolor2);
    return out;
}

template <typename Range> val ArrayOf(const Range& range) {
    val out = val::array();
    int i = 0;
    for (const auto& v : range)
        out.set(i++, v);
    return out;
}

// The picture as RGBA bytes, as an image's data holds them.
val Rgba(const Picture& picture, std::vector<std::uint8_t>& bytes) {
    bytes.resize(picture.pixels.size() * 4);
    std::size_t at = 0;
    for (const std::uint32_t p : picture.pixels) { // blue, green, red, fourth byte
        bytes[at++] = static_cast<std::uint8_t>((p >> 16) & 0xFFu);
        bytes[at++] = static_cast<std::uint8_t>((p >> 8) & 0xFFu);
        bytes[at++] = static_cast<std::uint8_t>(p & 0xFFu);
        bytes[at++] = 255;
    }
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// The bytes the page handed over, as a file of the memory file system for a reader of files.
void WriteMemoryFile(const char* path, std::uintptr_t address, int size) {
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(reinterpret_cast<const void*>(address), 1, static_cast<std::size_t>(size), f);
        std::fclose(f);
    }
}

// One of the area's exports (raw, asm, c, ctm) written as the converter writes it.
bool SaveAreaExport(const std::string& kind, const AreaParts& parts, const std::string& path) {
    if (kind == "raw")
        return SaveAreaRaw(parts, path);
    if (kind == "asm")
        return SaveAreaAssembler(parts, AsmSyntax::Tass64, LabelFromFileName(path), path);
    if (kind == "c")
        return SaveAreaCSource(parts, path);
    if (kind == "ctm")
        return SaveAreaCharPad(parts, path);
    return false;
}

} // namespace

// Why a picture file of this many bytes and this size is refused before it is decoded, in the
// load's own words; empty when it is not. The size is the one the file's header declares
// (0 x 0 when the page could not read it, which leaves the decision to the decoder).
std::string PictureRefusal(double bytes, double width, double height) {
    if (bytes > static_cast<double>(kMaxPictureFileBytes)) {
        FileFailure f;
        f.kind = FileFailure::Kind::FileTooLarge;
        f.first = static_cast<std::int64_t>(bytes);
        f.limit = static_cast<std::int64_t>(kMaxPictureFileBytes);
        return FailureText(f);
    }
    if (width <= 0 || height <= 0)
        return {};
    ClearFileFailure();
    if (kit::SizeAllowed(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)))
        return {};
    return FailureText(kit::TakeDecoderNote());
}

// The reason a picture that no decoder takes is refused.
std::string NotAPictureText() {
    FileFailure f;
    f.kind = FileFailure::Kind::NotAPicture;
    return FailureText(f);
}

// Takes the decoded picture: width x height RGBA bytes at the address given (the worker's
// copy into the engine's memory), and the background colour its file names ($RRGGBB, or -1
// for none), which the browser's decoder does not tell. False when the size is refused.
bool SetPicture(int width, int height, std::uintptr_t rgbaAddress, int background) {
    if (!PictureSizeAllowed(width, height))
        return false;
    const auto* rgba = reinterpret_cast<const std::uint8_t*>(rgbaAddress);
    DecodedImage image;
    image.width = width;
    image.height = height;
    if (background >= 0) {
        image.hasBackground = true;
        image.background =
            MakeColor((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
    }
    try {
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < image.pixels.size(); ++i, rgba += 4)
        image.pixels[i] = kit::Bgra(rgba[0], rgba[1], rgba[2], rgba[3]);
    std::shared_ptr<KitImage> picture;
    try {
        picture = std::make_shared<KitImage>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!picture->Assign(std::move(image)))
        return false;
    Session& s = TheSession();
    s.picture = std::move(picture);
    s.logo = false;
    return true;
}

// Runs the road for the choices; true when it gave a logo and its figures (false when stopped
// or refused). The output is told as soon as it is there, before the figures.
bool Run(const val& choices) {
    Session& s = TheSession();
    s.logo = false;
    if (!s.picture)
        return false;
    RoadControl control;
    control.stopped = [] { return StopAsked() != 0; };
    control.progress = [](RoadStep step, double done) {
        TellProgress(static_cast<int>(step), done);
    };
    control.outputReady = [&s] {
        s.logo = true;
        TellOutputReady();
    };
    const RoadChoices roadChoices = ChoicesOf(choices);
    s.maxChars = roadChoices.maxChars;
    return s.road.Run(RoadSource{s.picture, nullptr}, roadChoices, control);
}

// The last run's closeness figures (null where not worked out).
val Figures() {
    const RoadFigures& f = TheSession().road.Result().figures;
    val figures = val::object();
    figures.set("difference", Optional(f.difference));
    figures.set("workDifference", Optional(f.workDifference));
    figures.set("structure", Optional(f.structure));
    figures.set("workStructure", Optional(f.workStructure));
    return figures;
}

// The last run's result: the three pictures (views into the engine's memory, valid until the
// next call), the shared colours, the charset and its counts, and every cell's description.
val Result() {
    Session& s = TheSession();
    const RoadResult& r = s.road.Result();
    val out = val::object();
    out.set("logo", s.logo);
    out.set("input", Rgba(r.input, s.rgba[0]));
    out.set("work", Rgba(r.work, s.rgba[1]));
    out.set("output", Rgba(r.output, s.rgba[2]));
    out.set("width", r.placement.width);
    out.set("height", r.placement.height);
    out.set("offsetX", r.placement.offsetX);
    out.set("offsetY", r.placement.offsetY);
    out.set("counts", ArrayOf(r.counts));
    out.set("proposal", Registers(r.proposal));
    out.set("registers", Registers(r.registers));
    if (r.search) {
        val search = val::object();
        search.set("difference", r.search->judged.difference);
        search.set("proposalDifference", r.search->proposalJudged.difference);
        search.set("checked", r.search->checked);
        out.set("search", search);
    }
    const C64CharImage& image = r.image;
    out.set("charsBefore", r.charsBefore);
    out.set("chars", image.GetCharCount());
    out.set("maxChars", r.area ? s.maxChars : image.GetMaxChars());
    out.set("hires", image.GetHiresCount());
    out.set("multi", image.GetMultiCount());
    out.set("screenCodes", ArrayOf(image.ScreenCodes));
    out.set("best", r.bestWay.has_value());
    if (const auto& area = r.area) {
        val a = val::object();
        a.set("x", area->cells.x);
        a.set("y", area->cells.y);
        a.set("w", area->cells.w);
        a.set("h", area->cells.h);
        a.set("ownChars", area->ownChars);
        a.set("fits", area->fits);
        a.set("fontCodes", area->fontCodes);
        a.set("hires", area->hires);
        a.set("multi", area->multi);
        out.set("area", a);
    }
    val cells = val::array();
    for (int cell = 0; cell < kCellCount; ++cell)
        cells.set(cell, CellInfoText(DescribeCell(image, cell)));
    out.set("cells", cells);
    return out;
}

// Writes one of the files of the last logo into /out with the engine's writer for it, named
// as given (the raw and C writers add their own endings); the picture's name goes on the disk.
// Returns {files: [{name, bytes}]} or {error}.
val Save(const std::string& kind, const std::string& name, const std::string& pictureName,
         int scale) {
    Session& s = TheSession();
    val out = val::object();
    if (!s.logo) {
        out.set("error", std::string("There is no logo to save yet."));
        return out;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        out.set("error", std::string("The name is not a file name."));
        return out;
    }
    const RoadResult& r = s.road.Result();
    C64CharImage image = r.image;
    const bool charset =
        kind != "bmp" && kind != "png" && kind != "work-bmp" && kind != "input-bmp";
    const std::optional<AreaConversion>& area = r.area;
    if (charset && area && !area->fits) {
        out.set("error", "The logo has " + std::to_string(area->ownChars) +
                             " characters of its own, more than the maximum of " +
                             std::to_string(s.maxChars) + ".");
        return out;
    }
    if (charset && !area && !image.Fits()) {
        out.set("error", "The charset holds " + std::to_string(image.GetCharCount()) +
                             " characters, more than the maximum of " +
                             std::to_string(image.GetMaxChars()) + ".");
        return out;
    }
    std::error_code ignored;
    std::filesystem::remove_all(kOutFolder, ignored);
    std::filesystem::create_directories(kOutFolder, ignored);
    const std::string path = (kOutFolder / name).string();
    ClearFileFailure();
    bool ok = false;
    if (kind == "prg")
        ok = image.SaveToFile(path);
    else if (kind == "runnable")
        ok = SaveRunnableProgram(image, path);
    else if (kind == "d64")
        ok = SaveDiskImage(image, pictureName, path);
    else if (area) // the area exports hold the area alone, as the converter's do
        ok = SaveAreaExport(kind, PartsOf(image, area->cells, area->lowCode, area->highCode), path);
    else if (kind == "raw")
        ok = SaveRawExports(image, path);
    else if (kind == "asm")
        ok = SaveAssemblerSource(image, path);
    else if (kind == "c")
        ok = SaveCSource(image, path);
    else if (kind == "ctm")
        ok = SaveCharPadProject(image, path);
    else if (kind == "bmp")
        ok = SaveBmpFile(path, r.output);
    else if (kind == "png")
        ok = SavePng(r.output, scale, path);
    if (!ok) {
        const std::string reason = FailureText(TakeFileFailure());
        out.set("error", reason.empty() ? std::string("The file could not be made.") : reason);
        return out;
    }
    val files = val::array();
    int i = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kOutFolder, ignored)) {
        val file = val::object();
        file.set("name", entry.path().filename().string());
        file.set("path", entry.path().string());
        files.set(i++, file);
    }
    out.set("files", files);
    return out;
}

// A 64-byte palette file's 16 colours, or {error} with the reason.
val ReadPalette(std::uintptr_t address, int size) {
    val out = val::object();
    const char* path = "/palette.pal";
    WriteMemoryFile(path, address, size);
    ClearFileFailure();
    const std::optional<Palette> palette = LoadPaletteFile(path);
    std::remove(path);
    if (!palette) {
        out.set("error", FailureText(TakeFileFailure()));
        return out;
    }
    out.set("colours", ArrayOf(*palette));
    return out;
}

// Takes the start of a font file (at most 2051 bytes) as the screen layout's font: {count}, the
// characters it holds, or {error} with the reason, the font in force then kept.
val ReadFont(std::uintptr_t address, int size) {
    val out = val::object();
    const char* path = "/font.bin";
    WriteMemoryFile(path, address, size);
    std::string error;
    const auto font = LoadFontFile(path, error);
    std::remove(path);
    if (!font) {
        out.set("error", error);
        return out;
    }
    TheSession().font = *font;
    out.set("count", static_cast<int>(font->size()));
    return out;
}

void ClearFont() {
    TheSession().font.clear();
}

// A list of reserved codes as the screen group writes it back ({text}), or {error}.
val CodeList(const std::string& text) {
    val out = val::object();
    std::string error;
    const auto codes = ParseCodeList(text, error);
    if (!codes)
        out.set("error", error);
    else
        out.set("text", CodeListText(*codes));
    return out;
}

// The presets in the order of the palette list: VICE, CCS, PEPTO.
val Presets() {
    val out = val::array();
    out.set(0, ArrayOf(VicePreset()));
    out.set(1, ArrayOf(CcsPreset()));
    out.set(2, ArrayOf(PeptoPreset()));
    return out;
}

val ColourNames() {
    val out = val::array();
    for (int code = 0; code < 16; ++code)
        out.set(code, ColorLabel(code));
    return out;
}

} // namespace mosaikon::web

EMSCRIPTEN_BINDINGS(mosaikon) {
    using namespace mosaikon::web;
    // The memory file system starts with a mask that leaves new files unreadable; the usual
    // one of a desktop session lets the worker read back what the writers made.
    ::umask(022);
    emscripten::function("pictureRefusal", &PictureRefusal);
    emscripten::function("notAPictureText", &NotAPictureText);
    emscripten::function("setPicture", &SetPicture);
    emscripten::function("run", &Run);
    emscripten::function("result", &Result);
    emscripten::function("figures", &Figures);
    emscripten::function("save", &Save);
    emscripten::function("readPalette", &ReadPalette);
    emscripten::function("presets", &Presets);
    emscripten::function("readFont", &ReadFont);
    emscripten::function("clearFont", &ClearFont);
    emscripten::function("codeList", &CodeList);
    emscripten::function("colourNames", &ColourNames);
}
