// Option parsing: what each option turns into, and what is refused as a usage error.
#include "cli/CliOptions.h"
#include "cli/Converter.h"

#include "CliTestSupport.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace mosaikon::cli {
namespace {

using Args = std::vector<std::string>;

// One row of the table of accepted command lines. The arguments go to ParseCommandLine without a
// program name, and check runs on the resulting options only after the parse has ended in Run. The
// name also labels the row in test output, so it must be unique in its table and keep to letters,
// digits and underscores, as googletest requires of parameter names.
struct GoodCase {
    const char* name;
    Args args;
    std::function<void(const CliOptions&)> check;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GoodCase. Without it a failing row would be printed as raw bytes, since the struct has no
// stream operator.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty on purpose: rows share no state, and the class serves to tie the parameter type to the
// suite name that TEST_P and the instantiation below use.
class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

// Runs once for every row of kGoodCases. ParseCommandLine is called directly, so no picture is
// loaded and no output is written; the file names in the rows are mere text here.
TEST_P(GoodOptions, Parse) {
    const GoodCase& c = GetParam();
    const ParseOutcome parsed = ParseCommandLine(c.args);
    // Fatal, because the options are not worth checking unless the parse ended in Run. The
    // parser's own message is printed to show why a row was refused.
    ASSERT_EQ(parsed.kind, ParseOutcome::Kind::Run) << parsed.message;
    // A failed ASSERT inside a check leaves just that lambda, not this test body, but the failure
    // is still recorded. The call has to stay last, or later steps would run after such a failure.
    c.check(parsed.options);
}

// A row looks at the fields its options touch, while Defaults looks at nearly the whole struct. A
// new option therefore needs its default added to the first row and a row of its own for the
// values it takes.
const GoodCase kGoodCases[] = {
    {"Defaults",
     {"pic.png"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.picture, "pic.png");
         // The default is the same 0 that --format auto gives, so the options do not tell an
         // omitted --format from an explicit auto.
         EXPECT_EQ(o.formatHint, 0);
         EXPECT_EQ(o.sizeIndex, kSizeFit);
         EXPECT_FALSE(o.keepAspect);
         EXPECT_EQ(o.offsetX, 0);
         EXPECT_EQ(o.offsetY, 0);
         EXPECT_EQ(o.palette, "vice");
         EXPECT_EQ(o.ditheringIndex, kDitherNone);
         EXPECT_EQ(o.brightnessIndex, kBrightnessNormal);
         // The flag tells that a given brightness was replaced. Nothing was given here, so it must
         // be false.
         EXPECT_FALSE(o.brightnessForced);
         // The register choice lives in two fields: fixed codes fill the optional, and the word
         // best sets bestRegisters. With neither given, both are unset.
         EXPECT_FALSE(o.registers.has_value());
         EXPECT_FALSE(o.bestRegisters);
         EXPECT_FALSE(o.bestQuality);
         // Dithering, too, is spread over two fields. Stevenson-Arce shows in ditheringIndex,
         // while methods such as Bayer8 show in ditherMethod and leave ditheringIndex at
         // kDitherNone.
         EXPECT_EQ(o.ditherMethod, DitherMethod::None);
         EXPECT_EQ(o.ditherStrength, 100);
         EXPECT_EQ(o.resolutionIndex, kResolutionMultiHires);
         // The default is also the upper bound: 256 is accepted when given, and 257 is a usage
         // error.
         EXPECT_EQ(o.maxChars, 256);
         EXPECT_FALSE(o.noReduce);
         EXPECT_EQ(o.reduceMethod, ReduceMethod::Merge);
         // Each optional counts as true once it holds a name, even an empty one, so the expression
         // is false only when none of the outputs was asked for.
         EXPECT_FALSE(o.prgFile || o.bmpFile || o.workBmpFile || o.inputBmpFile);
         EXPECT_FALSE(o.runnablePrgFile || o.rawPrefix || o.asmFile || o.pngFile);
         EXPECT_FALSE(o.logo || o.cPrefix || o.ctmFile || o.d64File);
         EXPECT_EQ(o.pngScale, 1);
         EXPECT_FALSE(o.quiet);
         // The list and the single picture field are both filled, even for one picture; picture
         // repeats the first entry of the list.
         EXPECT_EQ(o.pictures, std::vector<std::string>{"pic.png"});
         EXPECT_EQ(o.jobs, 0);
     }},
    // The open dialog's filter entries hand the kit the codes 1 (BMP), 3 (JPEG), 2 (GIF).
    {"FormatBmp",
     {"--format", "bmp", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.formatHint, 1); }},
    {"FormatJpeg",
     {"--format", "jpeg", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.formatHint, 3); }},
    {"FormatGif", {"--format=gif", "p"}, [](const CliOptions& o) { EXPECT_EQ(o.formatHint, 2); }},
    {"FormatAuto",
     {"--format", "auto", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.formatHint, 0); }},
    {"OriginalWithOffset",
     {"--size", "original", "--offset", "10,20", "p"},
     [](const CliOptions& o) {
         // --size original is part of the row because an offset together with the default fit size
         // is refused, as the OffsetWithFit row below shows.
         EXPECT_EQ(o.sizeIndex, kSizeOriginal);
         EXPECT_EQ(o.offsetX, 10);
         EXPECT_EQ(o.offsetY, 20);
         EXPECT_EQ(o.offsetX, 10);
         EXPECT_EQ(o.offsetY, 20);
     }},
    {"NegativeOffsets",
     {"--size", "original", "--offset", "-120,-100", "p"},
     [](const CliOptions& o) {
         // The value starts with a dash but stands as an argument of its own. The parser must take
         // it as the value of --offset and not as a short option.
         EXPECT_EQ(o.offsetX, -120);
         EXPECT_EQ(o.offsetY, -100);
     }},
    // Leading zeros are decimal, not octal.
    {"OffsetLeadingZeros",
     {"--size", "original", "--offset=010,0008", "p"},
     [](const CliOptions& o) {
         // Read as octal, 010 would give 8, and 0008 would not be a valid number at all.
         EXPECT_EQ(o.offsetX, 10);
         EXPECT_EQ(o.offsetY, 8);
     }},
    {"KeepAspect", {"--keep-aspect", "p"}, [](const CliOptions& o) { EXPECT_TRUE(o.keepAspect); }},
    {"DitherForcesReduced",
     {"--dither", "stevenson-arce", "p"},
     [](const CliOptions& o) {
         // Choosing Stevenson-Arce alone moves the brightness from its normal default to reduced.
         // No brightness was given, so nothing was overridden and brightnessForced stays false.
         EXPECT_EQ(o.ditheringIndex, kDitherStevensonArce);
         EXPECT_EQ(o.brightnessIndex, kBrightnessReduced);
         EXPECT_FALSE(o.brightnessForced);
     }},
    {"DitherOverridesNormal",
     {"--brightness", "normal", "--dither", "stevenson-arce", "p"},
     [](const CliOptions& o) {
         // Here the user asked for normal and gets reduced. That is the case brightnessForced
         // records, and it differs from the row above just in the explicit option.
         EXPECT_EQ(o.brightnessIndex, kBrightnessReduced);
         EXPECT_TRUE(o.brightnessForced);
     }},
    {"BrightnessReduced",
     {"--brightness", "reduced", "p"},
     [](const CliOptions& o) {
         // The link between dithering and brightness works one way: reduced brightness does not
         // switch Stevenson-Arce on.
         EXPECT_EQ(o.ditheringIndex, kDitherNone);
         EXPECT_EQ(o.brightnessIndex, kBrightnessReduced);
     }},
    {"Registers",
     {"--registers", "0,15,3", "p"},
     [](const CliOptions& o) {
         // Fatal, since the lines after it dereference the optional, which is undefined behaviour
         // when it is empty.
         ASSERT_TRUE(o.registers.has_value());
         // The codes are taken in the order background, multicolor1, multicolor2. The row uses
         // both ends of the range, 0 and 15; 16 is refused among the bad cases.
         EXPECT_EQ(o.registers->background, 0);
         EXPECT_EQ(o.registers->multicolor1, 15);
         EXPECT_EQ(o.registers->multicolor2, 3);
     }},
    {"RegistersMayRepeat",
     {"--registers", "6,6,6", "p"},
     [](const CliOptions& o) {
         // The three codes need not differ, so a check for duplicates in the parser would break
         // this row.
         ASSERT_TRUE(o.registers.has_value());
         EXPECT_EQ(o.registers->multicolor2, 6);
     }},
    {"RegistersBest",
     {"--registers", "best", "p"},
     [](const CliOptions& o) {
         // The word best leaves the optional empty. Code that reads registers has to look at
         // bestRegisters as well, or it would take this for the default.
         EXPECT_TRUE(o.bestRegisters);
         EXPECT_FALSE(o.registers.has_value());
     }},
    {"QualityBestPaletteAuto",
     {"--quality", "best", "--palette", "auto", "--max-chars", "128", "p"},
     [](const CliOptions& o) {
         // --quality best does not set bestRegisters, although it concerns the registers too:
         // fixed codes beside it are a usage error. Code that acts on the options must test both
         // flags.
         EXPECT_TRUE(o.bestQuality);
         EXPECT_FALSE(o.bestRegisters);
         EXPECT_EQ(o.palette, "auto");
         // 128 is a multiple of 8, so the snapping leaves it alone. With the three lowest bits
         // cleared, 250 would become 248 and 127 would become 120.
         EXPECT_EQ(o.maxChars, 128);
     }},
    {"QualityDefault",
     {"--quality", "default", "--registers", "best", "p"},
     [](const CliOptions& o) {
         // The word default is accepted and leaves the flag unset, so it can stand beside
         // --registers.
         EXPECT_FALSE(o.bestQuality);
         EXPECT_TRUE(o.bestRegisters);
     }},
    {"RegistersLeadingZeros",
     {"--registers", "00,015,7", "p"},
     [](const CliOptions& o) {
         // 015 is decimal 15 here; as octal it would be 13. The leading zeros must not make the
         // parser refuse the value either.
         ASSERT_TRUE(o.registers.has_value());
         EXPECT_EQ(o.registers->multicolor1, 15);
         EXPECT_FALSE(o.bestRegisters);
     }},
    {"DitherMethodsAndStrength",
     {"--dither", "bayer8", "--dither-strength", "40", "--brightness", "normal", "p"},
     [](const CliOptions& o) {
         // Bayer8 is stored in ditherMethod alone. Code that looks only at ditheringIndex would
         // see a picture without dithering.
         EXPECT_EQ(o.ditherMethod, DitherMethod::Bayer8);
         EXPECT_EQ(o.ditheringIndex, kDitherNone);
         EXPECT_EQ(o.ditherStrength, 40);
         // Only Stevenson-Arce holds the brightness at reduced.
         EXPECT_EQ(o.brightnessIndex, kBrightnessNormal);
         // The row asks for normal explicitly and keeps it, so the flag has nothing to record.
         // With stevenson-arce the same request sets it.
         EXPECT_FALSE(o.brightnessForced);
     }},
    {"FloydSteinbergPerceptual",
     {"--dither", "floyd-steinberg", "--brightness", "perceptual", "p"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.ditherMethod, DitherMethod::FloydSteinberg);
         EXPECT_EQ(o.brightnessIndex, kBrightnessPerceptual);
     }},
    {"StevensonArcePerceptual",
     {"--dither", "stevenson-arce", "--brightness", "perceptual", "p"},
     [](const CliOptions& o) {
         // Stevenson-Arce replaces normal brightness but lets perceptual stand. The request is met
         // as given, so brightnessForced is false.
         EXPECT_EQ(o.ditheringIndex, kDitherStevensonArce);
         EXPECT_EQ(o.brightnessIndex, kBrightnessPerceptual);
         EXPECT_FALSE(o.brightnessForced);
     }},
    {"MultiOnly",
     {"--resolution", "multi-only", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.resolutionIndex, kResolutionMultiOnly); }},
    // The track bar's snapping: the three lowest bits are cleared.
    {"MaxChars250",
     {"--max-chars", "250", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 248); }},
    {"MaxChars135",
     {"--max-chars", "135", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 128); }},
    {"MaxChars128",
     {"--max-chars", "128", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 128); }},
    {"MaxChars256",
     {"--max-chars", "256", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 256); }},
    {"MaxChars64",
     {"--max-chars", "64", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 64); }},
    {"MaxChars8", {"--max-chars", "8", "p"}, [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 8); }},
    {"MaxChars127",
     {"--max-chars", "127", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 120); }},
    {"MaxCharsDecimal",
     {"--max-chars", "0200", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.maxChars, 200); }},
    {"Outputs",
     {"--prg", "a.prg",          "--bmp",   "b.bmp", "--work-bmp",  "c.bmp", "--input-bmp",
      "d.bmp", "--runnable-prg", "r.prg",   "--raw", "out/logo",    "--asm", "logo.s",
      "--png", "o.png",          "--scale", "8",     "--no-reduce", "-q",    "p"},
     [](const CliOptions& o) {
         // value_or turns an output that was not stored into an empty string, so a lost option
         // shows as a failed comparison instead of a read from an empty optional. The names all
         // differ, so two swapped options would show as well.
         EXPECT_EQ(o.prgFile.value_or(""), "a.prg");
         EXPECT_EQ(o.bmpFile.value_or(""), "b.bmp");
         EXPECT_EQ(o.workBmpFile.value_or(""), "c.bmp");
         EXPECT_EQ(o.inputBmpFile.value_or(""), "d.bmp");
         EXPECT_EQ(o.runnablePrgFile.value_or(""), "r.prg");
         EXPECT_EQ(o.rawPrefix.value_or(""), "out/logo");
         EXPECT_EQ(o.asmFile.value_or(""), "logo.s");
         EXPECT_EQ(o.pngFile.value_or(""), "o.png");
         // 8 is the largest scale accepted; the bad cases refuse 9 and 0. Scale also needs --png,
         // which this row gives.
         EXPECT_EQ(o.pngScale, 8);
         EXPECT_TRUE(o.noReduce);
         EXPECT_TRUE(o.quiet);
     }},
    {"PngScaleDecimal",
     {"--png=o.png", "--scale=03", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.pngScale, 3); }},
    // An empty name is still a named output (and fails when saved).
    {"EmptyOutputName",
     {"--prg", "", "p"},
     [](const CliOptions& o) {
         // An output that was never asked for and one with an empty name are different states.
         // Testing the string for emptiness instead of the optional for a value would drop the
         // request silently.
         ASSERT_TRUE(o.prgFile.has_value());
         EXPECT_EQ(*o.prgFile, "");
     }},
    {"ReduceMethodCluster",
     {"--reduce-method", "cluster", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.reduceMethod, ReduceMethod::Cluster); }},
    {"ReduceMethodMerge",
     {"--reduce-method=merge", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.reduceMethod, ReduceMethod::Merge); }},
    {"StructureWeightDefault",
     {"--reduce-method", "cluster", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.structureWeight, kDefaultStructureWeight); }},
    {"StructureWeightGiven",
     {"--reduce-method", "cluster", "--structure-weight", "0.25", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.structureWeight, 0.25); }},
    {"StructureWeightZero",
     {"--structure-weight=0", "--reduce-method=cluster", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.structureWeight, 0.0); }},
    {"StructureWeightLargest",
     {"--reduce-method", "cluster", "--structure-weight", "100.0", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.structureWeight, 100.0); }},
    {"StructureWeightForTheSearch",
     {"--registers", "best", "--reduce-method", "merge", "--structure-weight", "0", "p"},
     [](const CliOptions& o) {
         // The weight is accepted beside merge because --registers best is given. Without that,
         // the same pair of options is a usage error, see StructureWeightWithMerge.
         EXPECT_TRUE(o.bestRegisters);
         EXPECT_EQ(o.reduceMethod, ReduceMethod::Merge);
         EXPECT_EQ(o.structureWeight, 0.0);
     }},
    {"PalettePreset",
     {"--palette", "pepto", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.palette, "pepto"); }},
    {"OffsetNegativeAndLeadingZero",
     {"--size=original", "--offset=-007,040", "p"},
     [](const CliOptions& o) {
         // The sign is kept while the zeros are dropped: -007 gives -7. 040 gives 40, not the 32
         // of an octal reading.
         EXPECT_EQ(o.offsetX, -7);
         EXPECT_EQ(o.offsetY, 40);
     }},
    {"PaletteFile",
     {"--palette", "my.bin", "p"},
     [](const CliOptions& o) { EXPECT_EQ(o.palette, "my.bin"); }},
    {"ManyPictures",
     {"-j", "3", "--prg", "out/{name}.prg", "a.png", "b.jpg", "c.gif"},
     [](const CliOptions& o) {
         // The pictures keep the order of the command line, and picture is the first of them.
         EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.png", "b.jpg", "c.gif"}));
         EXPECT_EQ(o.picture, "a.png");
         EXPECT_EQ(o.jobs, 3);
         // The parser stores the name with its {name} placeholder unexpanded. Two pictures with a
         // plain output name are refused, see TwoPicturesOneOutputFile. An optional compares equal
         // to a string only if it holds a value, so no separate check is needed.
         EXPECT_EQ(o.prgFile, "out/{name}.prg");
     }},
    {"Logo",
     {"--logo", "old.prg", "--palette", "pepto", "--max-chars", "128", "--c", "src/logo", "--ctm",
      "logo.ctm", "--d64", "logo.d64"},
     [](const CliOptions& o) {
         // The file given to --logo takes the place of the picture: it fills both picture and
         // pictures, with no positional argument in the row. Code that reads these fields must
         // check logo to know what kind of file it has.
         EXPECT_TRUE(o.logo);
         EXPECT_EQ(o.picture, "old.prg");
         EXPECT_EQ(o.pictures, std::vector<std::string>{"old.prg"});
         EXPECT_EQ(o.palette, "pepto");
         EXPECT_EQ(o.maxChars, 128);
         EXPECT_EQ(o.cPrefix, "src/logo");
         EXPECT_EQ(o.ctmFile, "logo.ctm");
         EXPECT_EQ(o.d64File, "logo.d64");
     }},
    {"PictureAfterDoubleDash",
     {"--quiet", "--", "-odd.png"},
     [](const CliOptions& o) { EXPECT_EQ(o.picture, "-odd.png"); }},
};

