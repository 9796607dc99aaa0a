// The order of the source folders, lowest first, and the check that no #include climbs back
// up it: a file includes only its own folder, the folders inside it and the folders the order
// puts below its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mosaikon {

// The folders, lowest first, as paths from the top of the sources ("charimage",
// "app/studio"). A folder not named belongs to the nearest named folder above it.
// A climb the order still lets through, known and waiting to be undone: files in the first
// folder (or inside it) may include the second (or what is inside it).
struct KnownClimb {
    std::string from;
    std::string to;
    bool operator==(const KnownClimb&) const = default;
};
struct FolderOrder {
    std::vector<std::string> folders;
    std::vector<KnownClimb> knownClimbs;
};

// Reads the order file: one folder a line, lowest first, and the known climbs as lines
// "FROM -> TO"; blank lines and lines from '#' on are left out. False when the file cannot be
// read or a line names more than one folder.
bool ReadFolderOrder(const std::filesystem::path& file, FolderOrder& order);

// One source file: its path from the top of the sources and the names its quoted
// #include lines give, in their order.
struct SourceIncludes {
    std::string path;
    std::vector<std::string> includes;
};

// The quoted #include names of a source text ("charimage/Exports.h"); <...> includes are
// system and library headers and are left out.
std::vector<std::string> QuotedIncludes(const std::string& text);

// What is wrong with the includes of one file, one line each: an include that climbs back up
// the order, or a file or included folder that the order does not place.
std::vector<std::string> IncludeFaults(const FolderOrder& order, const SourceIncludes& file);

// The known climbs that no include of the sources takes any more, one line each.
std::vector<std::string> UnusedKnownClimbs(const FolderOrder& order,
                                           const std::vector<SourceIncludes>& sources);

// The C and C++ sources under the top (.h, .hpp, .c, .cc, .cpp), their paths from the top, in
// sorted order; folders whose names begin with "build" or '.', and folders that cannot be
// read, are left out.
std::vector<SourceIncludes> ReadSources(const std::filesystem::path& top);

} // namespace mosaikon
