/*
 * Turns one picture or saved logo into a C64 character image and writes the output files that were
 * named. RunCli parses the arguments and hands a run to RunPictures; RunConverter handles one
 * picture and picks a road: project, saved logo, area of the screen, best quality or the plain
 * one. A converting road loads the picture into a pane, reduces it to the palette, settles the
 * three shared colours, converts, and merges characters if there are too many. The logo, area,
 * best and plain roads all end in SaveOutputs. Reports go to out and failures to err, and the
 * result is an exit code.
 */
#include "cli/Converter.h"

#include "charimage/BestLogo.h"
#include "charimage/LogoArea.h"
#include "charimage/RegisterSearch.h"
#include "charimage/ScreenLayout.h"
#include "cli/Batch.h"
#include "cli/ProjectRun.h"
#include "files/FileFailure.h"
#include "formats/AreaExports.h"
#include "formats/BmpFile.h"
#include "formats/Exports.h"
#include "formats/LogoFile.h"
#include "formats/ToolchainExports.h"
#include "load/PngFile.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <iomanip>
#include <memory>
#include <new>
#include <ostream>

namespace mosaikon::cli {

namespace {

// For example name "$D021" and meaning "Background color" give "$D021 Background color: " followed
// by the label of the colour code.
std::string RegisterLine(const char* name, const char* meaning, int code) {
    return std::string(name) + " " + meaning + ": " + ColorLabel(code);
}

// Sixteen rows, one per colour code, zero counts included. The name is padded to 12 columns and
// the count right-aligned in 6, enough for the 64000 pixels of a 320 x 200 picture. setw holds for
// one item only, so it is repeated, while left and right stay set on the stream.
void PrintCounts(std::ostream& out, const PixelCounts& counts) {
    out << "Pixels per colour:\n";
    for (int code = 0; code < 16; ++code)
        out << "  " << std::left << std::setw(12) << ColorLabel(code) << std::right << std::setw(6)
            << counts[static_cast<std::size_t>(code)] << '\n';
}

std::optional<Palette> ChoosePalette(const std::string& nameOrFile) {
    // The order decides what a name means: "auto" first, then a preset in any case, and only then
    // a file. A file whose given name equals a preset's name is therefore not reached.
    if (nameOrFile == kAutoPalette)
        return VicePreset(); // until the picture is known
    if (auto preset = PresetByName(nameOrFile))
        return preset;
    // Only a regular file is read (a pipe is refused, not waited for).
    return LoadPaletteFile(nameOrFile);
}

} // namespace

// Prints "path: message", then the system's reason if there is one, on a single line. The reason
// belongs to the file operation that has just failed, so call this before doing other file work.
void ReportFailure(std::ostream& err, const std::string& path, const char* message) {
    err << path << ": " << message;
    const std::string reason = FailureText(TakeFileFailure());
    if (!reason.empty())
        err << ' ' << reason;
    err << '\n';
}

namespace {

// Hands ok back unchanged, so a caller can report a failure and fold the result into its own flag
// in one expression.
bool Report(bool ok, const std::string& path, std::ostream& err) {
    if (!ok)
        ReportFailure(err, path, kCantSavePicture);
    return ok;
}

} // namespace

// Writes each output that was named and goes on after a failure, so one bad path does not cost the
// other files. A null area means a plain logo over the whole screen; work and input may be null
// when there is no such picture.
int SaveOutputs(const CliOptions& o, C64CharImage& image, const Picture& output,
                const Picture* work, const Picture* input, std::ostream& err,
                const AreaConversion* area) {
    bool ok = true;
    // The gate in front of every character export: no name means nothing to do, and a set over the
    // limit is refused with a message before save is called. With an area the verdict is
    // area->fits, which counts the logo's own characters; without one it is the whole charset of
    // the image.
    const auto saveCharImage = [&](const std::optional<std::string>& name, const auto& save) {
        if (!name)
            return;
        if (area && !area->fits) {
            err << *name << ": " << kCantSavePicture << " The logo has " << area->ownChars
                << " characters of its own, more than the maximum of " << o.maxChars
                << "; run without --no-reduce to merge similar characters.\n";
            ok = false;
        } else if (!area && !image.Fits()) {
            err << *name << ": " << kCantSavePicture << " The charset holds "
                << image.GetCharCount() << " characters, more than the maximum of " << o.maxChars
                << "; run without --no-reduce to merge similar characters.\n";
            ok = false;
        } else {
            // Report stands left of && so that the save runs even when ok is already false. Turned
            // round, the first failure would silently skip the files that follow.
            ok = Report(save(*name), *name, err) && ok;
        }
    };
    saveCharImage(o.prgFile, [&](const std::string& name) { return image.SaveToFile(name); });
    saveCharImage(o.runnablePrgFile,
                  [&](const std::string& name) { return SaveRunnableProgram(image, name); });
    // The area exports hold the area alone; the plain logo's are today's unless the
    // assembler's syntax or names were asked for.
    const auto parts = [&] {
        // Built on demand, since parts() is called only inside a save that passed the gate.
        // Without an area the code range is the whole charset, last code included: 40 characters
        // give codes 0 to 39.
        return area ? PartsOf(image, area->cells, area->lowCode, area->highCode)
                    : PartsOf(image, CellArea{}, 0, image.GetCharCount() - 1);
    };
    saveCharImage(o.rawPrefix, [&](const std::string& name) {
        return area ? SaveAreaRaw(parts(), name) : SaveRawExports(image, name);
    });
    // The plain writer serves only when there is no area and neither syntax nor label was given.
    // Giving one of the two is enough to switch, and the other then falls back: 64tass syntax, or
    // a label made from the file name.
    saveCharImage(o.asmFile, [&](const std::string& name) {
        if (!area && !o.asmSyntax && !o.asmLabel)
            return SaveAssemblerSource(image, name);
        return SaveAreaAssembler(parts(), o.asmSyntax.value_or(AsmSyntax::Tass64),
                                 o.asmLabel.value_or(LabelFromFileName(name)), name);
    });
    saveCharImage(o.cPrefix, [&](const std::string& name) {
        return area ? SaveAreaCSource(parts(), name) : SaveCSource(image, name);
    });
    saveCharImage(o.ctmFile, [&](const std::string& name) {
        return area ? SaveAreaCharPad(parts(), name) : SaveCharPadProject(image, name);
    });
    // Takes the parts with or without an area, because this export has no separate writer for the
    // plain logo.
    saveCharImage(o.splitPrefix, [&](const std::string& name) {
        return SaveSplitPrograms(image, parts(), o.splitAddresses, name);
    });
    saveCharImage(o.d64File, [&](const std::string& name) {
        return SaveDiskImage(image, PictureName(o.picture), name);
    });
    // The pictures do not pass through saveCharImage: a bitmap has no character limit, so they are
    // written even when the charset was refused above.
    if (o.bmpFile)
        ok = Report(SaveBmpFile(*o.bmpFile, output), *o.bmpFile, err) && ok;
    // The pointer is tested as well as the name, since RunLogo has neither a work nor an input
    // picture and passes null for both.
    if (o.workBmpFile && work)
        ok = Report(SaveBmpFile(*o.workBmpFile, *work), *o.workBmpFile, err) && ok;
    if (o.inputBmpFile && input)
        ok = Report(SaveBmpFile(*o.inputBmpFile, *input), *o.inputBmpFile, err) && ok;
    if (o.pngFile)
        ok = Report(SavePng(output, o.pngScale, *o.pngFile), *o.pngFile, err) && ok;
    return ok ? kExitOk : kExitFileError;
}

namespace {

// A logo saved before, read back: reduced when it does not fit the maximum, drawn with the
// palette, and saved as asked. A CharPad map smaller than the screen is an area, which the
// exports of an area hold alone.
int RunLogo(const CliOptions& o, const Palette& palette, std::ostream& out, std::ostream& err) {
    // The reader brings its own error text, so the failure is printed from read.error and not
    // through ReportFailure.
    LogoReadResult read = LoadLogoFile(o.picture);
    if (!read.image) {
        err << o.picture << ": " << kCantLoadLogo << " " << read.error << '\n';
        return kExitFileError;
    }
    C64CharImage& image = *read.image;
    // The limit has to be set before Fits is asked, because Fits takes no argument and judges by
    // what the image holds.
    image.SetMaxChars(o.maxChars);
    const bool verbose = !o.quiet;
    const CellArea& cells = read.area;
    if (verbose && !cells.Whole())
        out << "Area: " << cells.x << ", " << cells.y << ", " << cells.w << " x " << cells.h
            << " cells\n";
    if (verbose)
        out << RegisterLine("$D021", "Background color", image.BackgroundColor) << '\n'
            << RegisterLine("$D022", "Multicolor1", image.Multicolor1) << '\n'
            << RegisterLine("$D023", "Multicolor2", image.Multicolor2) << '\n'
            << "Maximal charset size: " << o.maxChars << '\n'
            << ProcessedCharsText(image) << '\n'
            << CharsetSizeText(image) << '\n';
    if (!image.Fits()) {
        if (o.noReduce) {
            if (verbose)
                out << "Not reduced (--no-reduce): the charset does not fit into " << o.maxChars
                    << " characters.\n";
        } else {
            // There is no source picture to compare with here, so the reduction works from the
            // image alone and o.reduceMethod is not consulted.
            ReduceToFit(image, o.maxChars);
            if (verbose)
                out << "After Reduce: " << CharsetSizeText(image) << '\n';
        }
    }
    // Drawn after the reduction, so that the saved picture shows the merged characters and matches
    // the exported data.
    Picture output;
    DrawCharImage(image, output, palette);
    if (cells.Whole())
        return SaveOutputs(o, image, output, nullptr, nullptr, err);
    // Also taken after the reduction: the character count and the verdict in it must describe the
    // image that is about to be saved.
    const AreaConversion area = AreaOfLogo(image, cells, o.maxChars);
    return SaveOutputs(o, image, output, nullptr, nullptr, err, &area);
}

// Load: the decoded picture drawn into the pane, as the load dialog does; the picture's size
// (and the offsets used) told unless quiet. False, with the failure told, when it cannot be
// loaded.
bool LoadPane(const CliOptions& o, Picture& pane, std::optional<TColor> pad, std::ostream& out,
              std::ostream& err) {
    LoadedPicture source;
    bool loaded = false;
    // An exception from a decoder ends as the same message and exit code as a plain refusal.
    // Without this catch it would travel up past the caller and lose the picture's path in the
    // message.
    try {
        loaded = LoadInputPicture(o.picture, o.formatHint, pane, o.sizeIndex, o.keepAspect,
                                  o.offsetX, o.offsetY, source, pad);
    } catch (const std::exception&) {
        loaded = false; // a decoder that throws counts as a failed load
    }
    if (!loaded) {
        ReportFailure(err, o.picture, kCantLoadPicture);
        return false;
    }
    // A picture the decoder had to fill in goes on, but not without a word, quiet or not.
    if (source.cutOff)
        err << o.picture << ": Warning: " << kCutOffText << '\n';
    // The size is that of the source picture, not of the pane. The offsets come from source too
    // and not from o, whose values are still as typed; the ones used may have been clamped.
    if (!o.quiet) {
        out << "Width: " << source.width << "\nHeight: " << source.height << '\n';
        if (o.sizeIndex == kSizeOriginal)
            out << "Offset: " << source.offsetX << ", " << source.offsetY << '\n';
    }
    return true;
}

// The search for the shared colours judges the logo the options make.
RegisterSearchSettings SearchSettings(const CliOptions& o) {
    RegisterSearchSettings settings;
    settings.resolutionIndex = o.resolutionIndex;
    settings.maxChars = o.maxChars;
    // An empty reduceMethod tells the search that no characters will be merged, so it judges
    // candidates under the same condition as the final conversion.
    if (o.noReduce)
        settings.reduceMethod.reset();
    else
        settings.reduceMethod = o.reduceMethod;
    settings.structureWeight = o.structureWeight;
    return settings;
}

// The closeness figures of the output and the work picture, as the converter prints them.
void PrintFigures(std::ostream& out, const Picture& input, const Picture& output,
                  const Picture& work) {
    // The input side is prepared once and compared twice, with the output and with the work
    // picture; the structure figures below do the same. A comparison that yields no value simply
    // leaves its line out.
    const std::vector<Lab> inputLab = BlurredLab(input);
    if (const auto d = PictureDifference(inputLab, output))
        out << "Difference: " << DifferenceText(*d) << '\n';
    if (const auto d = PictureDifference(inputLab, work))
        out << "Difference of the work picture: " << DifferenceText(*d) << '\n';
    const StructureSide inputSide = PrepareStructure(input);
    if (const auto s = PictureStructure(inputSide, output))
        out << "Structure: " << StructureText(*s) << '\n';
    if (const auto s = PictureStructure(inputSide, work))
        out << "Structure of the work picture: " << StructureText(*s) << '\n';
}

// --quality best: the engine's best logo for the limit, from the input picture itself.
int RunBest(const CliOptions& o, const Picture& input, const Picture& work,
            const PixelCounts& counts, const Palette& palette, std::ostream& out,
            std::ostream& err) {
    // Starts from the input and not from the work picture, which serves here only for the figures
    // and the work BMP. The registers and reduction options are not passed on.
    auto best = MakeBestLogo(input, palette, {o.resolutionIndex, o.maxChars});
    if (!best) {
        err << kProgramName << ": the picture could not be converted\n";
        return kExitFileError;
    }
    // A reference into best, so best has to live until SaveOutputs has returned.
    C64CharImage& image = best->image;
    if (!o.quiet) {
        PrintCounts(out, counts);
        out << "Quality best: " << BestWayName(best->way)
            << (best->way == BestWay::Exact ? " (every pixel as in the picture)" : "") << '\n'
            << RegisterLine("$D021", "Background color", best->registers.background) << '\n'
            << RegisterLine("$D022", "Multicolor1", best->registers.multicolor1) << '\n'
            << RegisterLine("$D023", "Multicolor2", best->registers.multicolor2) << '\n'
            << "Maximal charset size: " << o.maxChars << '\n'
            << ProcessedCharsText(image) << '\n'
            << "Charset size: " << best->charsBefore << '\n';
        // The second size line appears only if characters were really merged. With 300 before and
        // 256 after both are shown; with 90 and 90 only the first.
        if (best->charsBefore != image.GetCharCount())
            out << "After Reduce: " << CharsetSizeText(image) << '\n';
        PrintFigures(out, input, best->output, work);
    }
    return SaveOutputs(o, image, best->output, &work, &input, err);
}

void PrintRegisters(std::ostream& out, const RegisterChoice& registers) {
    out << RegisterLine("$D021", "Background color", registers.background) << '\n'
        << RegisterLine("$D022", "Multicolor1", registers.multicolor1) << '\n'
        << RegisterLine("$D023", "Multicolor2", registers.multicolor2) << '\n';
}

// The road for a logo that takes part of the screen or chosen codes: the picture is placed
// into the area, Process, the shared colours, Convert and Reduce work on the area alone and
// the figures are taken over it; the screen around it shows the fill.
int RunArea(const CliOptions& o, const Palette& palette, std::ostream& out, std::ostream& err) {
    const ScreenLayout& layout = o.layout;
    const CellArea& area = layout.area;
    // A cell is 8 x 8 pixels, so an area of 20 x 10 cells gets a pane of 160 x 80. Everything
    // measured against input later must have this size, not the screen's.
    Picture input(area.w * 8, area.h * 8);
    std::optional<TColor> pad;
    // The option holds a colour code, while the pane is drawn in real colours, so the code is
    // looked up in the palette. Without the option pad stays empty.
    if (layout.pad)
        pad = palette[static_cast<std::size_t>(*layout.pad)];
    if (!LoadPane(o, input, pad, out, err))
        return kExitFileError;
    const bool verbose = !o.quiet;
    if (verbose) {
        out << "Area: " << area.x << ", " << area.y << ", " << area.w << " x " << area.h
            << " cells\n";
    }
    if (o.brightnessForced && verbose)
        err << "Note: Stevenson-Arce dithering runs with reduced brightness.\n";

    // Process: the area at its place on the screen, the rest an exact palette colour that
    // spreads no error into it.
    Picture screenWork;
    // The counts returned here are dropped on purpose, as they cover the whole screen with its
    // filling.
    ReduceColorsWith(EmbedArea(area, input, palette[0]), screenWork, palette,
                     ProcessSettings{o.ditherMethod, o.ditherStrength, o.brightnessIndex});
    const Picture work = CropArea(area, screenWork);
    // Counted again on the cropped picture. With 20 x 10 cells the surroundings are 51200 of the
    // 64000 pixels, all in colour 0, and would otherwise dominate the proposal for the shared
    // colours.
    const PixelCounts counts = CountAreaColors(work, palette);
    // Colours given by the user win over the proposal. A search, if asked for, starts from this
    // choice.
    RegisterChoice registers = o.registers ? *o.registers : ChooseRegisterColors(counts);
    std::optional<RegisterSearchResult> search;
    if (o.bestRegisters) {
        const RegisterSearchSettings settings = SearchSettings(o);
        // Around the area both pictures show the proposed background, which costs nothing.
        const TColor around = palette[static_cast<std::size_t>(registers.background)];
        const Picture screenInput = EmbedArea(area, input, around);
        search = SearchRegisters(screenInput, EmbedArea(area, work, around), palette, registers,
                                 settings, LogoObjective(screenInput, o.structureWeight));
        // A search without a result keeps the starting choice, so registers is valid either way.
        if (search)
            registers = search->registers;
    }
    if (verbose) {
        PrintCounts(out, counts);
        if (search)
            out << "Best colours: " << DifferenceText(search->judged.difference) << ", "
                << search->checked << " candidates judged\n";
        PrintRegisters(out, registers);
    }

    AreaConversion conversion;
    const AreaReduce reduce{!o.noReduce, o.reduceMethod, o.structureWeight, {}};
    // Converts and reduces in one call, unlike the plain road, which is why the sizes before and
    // after both come out of conversion. The first field of reduce is false under --no-reduce, and
    // fits may then be false.
    if (!ConvertArea(work, input, palette, registers, o.resolutionIndex, layout, o.maxChars, reduce,
                     conversion)) {
        err << kProgramName << ": the work picture could not be converted\n";
        return kExitFileError;
    }
    if (verbose) {
        out << "Maximal charset size: " << o.maxChars << '\n'
            << AreaCellsText(conversion) << '\n'
            << "Charset size: " << conversion.charsBefore << '\n'
            << OwnCharsText(conversion) << '\n';
        if (!conversion.fits && o.noReduce)
            out << "Not reduced (--no-reduce): the charset does not fit into " << o.maxChars
                << " characters.\n";
        // The output covers the whole screen while input and work hold only the area, so it is
        // cropped to the same size before the comparison.
        PrintFigures(out, input, CropArea(area, conversion.output), work);
    }
    // Passing &conversion makes the exports hold the area alone and the gate count its own
    // characters. The output picture saved is the whole screen, but the work and input pictures
    // are area-sized.
    return SaveOutputs(o, conversion.screen, conversion.output, &work, &input, err, &conversion);
}

} // namespace

// Chooses the road, and the order of the tests matters. A project comes first because its choices
// replace those on the command line, palette included; the saved logo and the area then need a
// palette that loaded.
int RunConverter(const CliOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.project.empty())
        return RunProject(o, out, err);
    auto palette = ChoosePalette(o.palette);
    if (!palette) {
        ReportFailure(err, o.palette, kCantLoadPalette);
        return kExitFileError;
    }
    if (o.logo)
        return RunLogo(o, *palette, out, err);
    if (!o.layout.IsDefault())
        return RunArea(o, *palette, out, err);

