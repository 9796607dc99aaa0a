// The names of the files a save dialog writes: the name the dialog proposes, the kind of file
// a chosen name is written as, whether a save would land on the picture being converted, and
// the line that tells the user what was saved.
#pragma once

#include <string>
#include <vector>

namespace mosaikon {

// One entry of a dialog's filter: its name and its extensions, lower-case and without the
// dot. "All files" (the pattern "*" or "*.*") has none.
struct SaveFileType {
    std::string name;
    std::vector<std::string> extensions;
};

// "BMP (*.bmp)|*.bmp|All files|*.*" gives {"BMP (*.bmp)", {"bmp"}}, {"All files", {}}: pairs
// of a name and patterns separated by ';'. A pattern other than "*.EXT", "*" and "*.*" is
// skipped; a name without its patterns at the end is dropped.
std::vector<SaveFileType> ParseSaveFileTypes(const std::string& filter);

// Whether the last component of the name has an extension: it contains a dot, as for Qt's
// file dialog, which adds its default extension to the other names only.
bool HasExtension(const std::string& fileName);
// What follows the last dot of the last component, lower-case; empty without one.
std::string ExtensionOf(const std::string& fileName);

// The entry (counting from 1) whose kind of file is written when the user picks filterIndex
// and gives fileName: the chosen entry when it has the name's extension, else the first
// entry that has it; else the chosen entry, or, when that is "All files" (or out of range),
// the first entry with the default extension (else the first entry with any).
int SavedFileType(const std::vector<SaveFileType>& types, int filterIndex,
                  const std::string& fileName, const std::string& defaultExtension);

// The extension the dialog adds to a name without one while the entry is chosen: the entry's
// first, for "All files" the default extension.
std::string ExtensionForType(const std::vector<SaveFileType>& types, int filterIndex,
                             const std::string& defaultExtension);

// What a save writes for a chosen name: the kind of file and the name, the chosen entry's
// extension added only to a name without one.
struct SaveChoice {
    std::string fileName;
    int type = 1; // counts from 1, as the filter's entries
};
SaveChoice ChooseSavedFile(const std::vector<SaveFileType>& types, int filterIndex,
                           const std::string& fileName, const std::string& defaultExtension);

// Whether a save to any of the targets would land in the picture's file (NamesOneFile: links
// and hard links count). False without a picture.
bool SavesOverPicture(const std::vector<std::string>& targets, const std::string& picture);

// The name a save dialog opening in folder proposes for a file named after the picture:
// its name without the extension, the suffix and the extension ("coffee" "-show" ".prg").
// Never the picture's own file: then "-c64" goes before the suffix ("logo-c64.png"), and
// "-c64-2", "-c64-3" ... while that is still the picture. Empty without a picture.
std::string ProposedSaveName(const std::string& folder, const std::string& picture,
                             const std::string& suffix, const std::string& extension);

// "Saved logo.prg (4074 bytes)", or with several files "Saved a.bin (2048 bytes),
// b.bin (1000 bytes)": each file's name without its folder and its size as it is on disk.
std::string SavedFilesText(const std::vector<std::string>& paths);

} // namespace mosaikon