// Without this line the rows would never run, as TEST_P alone only defines the pattern. The last
// argument supplies the function that names the tests, in place of plain row numbers.
INSTANTIATE_TEST_SUITE_P(Cli, GoodOptions, ::testing::ValuesIn(kGoodCases),
                         testing::CaseName<GoodCase>);

// A refused command line needs no check of its own, as every row must meet the same expectations
// in the test below.
struct BadCase {
    const char* name;
    Args args;
};

// The counterpart of the overload for GoodCase, needed again because googletest picks the printer
// by the parameter's type.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// A second fixture is needed because a fixture has one parameter type.
class BadOptions : public ::testing::TestWithParam<BadCase> {};

// Tests a row twice: first the parser's result, then the whole program run in-process, which must
// report the very message the parser gave. The wording itself is left open here; CliMessages fixes
// it for some cases.
TEST_P(BadOptions, AreUsageErrors) {
    const BadCase& c = GetParam();
    const ParseOutcome parsed = ParseCommandLine(c.args);
    // Not fatal, so that the run through RunCli is still checked when the parser's verdict is
    // wrong.
    EXPECT_EQ(parsed.kind, ParseOutcome::Kind::UsageError);
    EXPECT_FALSE(parsed.message.empty());

    // RunCli parses the same arguments afresh and writes to these string streams instead of the
    // process's own, so the output can be compared exactly.
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, out, err), kExitUsage);
    // Usage errors leave standard output empty, so a caller that pipes it gets no stray text.
    EXPECT_TRUE(out.str().empty());
    // The error and one line that points to --help, not the whole help.
    EXPECT_EQ(err.str(), "mosaikon-cli: " + parsed.message +
                             "\nUsage: mosaikon-cli [OPTIONS] [PICTURE...] (mosaikon-cli --help "
                             "lists every option)\n");
}