    // Load: the decoded picture drawn into the 320 x 200 pane, as the load dialog does. A
    // JPEG picture is drawn while it is decoded, without holding all its pixels.
    Picture input;
    if (!LoadPane(o, input, std::nullopt, out, err))
        return kExitFileError;
    const bool verbose = !o.quiet;
    if (o.brightnessForced && verbose)
        err << "Note: Stevenson-Arce dithering runs with reduced brightness.\n";
    // Has to come after loading, since the preset is found from the pixels, and before the
    // reduction, which is the first step to use the palette.
    if (o.palette == kAutoPalette) {
        const PresetChoice preset = PresetOfPicture(input);
        palette = preset.palette;
        if (verbose)
            out << "Palette: " << preset.name
                << (preset.exact ? " (the picture is made of its colours)\n"
                                 : " (the picture is not made of one preset's colours)\n");
    }

    // Process. The work picture takes the input picture's memory when that is needed no
    // more (not saved, not measured against, not the target of Reduce): ReduceColors reads
    // every row before it writes over it, and fresh memory costs a page fault per 4 KiB.
    const bool keepInput = o.inputBmpFile || verbose || o.bestRegisters || o.bestQuality ||
                           (!o.noReduce && o.reduceMethod == ReduceMethod::Cluster);
    // With --quiet, the merge method, and neither an input BMP, a search nor best quality,
    // keepInput is false: the pixels move into work and are reduced in place. Otherwise work
    // starts empty and input stays intact.
    Picture work = keepInput ? Picture() : std::move(input);
    // Refers to whichever picture holds the pixels now. After a move input must not be read, so a
    // new use of it further down needs its condition added to keepInput.
    const Picture& reduced = keepInput ? input : work;
    const PixelCounts counts =
        ReduceColorsWith(reduced, work, *palette,
                         ProcessSettings{o.ditherMethod, o.ditherStrength, o.brightnessIndex});
    RegisterChoice registers = o.registers ? *o.registers : ChooseRegisterColors(counts);
    // Leaves only after the reduction because RunBest still prints the counts and reports on the
    // work picture. The registers chosen above play no part in it.
    if (o.bestQuality)
        return RunBest(o, input, work, counts, *palette, out, err);
    std::optional<RegisterSearchResult> search;
    if (o.bestRegisters) {
        const RegisterSearchSettings settings = SearchSettings(o);
        // Judges candidates against the input, with the work picture as the material to convert;
        // bestRegisters is part of keepInput for this reason.
        search = SearchRegisters(input, work, *palette, registers, settings,
                                 LogoObjective(input, o.structureWeight));
        if (search)
            registers = search->registers;
    }
    if (verbose) {
        PrintCounts(out, counts);
        if (search)
            out << "Best colours: " << DifferenceText(search->judged.difference)
                << " against the proposal's " << DifferenceText(search->proposalJudged.difference)
                << " (" << ColorLabel(search->proposal.background) << ", "
                << ColorLabel(search->proposal.multicolor1) << ", "
                << ColorLabel(search->proposal.multicolor2) << "), " << search->checked
                << " candidates judged\n";
        PrintRegisters(out, registers);
    }

