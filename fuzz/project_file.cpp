// The project reader: any bytes are refused with a reason or read as a project whose every
// value lies in its range, and a project read is written back as text that reads as the same
// project (its locks and logo edited by hand too) and is written again unchanged.
#include "fuzz/FuzzCheck.h"
#include "project/Project.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The locks: cells ascending within the screen, colours and characters as a logo holds
    // them; the logo edited by hand holds every locked cell as its lock keeps it.
    if (c.locks) {
        FUZZ_CHECK(!c.locks->empty() && c.locks->size() <= static_cast<std::size_t>(kCellCount));
        for (std::size_t i = 0; i < c.locks->size(); ++i) {
            const LockedCell& lock = (*c.locks)[i];
            FUZZ_CHECK(lock.cell >= 0 && lock.cell < kCellCount && lock.colorRam <= 15);
            FUZZ_CHECK(i == 0 || (*c.locks)[i - 1].cell < lock.cell);
        }
    }
    if (project.edited) {
        const C64CharImage& image = project.edited->image;
        FUZZ_CHECK(image.CharCount >= 1 && image.CharCount <= kPrgCharsetCapacity);
        FUZZ_CHECK(image.HiresCount + image.MultiCount == kCellCount);
        for (const std::uint8_t code :
             {image.BackgroundColor, image.Multicolor1, image.Multicolor2})
            FUZZ_CHECK(code <= 15);
        for (int cell = 0; cell < kCellCount; ++cell) {
            const auto n = static_cast<std::size_t>(cell);
            FUZZ_CHECK(image.ScreenCodes[n] >= 0 && image.ScreenCodes[n] < image.CharCount);
            FUZZ_CHECK(image.ColorRam[n] <= 15);
        }
        const std::vector<LockedCell> locks = LockedCells(*project.edited);
        FUZZ_CHECK(c.locks ? *c.locks == locks : locks.empty());
    }

    const std::string written = ProjectText(project);
    const ProjectReadResult again = ParseProject(written);
    FUZZ_CHECK(again.project.has_value());
    FUZZ_CHECK(again.project->picture == project.picture);
    FUZZ_CHECK(again.project->paletteName == project.paletteName);
    FUZZ_CHECK(again.project->fontFile == project.fontFile);
    FUZZ_CHECK(again.project->choices.layout == c.layout);
    FUZZ_CHECK(SameChoices(again.project->choices, c));
    FUZZ_CHECK(again.project->edited.has_value() == project.edited.has_value());
    if (project.edited) {
        C64CharImage a = project.edited->image;
        C64CharImage b = again.project->edited->image;
        FUZZ_CHECK(a.BuildPrgImage() == b.BuildPrgImage());
        FUZZ_CHECK(again.project->edited->locked == project.edited->locked);
    }
    FUZZ_CHECK(ProjectText(*again.project) == written);
    return 0;
}