// Rows carry the companions their option needs, so that the refusal comes from the value under
// test: --png beside a bad --scale, --size original beside a malformed --offset, cluster beside a
// bad --structure-weight. Limits are probed just outside the accepted range: 7 and 257 for
// --max-chars, 0 and 9 for --scale, 101 for --dither-strength.
const BadCase kBadCases[] = {
    {"DitherStrengthAbove", {"--dither-strength", "101", "a.png"}},
    {"DitherStrengthNegative", {"--dither-strength=-1", "a.png"}},
    {"DitherStrengthFraction", {"--dither-strength", "50.5", "a.png"}},
    {"RegistersBestUpperCase", {"--registers", "BEST", "a.png"}},
    {"QualityUnknown", {"--quality", "good", "a.png"}},
    {"QualityBestWithRegisters", {"--quality", "best", "--registers", "1,2,3", "a.png"}},
    {"QualityBestWithReduceMethod", {"--quality", "best", "--reduce-method", "merge", "a.png"}},
    {"QualityBestWithNoReduce", {"--quality", "best", "--no-reduce", "a.png"}},
    {"QualityBestWithLogo", {"--quality", "best", "--logo", "a.prg"}},
    {"RegistersBestWithCodes", {"--registers", "best,1,2", "a.png"}},
    {"RegistersEmptyCode", {"--registers", "1,,2", "a.png"}},
    {"RegistersHex", {"--registers", "0x1,2,3", "a.png"}},
    {"NoPicture", {}},
    {"OutputsButNoPicture", {"--prg", "x.prg"}},
    {"LogoAndPicture", {"--logo", "a.prg", "b.png"}},
    {"LogoWithoutFile", {"--logo"}},
    {"LogoWithDither", {"--logo", "a.prg", "--dither", "stevenson-arce"}},
    {"LogoWithDitherStrength", {"--logo", "a.prg", "--dither-strength", "50"}},
    {"LogoWithRegisters", {"--logo", "a.prg", "--registers", "0,1,2"}},
    {"LogoWithWorkBmp", {"--logo", "a.prg", "--work-bmp", "w.bmp"}},
    {"LogoWithCluster", {"--logo", "a.prg", "--reduce-method", "cluster"}},
    {"CWithoutPrefix", {"a.png", "--c"}},
    {"TwoPicturesOneOutputFile", {"--prg", "out.prg", "a.png", "b.png"}},
    {"UnknownOption", {"--bogus", "a.png"}},
    {"UnknownShortOption", {"-x", "a.png"}},
    {"MaxCharsJunk", {"--max-chars", "12x", "a.png"}},
    {"MaxCharsHex", {"--max-chars", "0x80", "a.png"}},
    {"MaxCharsBelow", {"--max-chars", "7", "a.png"}},
    {"MaxCharsZero", {"--max-chars", "0", "a.png"}},
    {"MaxCharsAbove", {"--max-chars", "257", "a.png"}},
    {"MaxCharsNegative", {"--max-chars=-128", "a.png"}},
    {"MaxCharsEmpty", {"--max-chars=", "a.png"}},
    {"MaxCharsSpace", {"--max-chars", " 128", "a.png"}},
    {"MaxCharsMissing", {"a.png", "--max-chars"}},
    {"FormatUnknown", {"--format", "png", "a.png"}},
    {"FormatUpperCase", {"--format", "JPEG", "a.png"}},
    {"SizeUnknown", {"--size", "huge", "a.png"}},
    {"DitherUnknown", {"--dither", "floyd", "a.png"}},
    {"BrightnessUnknown", {"--brightness", "dim", "a.png"}},
    {"ResolutionUnknown", {"--resolution", "hires", "a.png"}},
    {"ReduceMethodUnknown", {"--reduce-method", "kmeans", "a.png"}},
    {"ReduceMethodMissing", {"a.png", "--reduce-method"}},
    {"StructureWeightWithoutCluster", {"--structure-weight", "2", "a.png"}},
    {"StructureWeightWithMerge", {"--reduce-method", "merge", "--structure-weight", "2", "a.png"}},
    {"StructureWeightNegative", {"--reduce-method", "cluster", "--structure-weight=-1", "a.png"}},
    {"StructureWeightTooLarge",
     {"--reduce-method", "cluster", "--structure-weight", "101", "a.png"}},
    {"StructureWeightNotANumber",
     {"--reduce-method", "cluster", "--structure-weight", "much", "a.png"}},
    {"StructureWeightNan", {"--reduce-method", "cluster", "--structure-weight", "nan", "a.png"}},
    {"StructureWeightInfinite",
     {"--reduce-method", "cluster", "--structure-weight", "inf", "a.png"}},
    {"StructureWeightExponent",
     {"--reduce-method", "cluster", "--structure-weight", "1e1", "a.png"}},
    {"StructureWeightHex", {"--reduce-method", "cluster", "--structure-weight", "0x2", "a.png"}},
    {"StructureWeightTwoPoints",
     {"--reduce-method", "cluster", "--structure-weight", "1.2.3", "a.png"}},
    {"RegistersTooFew", {"--registers", "1,2", "a.png"}},
    {"RegistersTooMany", {"--registers", "1,2,3,4", "a.png"}},
    {"RegistersOutOfRange", {"--registers", "1,2,16", "a.png"}},
    {"RegistersNegative", {"--registers=-1,2,3", "a.png"}},
    {"RegistersNotNumbers", {"--registers", "a,b,c", "a.png"}},
    {"OffsetOneValue", {"--size", "original", "--offset", "3", "a.png"}},
    {"OffsetFraction", {"--size", "original", "--offset", "1.5,2", "a.png"}},
    {"OffsetWithFit", {"--offset", "1,2", "a.png"}},
    {"OffsetThreeValues", {"--size", "original", "--offset", "1,2,3", "a.png"}},
    {"OffsetTooLarge", {"--size", "original", "--offset", "1,99999999999", "a.png"}},
    {"OffsetEmptyPart", {"--size", "original", "--offset", ",2", "a.png"}},
    {"KeepAspectWithOriginal", {"--size", "original", "--keep-aspect", "a.png"}},
    {"RepeatedOption", {"--size", "fit", "--size", "original", "a.png"}},
    {"ScaleZero", {"--png", "o.png", "--scale", "0", "a.png"}},
    {"ScaleNine", {"--png", "o.png", "--scale", "9", "a.png"}},
    {"ScaleHex", {"--png", "o.png", "--scale", "0x2", "a.png"}},
    {"ScaleFraction", {"--png", "o.png", "--scale", "1.5", "a.png"}},
    {"ScaleWithoutPng", {"--scale", "2", "a.png"}},
    {"RawWithoutPrefix", {"a.png", "--raw"}},
};