    // Convert, then Reduce while the set exceeds the chosen maximum.
    auto image = std::make_unique<C64CharImage>();
    // Set before converting, so that the size texts and Fits below already go by the chosen limit.
    image->SetMaxChars(o.maxChars);
    Picture output;
    if (!Convert(work, *palette, registers, o.resolutionIndex, *image, output)) {
        err << kProgramName << ": the work picture could not be converted\n";
        return kExitFileError;
    }
    if (verbose)
        out << "Maximal charset size: " << o.maxChars << '\n'
            << ProcessedCharsText(*image) << '\n'
            << CharsetSizeText(*image) << '\n';
    if (!image->Fits()) {
        if (o.noReduce) {
            if (verbose)
                out << "Not reduced (--no-reduce): the charset does not fit into " << o.maxChars
                    << " characters.\n";
        } else {
            // Input is intact here for the cluster method, which keepInput provides for. With
            // merge in a quiet run it may have been moved from.
            ReduceWithMethod(o.reduceMethod, *image, o.maxChars, input, *palette,
                             o.structureWeight);
            // Convert drew the output before characters were merged, so it is drawn again;
            // otherwise the saved pictures and the figures would show characters that are gone.
            DrawCharImage(*image, output, *palette);
            if (verbose)
                out << "After Reduce: " << CharsetSizeText(*image) << '\n';
        }
    }

