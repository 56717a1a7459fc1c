/*
 * Turns one temporary root into sorted paths: the root's own kind is checked first, then its names
 * are read, sorted and sifted into visible entries and leftovers. A root that is absent gives an
 * empty listing, while one that cannot be examined or read carries a failure, so a caller can tell
 * the two apart.
 */
#include "sources/TempRootListing.h"

#include "rules/RegenerableRoots.h"
#include "sources/FolderNames.h"
#include "sources/LogsSource.h"
#include "files/RemovalLeftovers.h"
#include "system/NameOrder.h"

namespace sorvaline {

const TempRootListing& TempRootListing::empty()
{
    static const TempRootListing value;
    return value;
}

TempRootListing TempRootListing::read(const std::optional<std::filesystem::path>& root, const std::stop_token& stop)
{
    if (!root)
        return empty();
    switch (RegenerableRoots::directoryOwner(*root).kind) {
    case DirectoryOwner::Kind::missing:
    case DirectoryOwner::Kind::symbolicLink:
    case DirectoryOwner::Kind::notDirectory:
        return empty();
    case DirectoryOwner::Kind::failed:
        return TempRootListing{{}, {}, Failure::other};
    case DirectoryOwner::Kind::owner:
        break;
    }

    auto names = readFolderNames(*root);
    if (!names)
        return failed(names.error());
    // Sorting comes before the sifting, so both lists inherit the name order.
    sortNames(*names);

    TempRootListing listing;
    for (const std::string& name : *names) {
        if (stop.stop_requested())
            break;
        const std::filesystem::path url = *root / name;
        if (!LogsSource::isFileOrFolder(url))
            continue;
        if (!name.starts_with('.'))
            listing.entries.push_back(url);
        else if (isRemovalLeftoverName(name))
            listing.leftovers.push_back(url);
    }
    return listing;
}

// A folder that vanishes after the owner check still reads as empty, not as a failure.
TempRootListing TempRootListing::failed(const SystemCallError& error)
{
    if (error.isMissing())
        return empty();
    return TempRootListing{{}, {}, listingFailure(error)};
}

} // namespace sorvaline