// The prefix Cli may be used twice because the suite names differ: the tests are listed under
// Cli/GoodOptions and Cli/BadOptions.
INSTANTIATE_TEST_SUITE_P(Cli, BadOptions, ::testing::ValuesIn(kBadCases),
                         testing::CaseName<BadCase>);

// A value the option cannot take is told with the option and the form it needs, also when
// the picture was taken for the value.
TEST(CliMessages, NameTheOptionAndTheFormItNeeds) {
    // The second row lacks --size original as well, yet the message must speak of the malformed
    // value. In the row with --max-chars pic.png the option swallows the picture's name, so a bare
    // complaint about a missing picture would mislead the user.
    const std::pair<Args, const char*> cases[] = {
        {{"--size", "original", "--offset", "10", "pic.png"},
         "--offset: '10' is not of the form --offset X,Y"},
        {{"--offset", "10", "pic.png"}, "--offset: '10' is not of the form --offset X,Y"},
        {{"--size", "original", "--offset", "a,b", "pic.png"},
         "--offset: 'a,b' is not of the form --offset X,Y"},
        {{"--registers", "1,2", "pic.png"},
         "--registers: '1,2' is not of the form --registers A,B,C"},
        {{"--registers", "1,2,16", "pic.png"}, "--registers: colour code 16 not in 0-15"},
        {{"--max-chars", "pic.png"}, "--max-chars: 'pic.png' is not a whole decimal number"},
        {{"--max-chars", "4", "pic.png"}, "--max-chars: Value 4 not in range 8 to 256"},
    };
    for (const auto& [args, message] : cases) {
        const ParseOutcome parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.kind, ParseOutcome::Kind::UsageError) << message;
        // The expected text is searched for within the message, so the parser may add words around
        // it without breaking the test.
        EXPECT_NE(parsed.message.find(message), std::string::npos) << parsed.message;
    }
}

