/*
 * Checks the #include lines of a source tree against a ranked list of folders. ReadFolderOrder
 * fills a FolderOrder, where a folder's index is its rank, and ReadSources turns each source file
 * into a SourceIncludes by way of QuotedIncludes. IncludeFaults then compares the rank of a file's
 * folder with that of each included folder, and UnusedKnownClimbs reruns that check to find
 * exceptions without effect. The comparisons are made on path text, never on the disk, so paths
 * must be relative to the top and use '/'.
 */
#include "tests/includes/IncludeOrder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mosaikon {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The '/' after the prefix keeps "application" from counting as inside "app"; the size test comes
// first so that the index stays within the folder's name.
bool Inside(const std::string& folder, const std::string& outer) {
    return folder == outer ||
           (folder.size() > outer.size() && folder.compare(0, outer.size(), outer) == 0 &&
            folder[outer.size()] == '/');
}

// The place in the order of the nearest named folder at or above the folder; -1 when none is.
int PlaceOf(const FolderOrder& order, const std::string& folder) {
    int place = -1;
    std::size_t length = 0;
    for (std::size_t i = 0; i < order.folders.size(); ++i) {
        const std::string& named = order.folders[i];
        // The longest match wins wherever it stands in the list: "app/studio/x" takes the place of
        // "app/studio", not of "app". A folder listed twice keeps its first place.
        if (Inside(folder, named) && (place < 0 || named.size() > length)) {
            place = static_cast<int>(i);
            length = named.size();
        }
    }
    return place;
}

// Stripping '\r' lets an order file with CRLF line ends read the same as one without.
std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

bool KnownClimbTakes(const KnownClimb& climb, const std::string& from, const std::string& to) {
    return Inside(from, climb.from) && Inside(to, climb.to);
}

bool IsKnownClimb(const FolderOrder& order, const std::string& from, const std::string& to) {
    for (const KnownClimb& climb : order.knownClimbs)
        if (KnownClimbTakes(climb, from, to))
            return true;
    return false;
}

} // namespace

// The order is left untouched when the file does not open, but a bad line returns false with the
// lines before it already stored, so use the result only on true.
bool ReadFolderOrder(const std::filesystem::path& file, FolderOrder& order) {
    std::ifstream in(file);
    if (!in)
        return false;
    order.folders.clear();
    order.knownClimbs.clear();
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        const std::size_t arrow = text.find("->");
        if (arrow != std::string::npos) {
            const KnownClimb climb{Trimmed(text.substr(0, arrow)), Trimmed(text.substr(arrow + 2))};
            if (climb.from.empty() || climb.to.empty() ||
                climb.from.find_first_of(" \t") != std::string::npos ||
                climb.to.find_first_of(" \t") != std::string::npos)
                return false;
            order.knownClimbs.push_back(climb);
        } else if (text.find_first_of(" \t") != std::string::npos) {
            return false;
        } else {
            order.folders.push_back(text);
        }
    }
    // Running out of lines sets eof, while a read error ends the loop without it. An empty file
    // therefore gives true and an empty order.
    return in.eof();
}

// Works line by line without preprocessing, so an include under an #if counts whatever the
// condition.
std::vector<std::string> QuotedIncludes(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0)
            continue;
        at = line.find_first_not_of(" \t", at + 7);
        if (at == std::string::npos || line[at] != '"')
            continue;
        const std::size_t end = line.find('"', at + 1);
        if (end != std::string::npos)
            names.push_back(line.substr(at + 1, end - at - 1));
    }
    return names;
}

// A file whose own folder has no place gets that single fault, since its includes have no rank to
// be compared with.
std::vector<std::string> IncludeFaults(const FolderOrder& order, const SourceIncludes& file) {
    std::vector<std::string> faults;
    const std::string own = FolderOf(file.path);
    const int ownPlace = PlaceOf(order, own);
    if (ownPlace < 0) {
        faults.push_back(file.path + ": the folder order does not place \"" + own + "\"");
        return faults;
    }
    for (const std::string& name : file.includes) {
        // Tested before any folder is compared, because Inside matches text and does not resolve
        // "..".
        if (name.find("..") != std::string::npos) {
            faults.push_back(file.path + ": includes \"" + name + "\" by a path that climbs");
            continue;
        }
        const std::string folder = FolderOf(name);
        // A name without a folder is a header beside the file.
        if (folder.empty() || Inside(folder, own))
            continue;
        // Two unnamed folders under one named parent share its place: tests/gui and
        // tests/charimage both rank as tests, and the >= below reports an include between them.
        const int place = PlaceOf(order, folder);
        if (place < 0)
            faults.push_back(file.path + ": includes \"" + name +
                             "\" from a folder the order does not place");
        else if (place >= ownPlace && !IsKnownClimb(order, own, folder))
            faults.push_back(file.path + ": includes \"" + name + "\", but " + folder +
                             " is not below " + own);
    }
    return faults;
}

std::vector<std::string> UnusedKnownClimbs(const FolderOrder& order,
                                           const std::vector<SourceIncludes>& sources) {
    const auto faults = [&](const FolderOrder& o) {
        std::size_t count = 0;
        for (const SourceIncludes& source : sources)
            count += IncludeFaults(o, source).size();
        return count;
    };
    // The count may include faults that have nothing to do with climbs. They appear in both
    // counts, so only a difference matters.
    const std::size_t withAll = faults(order);
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < order.knownClimbs.size(); ++i) {
        // A climb is taken when the order without it finds more faults.
        FolderOrder without = order;
        without.knownClimbs.erase(without.knownClimbs.begin() + static_cast<std::ptrdiff_t>(i));
        const KnownClimb& climb = order.knownClimbs[i];
        if (faults(without) == withAll)
            unused.push_back("no include climbs from " + climb.from + " to " + climb.to +
                             " any more: take the line out of the order");
    }
    return unused;
}

std::vector<SourceIncludes> ReadSources(const std::filesystem::path& top) {
    namespace fs = std::filesystem;
    static const char* const kExtensions[] = {".h", ".hpp", ".c", ".cc", ".cpp"};
    std::vector<SourceIncludes> sources;
    // A top that does not exist throws filesystem_error here; only folders without read permission
    // are skipped quietly.
    fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied);
    for (; it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Must happen before the iterator advances, as the next ++ would otherwise enter the
            // folder.
            if (name.rfind("build", 0) == 0 || name.rfind('.', 0) == 0)
                it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (!it->is_regular_file() || std::find(std::begin(kExtensions), std::end(kExtensions),
                                                extension) == std::end(kExtensions))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sources.push_back(
            {it->path().lexically_relative(top).generic_string(), QuotedIncludes(text.str())});
    }
    // Directory iteration has no fixed order, so sorting keeps reports the same from run to run.
    std::sort(sources.begin(), sources.end(),
              [](const SourceIncludes& a, const SourceIncludes& b) { return a.path < b.path; });
    return sources;
}

} // namespace mosaikon
