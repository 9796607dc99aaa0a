// The project reader: any bytes are refused with a reason or read as a project whose every
// value lies in its range, and a project read is written back as text that reads as the same
// project and is written again unchanged.
#include "fuzz/FuzzCheck.h"
#include "project/Project.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProjectReadResult read = ParseProject(text);
    FUZZ_CHECK(read.project.has_value() == read.error.empty());
    if (!read.project)
        return 0;
    const Project& project = *read.project;
    const RoadChoices& c = project.choices;
    FUZZ_CHECK(!project.picture.empty() && project.picture.size() <= kMaxPicturePathBytes);
    // A multiple of 8, or every code the layout leaves free; never more than those.
    const auto free = static_cast<int>(FreeCodes(c.layout).size());
    FUZZ_CHECK(c.maxChars >= 1 && c.maxChars <= free);
    FUZZ_CHECK(c.maxChars % 8 == 0 || c.maxChars == free);
    FUZZ_CHECK(CheckLayout(c.layout, c.maxChars).empty());
    FUZZ_CHECK(c.layout.font.size() <= 256 && project.fontFile.size() <= kMaxPicturePathBytes);
    FUZZ_CHECK(!c.layout.font.empty() || project.fontFile.empty());
    FUZZ_CHECK(c.process.strength >= 0 && c.process.strength <= 100);
    FUZZ_CHECK(c.structureWeight >= 0.0 && c.structureWeight <= kMaxStructureWeight);
    for (const int code : {c.chosen.background, c.chosen.multicolor1, c.chosen.multicolor2})
        FUZZ_CHECK(code >= 0 && code <= 15);

    const std::string written = ProjectText(project);
    const ProjectReadResult again = ParseProject(written);
    FUZZ_CHECK(again.project.has_value());
    FUZZ_CHECK(again.project->picture == project.picture);
    FUZZ_CHECK(again.project->paletteName == project.paletteName);
    FUZZ_CHECK(again.project->fontFile == project.fontFile);
    FUZZ_CHECK(again.project->choices.layout == c.layout);
    FUZZ_CHECK(SameChoices(again.project->choices, c));
    FUZZ_CHECK(ProjectText(*again.project) == written);
    return 0;
}
