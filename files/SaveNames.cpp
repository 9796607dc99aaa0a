/*
 * Turns a dialog's filter text and the user's choice into a final file name and entry number, and
 * finds a proposal that keeps clear of the source picture. The parsed entries are passed to the
 * choosing functions, which count them from 1 and treat an entry without extensions as one that
 * accepts any name. Extensions are compared in lower case, so both the parser and ExtensionOf
 * lower them first. The picture checks and the final size report look at the file system; the rest
 * works on text alone.
 */
#include "files/SaveNames.h"

#include "files/FileWrite.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace mosaikon {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of a UTF-8 name are where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Gives at least one part: an empty text gives one empty part, and a separator at the end gives an
// empty last part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// The last component of a path.
std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares exactly, so the extension has to arrive in lower case and without its dot.
bool Lists(const SaveFileType& type, const std::string& extension) {
    return std::find(type.extensions.begin(), type.extensions.end(), extension) !=
           type.extensions.end();
}

// The first entry (counting from 1) that lists the extension; 0 when none does.
int FirstListing(const std::vector<SaveFileType>& types, const std::string& extension) {
    for (std::size_t i = 0; i < types.size(); ++i)
        if (Lists(types[i], extension))
            return static_cast<int>(i) + 1;
    return 0;
}

// The range test comes first and guards the lookup, so 0, negative numbers and numbers past the
// end simply count as not real.
bool IsRealType(const std::vector<SaveFileType>& types, int filterIndex) {
    return filterIndex >= 1 && filterIndex <= static_cast<int>(types.size()) &&
           !types[static_cast<std::size_t>(filterIndex - 1)].extensions.empty();
}

// The entry written for "All files": the default extension's, else the first real one.
int DefaultType(const std::vector<SaveFileType>& types, const std::string& defaultExtension) {
    // When no entry lists any extension the result is 1, even for an empty list, so callers must
    // not take it as a valid index.
    if (const int listing = FirstListing(types, Lower(defaultExtension)); listing > 0)
        return listing;
    for (int i = 1; i <= static_cast<int>(types.size()); ++i)
        if (IsRealType(types, i))
            return i;
    return 1;
}

} // namespace

std::vector<SaveFileType> ParseSaveFileTypes(const std::string& filter) {
    const std::vector<std::string> parts = Split(filter, '|');
    std::vector<SaveFileType> types;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        SaveFileType type{Trimmed(parts[i]), {}};
        for (const std::string& raw : Split(parts[i + 1], ';')) {
            const std::string pattern = Lower(Trimmed(raw));
            // The search from position 2 refuses further wildcards, so "*.bmp" gives "bmp" while
            // "*.b?p" is skipped.
            if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern != "*.*" &&
                pattern.find_first_of("*?/", 2) == std::string::npos)
                type.extensions.push_back(pattern.substr(2));
        }
        // An entry left without extensions is still added, because the positions here must match
        // the dialog's own numbering.
        types.push_back(std::move(type));
    }
    return types;
}

bool HasExtension(const std::string& fileName) {
    // A dot in a folder's name does not count: "v1.2/logo" has no extension. "logo." has one here
    // although ExtensionOf gives nothing for it, so no extension is added to such a name.
    return LastComponent(fileName).find('.') != std::string::npos;
}

std::string ExtensionOf(const std::string& fileName) {
    const std::string name = LastComponent(fileName);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

int SavedFileType(const std::vector<SaveFileType>& types, int filterIndex,
                  const std::string& fileName, const std::string& defaultExtension) {
    const std::string extension = ExtensionOf(fileName);
    if (!extension.empty()) {
        // The chosen entry is asked before the others, so it wins when two entries share an
        // extension. With BMP as entry 1 and PNG as entry 2, choosing 1 and typing "logo.png"
        // gives 2.
        if (IsRealType(types, filterIndex) &&
            Lists(types[static_cast<std::size_t>(filterIndex - 1)], extension))
            return filterIndex;
        if (const int listing = FirstListing(types, extension); listing > 0)
            return listing;
    }
    return IsRealType(types, filterIndex) ? filterIndex : DefaultType(types, defaultExtension);
}

std::string ExtensionForType(const std::vector<SaveFileType>& types, int filterIndex,
                             const std::string& defaultExtension) {
    return IsRealType(types, filterIndex)
               ? types[static_cast<std::size_t>(filterIndex - 1)].extensions.front()
               : defaultExtension;
}

SaveChoice ChooseSavedFile(const std::vector<SaveFileType>& types, int filterIndex,
                           const std::string& fileName, const std::string& defaultExtension) {
    SaveChoice choice{fileName, 1};
    if (!fileName.empty() && !HasExtension(fileName)) {
        const std::string extension = ExtensionForType(types, filterIndex, defaultExtension);
        if (!extension.empty())
            choice.fileName += "." + extension;
    }
    // Uses the completed name, so that an extension just added takes part in the choice: "logo"
    // under "All files" with the default "png" becomes "logo.png" and gets the first entry listing
    // png.
    choice.type = SavedFileType(types, filterIndex, choice.fileName, defaultExtension);
    return choice;
}

bool SavesOverPicture(const std::vector<std::string>& targets, const std::string& picture) {
    if (picture.empty())
        return false;
    return std::any_of(targets.begin(), targets.end(), [&picture](const std::string& target) {
        return NamesOneFile(target, picture);
    });
}

std::string ProposedSaveName(const std::string& folder, const std::string& picture,
                             const std::string& suffix, const std::string& extension) {
    std::string base = LastComponent(picture);
    // Only the last dot cuts, so "logo.v2.png" gives "logo.v2"; a dot in front is kept, so ".logo"
    // stays whole.
    if (const auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    if (base.empty())
        return {};
    const std::string ending = extension.empty() ? suffix : suffix + "." + extension;
    const std::string inFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string name = base + ending;
    // The picture may have hard links under the names tried next; after a hundred of them
    // nothing is proposed.
    for (int attempt = 1; SavesOverPicture({inFolder + name}, picture); ++attempt) {
        // Attempt 1 tries "-c64", attempt 2 "-c64-2" and so on up to "-c64-99"; the limit ends the
        // loop.
        if (attempt == 100)
            return {};
        name =
            base + "-c64" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ending;
    }
    return name;
}

std::string SavedFilesText(const std::vector<std::string>& paths) {
    std::string text = "Saved ";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // stat follows symbolic links, so the size is that of the file the link leads to. A file
        // that cannot be examined is still listed, with "?" as its size.
        struct stat st {};
        const std::string size = ::stat(paths[i].c_str(), &st) == 0
                                     ? std::to_string(static_cast<long long>(st.st_size))
                                     : std::string("?");
        text += (i > 0 ? ", " : "") + LastComponent(paths[i]) + " (" + size + " bytes)";
    }
    return text;
}

} // namespace mosaikon
