// The command line of mosaikon-cli: the choices the windows offer, as options.
#pragma once

#include "charimage/CellConversion.h"
#include "charimage/CharsetCluster.h"
#include "charimage/ScreenLayout.h"
#include "formats/AreaExports.h"
#include "load/ImageKit.h"
#include "load/InputPicture.h"
#include "reduce/ColorReduction.h"
#include "reduce/Dithering.h"

#include <optional>
#include <string>
#include <vector>

namespace mosaikon::cli {

constexpr const char* kProgramName = "mosaikon-cli";
constexpr const char* kVersion = "1.0";

// Exit codes of the converter.
constexpr int kExitOk = 0;
constexpr int kExitFileError = 1; // a file could not be loaded or saved
constexpr int kExitUsage = 2;

constexpr int kMaxJobs = 1024;

constexpr int kMinChars = 8; // the studio's lowest limit; the track bar's is 128
constexpr int kMaxChars = 256;
constexpr int kMinScale = 1;
constexpr int kMaxScale = 8;

struct CliOptions {
    std::string picture;               // the picture one conversion reads (the first given)
    std::vector<std::string> pictures; // every picture given, in order
    bool logo = false; // --logo: the picture is a saved data file, read back instead of converted
    // --project: a studio project, in place of the picture and every conversion option; the
    // picture and the choices come from the project file (pictures then holds the project).
    std::string project;
    int jobs = 0; // --jobs: pictures converted at a time; 0 = one per core

    int formatHint = kFormatNone; // --format: the open dialog's filter entry
    int sizeIndex = kSizeFit;     // --size
    bool keepAspect = false;      // --keep-aspect
    int offsetX = 0;              // --offset (as given; clamped once the size is known)
    int offsetY = 0;
    std::string palette = "vice";     // --palette: a preset name or a palette file
    int ditheringIndex = kDitherNone; // --dither none or stevenson-arce, as the windows
    DitherMethod ditherMethod = DitherMethod::None; // --dither, every method
    int ditherStrength = 100;                       // --dither-strength, per cent
    int brightnessIndex = kBrightnessNormal;        // --brightness (reduced with stevenson-arce)
    bool brightnessForced = false;           // "normal" was asked for together with dithering
    std::optional<RegisterChoice> registers; // --registers, else the proposal from the counts
    bool bestRegisters = false;              // --registers best: found by search
    int resolutionIndex = kResolutionMultiHires;
    int maxChars = kMaxChars; // a multiple of 8 within 8-256
    bool noReduce = false;
    ReduceMethod reduceMethod = ReduceMethod::Merge; // --reduce-method
    double structureWeight =
        kDefaultStructureWeight; // --structure-weight, for cluster and the search
    // --area, --fill-char, --fill-colour, --pad, --first-char, --reserve, --font: where the
    // logo stands and which codes it takes. maxChars then counts its own characters.
    ScreenLayout layout;
    std::string fontFile; // --font, as given

    // Output files; each is written only when named (an empty name fails to save).
    std::optional<std::string> prgFile;
    std::optional<std::string> bmpFile;
    std::optional<std::string> workBmpFile;
    std::optional<std::string> inputBmpFile;
    std::optional<std::string> runnablePrgFile; // --runnable-prg: shows itself on a C64
    std::optional<std::string> rawPrefix;       // --raw: PREFIX-charset/-screen/-colour.bin
    std::optional<std::string> asmFile;         // --asm: source for 64tass and ca65
    std::optional<std::string> pngFile;         // --png: the output picture
    int pngScale = 1;                           // --scale: whole-pixel enlargement, 1-8
    std::optional<std::string> cPrefix;         // --c: PREFIX.h and PREFIX.c
    std::optional<std::string> ctmFile;         // --ctm: a CharPad project
    std::optional<std::string> d64File;         // --d64: a 1541 disk image
    std::optional<AsmSyntax> asmSyntax;         // --asm-syntax: else the plain text of --asm
    std::optional<std::string> asmLabel;        // --label: the names' start in --asm
    std::optional<std::string> splitPrefix;     // --split-prg: programs that load into place
    SplitAddresses splitAddresses; // --charset-address, --screen-address, --colour-address

    // --quality best: the best logo the engine can make for the limit (BestLogo), exact
    // where the picture allows it; the shared colours and the reduction are its own.
    bool bestQuality = false;

    bool quiet = false;
};

// --palette auto: the preset whose colours the picture is made of (else VICE).
constexpr const char* kAutoPalette = "auto";

struct ParseOutcome {
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::UsageError;
    CliOptions options;  // filled for Run
    std::string message; // the help text, the version line or the reason for refusing
};

// Parses the arguments that follow the program name. Never throws.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

// The full help text, as --help prints it.
std::string UsageText();
// The line that follows a usage error: how the program is called, and where to read more.
std::string UsageLine();

// The palette presets by option name in any case ("vice", "VICE"), or nothing when the
// name is not a preset.
std::optional<Palette> PresetByName(const std::string& name);

} // namespace mosaikon::cli
