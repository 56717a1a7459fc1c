/*
 * Classifies a single entry by its own status, and lists a folder's visible files and folders in
 * name order. The listing drops dot names, sorts the rest, and asks entryKind about each before
 * keeping it.
 */
#include "sources/EntryKind.h"

#include "system/NameOrder.h"

#include "sources/SourceHelpers.h"
#include "system/MeasureFaults.h"
#include "files/FileStatus.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace sorvaline {

EntryKind entryKind(const std::filesystem::path& url)
{
    // Links are not followed, so a link to a folder comes out as symlink and visibleEntries leaves
    // it out.
    const auto status = statusOf(url, FollowLinks::no);
    struct stat st {};
    int error = status ? 0 : status.error().error;
    if (status)
        st = status->stat;
    // Consulted only after a real status was read; a non-zero answer turns the entry into missing.
    if (error == 0)
        if (const MeasureFaults* faults = MeasureFaults::current(); faults && faults->statEntry)
            error = faults->statEntry(url, st);
    if (error != 0)
        return EntryKind::missing;
    if (S_ISDIR(st.st_mode))
        return EntryKind::directory;
    if (S_ISLNK(st.st_mode))
        return EntryKind::symlink;
    return EntryKind::file;
}

VisibleEntries visibleEntries(const std::filesystem::path& folder)
{
    const ChildNames listing = childNames(folder);
    std::vector<std::pair<std::string, std::string>> named; // sort key, name
    for (const std::string& name : listing.names)
        if (!name.starts_with('.'))
            named.emplace_back(nameSortKey(name), name);
    // Names with equal keys stay in the order they were listed.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    VisibleEntries out;
    out.unreadable = listing.unreadable;
    for (const auto& [key, name] : named) {
        const EntryKind kind = entryKind(folder / name);
        if (kind == EntryKind::file || kind == EntryKind::directory)
            out.entries.push_back(VisibleEntry{name, kind});
    }
    return out;
}

} // namespace sorvaline
