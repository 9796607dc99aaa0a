// The studio's work kept as a project: the picture's file and every choice of the road, as a
// small versioned JSON text (docs/project-format.md). Opening a project and running the road
// on its picture with its choices gives the same logo, byte for byte, as when it was saved.
// Version 2 adds the cells finished by hand: the locks a new run keeps, and the logo edited by
// hand as it was shown; version 1 files (which hold neither) read as before.
#pragma once

#include "charimage/LogoEdits.h"
#include "road/Road.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mosaikon {

constexpr int kProjectVersion = 2; // the newest version this program reads and writes
constexpr const char* kProjectSuffix = ".mosaikon";
constexpr std::size_t kMaxProjectBytes = 1u << 20; // a bigger file is refused unread
constexpr std::size_t kMaxPicturePathBytes = 4096;
constexpr std::size_t kMaxPaletteNameBytes = 255;

struct Project {
    // The picture's file as the project names it: relative to the project's folder (the
    // usual case) or absolute. ResolvePicture turns it into a path to open.
    std::string picture;
    RoadChoices choices;
    // The name the studio shows for a palette that is no preset ("" for the presets).
    std::string paletteName;
    // The file the layout's font was read from, named as the picture is (its bytes are kept
    // in the choices: the project needs no font file); "" without a font.
    std::string fontFile;
    // The logo edited by hand, shown in place of the road's logo of the choices (nothing
    // when the road's logo is shown as it is). Its locked cells are those of the choices'
    // locks, which carry their colour and character through a new run.
    std::optional<EditableLogo> edited;
};

struct ProjectReadResult {
    std::optional<Project> project; // nothing when the text is refused
    std::string error;              // why, one sentence for the user
};

// The project a text holds, every value checked against its range; nothing else is read.
ProjectReadResult ParseProject(std::string_view text);
// Reads a regular file of at most kMaxProjectBytes and parses it.
ProjectReadResult ReadProjectFile(const std::string& path);

// The project as text: UTF-8 JSON, two spaces of indent, a newline at the end.
std::string ProjectText(const Project& project);
// Writes ProjectText with WriteWholeFile (a failed save leaves the file that was there);
// the file failure tells why when false.
bool SaveProjectFile(const std::string& path, const Project& project);

// The picture's path to keep in a project saved as projectFile: relative to the project's
// folder, both taken as absolute paths without "." and "..".
std::string PicturePathFor(const std::string& pictureFile, const std::string& projectFile);
// The picture file a project saved as projectFile means: a relative path from the project's
// folder. An absolute path that names no file is looked for beside the project by its file
// name, as a project and its picture copied to another machine stand.
std::string ResolvePicture(const std::string& stored, const std::string& projectFile);

// Whether two sets of choices make the same logo from the same picture: every member equal.
bool SameChoices(const RoadChoices& a, const RoadChoices& b);
// The name of the change from one set of choices to another, for "Undo ..." and "Redo ...":
// the first of the panel's choices (top to bottom) that differs ("dithering", "charset
// limit"); empty when none does.
std::string ChangeName(const RoadChoices& before, const RoadChoices& after);

} // namespace mosaikon
