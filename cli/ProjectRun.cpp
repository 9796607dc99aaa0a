#include "cli/ProjectRun.h"

#include "cli/Batch.h"
#include "cli/Converter.h"
#include "palette/PaletteModel.h"
#include "project/Project.h"
#include "road/Road.h"

#include <memory>
#include <ostream>

namespace mosaikon::cli {

int RunProject(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const ProjectReadResult read = ReadProjectFile(options.project);
    if (!read.project) {
        err << options.project << ": " << kCantLoadProject << ' ' << read.error << '\n';
        return kExitFileError;
    }
    const Project& project = *read.project;
    const RoadChoices& choices = project.choices;
    CliOptions one = options;
    one.picture = ResolvePicture(project.picture, options.project);
    one.pictures = {one.picture};
    one.maxChars = choices.maxChars;
    one.noReduce = !choices.reduce;
    one.layout = choices.layout; // the area exports hold the area alone
    if (const std::string refusal = CheckOutputNames(one); !refusal.empty()) {
        err << kProgramName << ": " << refusal << '\n';
        return kExitUsage;
    }

    auto picture = std::make_shared<KitImage>();
    bool loaded = false;
    try {
        loaded = picture->Load(one.picture, kFormatNone) && picture->IsValid();
    } catch (const std::exception&) {
        loaded = false; // a decoder that throws counts as a failed load
    }
    if (!loaded) {
        ReportFailure(err, one.picture, kCantLoadPicture);
        return kExitFileError;
    }
    Road road;
    RoadSource source;
    source.picture = std::move(picture);
    if (!road.Run(source, choices)) {
        err << kProgramName << ": the work picture could not be converted\n";
        return kExitFileError;
    }
    const RoadResult& result = road.Result();
    if (!options.quiet) {
        out << "Project: " << options.project << "\nPicture: " << one.picture << '\n'
            << "$D021 Background color: " << ColorLabel(result.registers.background) << '\n'
            << "$D022 Multicolor1: " << ColorLabel(result.registers.multicolor1) << '\n'
            << "$D023 Multicolor2: " << ColorLabel(result.registers.multicolor2) << '\n'
            << "Charset: " << result.image.GetCharCount() << " / " << choices.maxChars << " ("
            << result.charsBefore << " before Reduce)\n";
    }
    C64CharImage image = result.image;
    if (result.area)
        return SaveOutputs(one, image, result.output, &result.areaWork, &result.areaInput, err,
                           &*result.area);
    return SaveOutputs(one, image, result.output, &result.work, &result.input, err);
}

} // namespace mosaikon::cli
