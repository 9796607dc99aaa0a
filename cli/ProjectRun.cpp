/*
 * Converts a studio project without windows. The command line's options are copied and overlaid
 * with the project's picture and choices, the decoded picture goes through one Road, and the
 * resulting logo, or the hand-edited one in its place, is handed to SaveOutputs. Each step that
 * fails ends the run with its own exit code, and output names are checked before the picture is
 * decoded, so a refused name costs no conversion.
 */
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
    // A copy, because the project's values replace the command line's picture, character limit,
    // reduction and layout, while the rest, such as the output names, stays as given.
    CliOptions one = options;
    one.picture = ResolvePicture(project.picture, options.project);
    one.pictures = {one.picture};
    one.maxChars = choices.maxChars;
    one.noReduce = !choices.reduce;
    one.layout = choices.layout; // the area exports hold the area alone
    // Must follow the assignment of one.picture: an output that would land on the project's own
    // picture is refused here.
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
    // SaveOutputs gets pointers into this result, so it has to stay alive until that call returns.
    const RoadResult& result = road.Result();
    C64CharImage image = result.image;
    Picture output = result.output;
    // A logo edited by hand is the project's logo, over the road's of its choices.
    if (project.edited) {
        image = project.edited->image;
        image.SetMaxChars(result.image.GetMaxChars());
        image.Fits();
        // Until here output shows the road's logo, so it is drawn again from the edited one.
        DrawCharImage(image, output, choices.palette);
    }
    if (!options.quiet) {
        out << "Project: " << options.project << "\nPicture: " << one.picture << '\n'
            << "$D021 Background color: " << ColorLabel(image.BackgroundColor) << '\n'
            << "$D022 Multicolor1: " << ColorLabel(image.Multicolor1) << '\n'
            << "$D023 Multicolor2: " << ColorLabel(image.Multicolor2) << '\n'
            << "Charset: " << image.GetCharCount() << " / " << choices.maxChars << " ("
            << result.charsBefore << " before Reduce)\n";
    }
    if (result.area)
        return SaveOutputs(one, image, output, &result.areaWork, &result.areaInput, err,
                           &*result.area);
    return SaveOutputs(one, image, output, &result.work, &result.input, err);
}

} // namespace mosaikon::cli