// The presets in any case; anything else is a palette file's name.
TEST(CliPalette, PresetsByNameInAnyCase) {
    // A preset must match as a whole name: pept is no abbreviation of pepto, and pepto.bin is a
    // file. Writing ./pepto is the way to reach a file that has the name of a preset.
    const std::pair<const char*, std::optional<Palette>> cases[] = {
        {"vice", VicePreset()},      {"VICE", VicePreset()},   {"Ccs", CcsPreset()},
        {"pepto", PeptoPreset()},    {"PePtO", PeptoPreset()}, {"./pepto", std::nullopt},
        {"pepto.bin", std::nullopt}, {"pept", std::nullopt},   {"", std::nullopt},
    };
    // Both sides are optionals, so a name that is no preset is compared with nullopt, and two
    // empty optionals count as equal.
    for (const auto& [name, palette] : cases)
        EXPECT_EQ(PresetByName(name), palette) << name;
    // auto, too, is a name in any case; ./auto is a file.
    for (const auto& [given, taken] :
         {std::pair{"Auto", kAutoPalette}, {"AUTO", kAutoPalette}, {"./auto", "./auto"}}) {
        // Auto and AUTO must both come out as kAutoPalette, so later code can compare with that
        // one spelling. A file name such as ./auto is kept as typed.
        const ParseOutcome parsed = ParseCommandLine({"--palette", given, "pic.png"});
        ASSERT_EQ(parsed.kind, ParseOutcome::Kind::Run) << given << ": " << parsed.message;
        EXPECT_EQ(parsed.options.palette, std::string(taken)) << given;
    }
}