    // Measured last, on the final output, so the figures include what the merging cost.
    if (verbose)
        PrintFigures(out, input, output, work);

    // The input may have been moved from, but SaveOutputs reads it only when inputBmpFile is set,
    // and that option also sets keepInput.
    return SaveOutputs(o, *image, output, &work, &input, err);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    try {
        const ParseOutcome parsed = ParseCommandLine(args);
        // Help and version are wanted output and go to out with success. A usage error goes to err
        // with its own exit code, so a script can tell a wrong call from a failed file.
        switch (parsed.kind) {
        case ParseOutcome::Kind::Help:
            out << parsed.message;
            return kExitOk;
        case ParseOutcome::Kind::Version:
            out << parsed.message << '\n';
            return kExitOk;
        case ParseOutcome::Kind::UsageError:
            err << kProgramName << ": " << parsed.message << '\n' << UsageLine() << '\n';
            return kExitUsage;
        case ParseOutcome::Kind::Run:
            break;
        }
        const CliOptions& options = parsed.options;
        return RunPictures(options, out, err, errIsTerminal && !options.quiet);
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise catch it first and print only the library's text.
        err << kProgramName << ": out of memory\n";
    } catch (const std::exception& e) {
        err << kProgramName << ": " << e.what() << '\n';
    }
    // Reached only from the two handlers: an exception that got this far counts as a file error
    // for the caller of the program.
    return kExitFileError;
}

} // namespace mosaikon::cli