// Help is a success although no picture is given, which is otherwise a usage error. The text
// therefore goes to standard output, and the error stream stays empty.
TEST(CliInfo, HelpListsEveryOptionAndExitsZero) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--help"}, out, err), kExitOk);
    EXPECT_TRUE(err.str().empty());
    // The list is kept by hand, so a new option is covered only once it is added here. Besides
    // option names it holds other text the help must mention: the {name} placeholder, the PICTURE
    // argument and the 32767 pixels limit.
    for (const char* option : {"--format",
                               "--size",
                               "--keep-aspect",
                               "--offset",
                               "--palette",
                               "--dither",
                               "--brightness",
                               "--registers",
                               "--resolution",
                               "--max-chars",
                               "--no-reduce",
                               "--reduce-method",
                               "--structure-weight",
                               "--prg",
                               "--bmp",
                               "--work-bmp",
                               "--input-bmp",
                               "--runnable-prg",
                               "--raw",
                               "--asm",
                               "--png",
                               "--scale",
                               "--quiet",
                               "--jobs",
                               "{name}",
                               "--version",
                               "PICTURE",
                               "--logo",
                               "--c",
                               "--ctm",
                               "--d64",
                               "32767 pixels"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    // The help is exactly UsageText, with nothing printed before or after it.
    EXPECT_EQ(out.str(), UsageText());
}

// The version line is compared in full, including its newline. BinaryTest.cpp expects the same
// text from the real process, so a new version number has to be changed in both places.
TEST(CliInfo, VersionIsOnePointZero) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--version"}, out, err), kExitOk);
    EXPECT_EQ(out.str(), "mosaikon-cli 1.0\n");
    EXPECT_TRUE(err.str().empty());
}

} // namespace
} // namespace mosaikon::cli
