/*
 * Finds cache folders and groups them into app folders, leftovers and macOS's own, without
 * measuring them. ofLayout is the widest entry: it works from the layout's tool places when both
 * cache patterns have some, and otherwise from the fixed Library/Caches and Library/Containers.
 * Both ways sort a cache folder's contents through cacheFolder, while sandboxed apps' caches are
 * collected separately and joined by merged. Failures travel along in the listing, so what could
 * be read is still returned.
 */
#include "sources/AppCacheListing.h"

#include "rules/ClaimedCacheFolders.h"
#include "rules/RegenerablePaths.h"
#include "sources/EntryKind.h"
#include "sources/FolderNames.h"
#include "sources/PathOverlap.h"
#include "sources/PlaceFolders.h"
#include "sources/PlainDirectoryPath.h"
#include "files/RemovalLeftovers.h"
#include "system/NameOrder.h"

namespace sorvaline {

namespace {

constexpr QLatin1String libraryPatternID("appCaches.thirdParty");
constexpr QLatin1String containerPatternID("appCaches.container");

// Expects the name in lower case. The closing dot of the prefix matters: "com.apple.safari"
// matches, "com.applesauce.notes" does not.
bool isAppleOwned(const QString& lowerName)
{
    return lowerName.startsWith(QLatin1String("com.apple.")) || appleCacheNames().contains(lowerName);
}

} // namespace

const AppCacheListing& AppCacheListing::empty()
{
    static const AppCacheListing value;
    return value;
}

AppCacheListing::Names AppCacheListing::readNames(const std::filesystem::path& folder)
{
    auto names = readFolderNames(folder);
    if (names)
        return Names{std::move(*names), std::nullopt};
    // Reported as a failure, a folder that simply does not exist would make the whole result
    // partial in AppCacheItems::make.
    if (names.error().isMissing())
        return Names{};
    return Names{{}, listingFailure(names.error())};
}

AppCacheListing AppCacheListing::libraryCaches(const std::filesystem::path& home, const std::stop_token& stop)
{
    if (!isPlainDirectoryPath("Library/Caches", home))
        return empty();
    return cacheFolder(home / "Library" / "Caches", claimedCacheFolderURLs(home), stop);
}

AppCacheListing AppCacheListing::cacheFolder(const std::filesystem::path& caches,
                                             const std::vector<std::filesystem::path>& claimed,
                                             const std::stop_token& stop)
{
    Names read = readNames(caches);
    // readNames gives the names in no set order; sorting makes the listing repeatable and decides
    // which folders an early stop still includes.
    sortNames(read.names);

    AppCacheListing listing;
    listing.failure = read.failure;
    for (const std::string& rawName : read.names) {
        if (stop.stop_requested())
            break;
        const std::filesystem::path url = caches / rawName;
        // Anything but a directory drops out before the name is looked at, so the leftovers are
        // folders too.
        if (entryKind(url) != EntryKind::directory)
            continue;
        // Has to come before the check for a leading dot, which would otherwise drop a leftover
        // with such a name.
        if (isRemovalLeftoverName(rawName))
            listing.leftovers.push_back(url);
        if (rawName.starts_with('.') || overlapsAny(url, claimed))
            continue;
        const QString name = QString::fromStdString(rawName);
        const QString lower = name.toLower();
        // macOS's folders are set apart first. Of the others, a name among the excluded tool
        // caches becomes Kind::kept, which AppCacheItems offers for quarantine instead of removal
        // as regenerable.
        if (isAppleOwned(lower))
            listing.apple.push_back(url);
        else
            listing.folders.push_back(CacheFolder{
                name, url, RegenerablePaths::excludedToolCacheNames().contains(lower) ? CacheFolder::Kind::kept : CacheFolder::Kind::library});
    }
    return listing;
}

AppCacheListing AppCacheListing::ofLayout(const std::filesystem::path& home, const PlatformLayout& layout,
                                          const std::stop_token& stop)
{
    // Both patterns are needed: a layout that has only one of them is treated like one that has
    // neither.
    const auto library = layout.toolPlaces.find(QString(libraryPatternID));
    const auto sandboxed = layout.toolPlaces.find(QString(containerPatternID));
    // The catalogues' own places, with the Mac's checks of each container.
    if (library == layout.toolPlaces.end() || sandboxed == layout.toolPlaces.end())
        return merged(libraryCaches(home, stop), containers(home, stop));

    const auto claimed = claimedFolders(layout.toolPlaces, layout.folderCounterparts, home, QStringLiteral("appCaches."));
    AppCacheListing out;
    for (const ToolPlace& place : library->second) {
        // Each place lists the folders of one cache folder ("<cache>/*").
        ToolPlace folder = place;
        if (!folder.below.endsWith(QLatin1String("/*")) && folder.below != QLatin1String("*"))
            continue;
        folder.below.chop(folder.below == QLatin1String("*") ? 1 : 2);
        // The cache folder itself was judged when the layout took it; each app's folder in it is judged
        // by what it holds.
        folder.placedBy.clear();
        for (const PlaceFolders::Found& caches : PlaceFolders::of({folder}, home).found) {
            AppCacheListing listed = cacheFolder(caches.url, claimed, stop);
            // Asked with the uncut place, because the copy has just lost its placedBy. Only app
            // folders are filtered this way; leftovers and macOS's folders stay as listed.
            std::erase_if(listed.folders, [&](const CacheFolder& cache) {
                return !holdsOnlyItsToolsData(place, cache.url, home);
            });
            out = merged(out, std::move(listed));
        }
    }

    const PlaceFolders containerFolders = PlaceFolders::of(sandboxed->second, home);
    AppCacheListing sandboxes;
    if (containerFolders.unreadable)
        sandboxes.failure = ListingFailure::other;
    for (const PlaceFolders::Found& found : containerFolders.found) {
        if (stop.stop_requested())
            break;
        // The name is built from the matched parts, and calling front() on an empty list would be
        // undefined.
        if (found.matched.empty() || overlapsAny(found.url, claimed))
            continue;
        // A Flatpak app by its id; a Snap app by its name and the revision ("common" for all of them).
        QString name = QString::fromStdString(found.matched.front());
        // AppCacheItems builds the item's ID from this name, so the revision must be in it:
        // "notes" with "common" gives "notes (common)". Without it, all revisions of one app would
        // share an ID.
        if (found.matched.size() > 1)
            name += QStringLiteral(" (") + QString::fromStdString(found.matched[1]) + u')';
        sandboxes.folders.push_back(CacheFolder{name, found.url, CacheFolder::Kind::container});
    }
    return merged(out, sandboxes);
}

AppCacheListing AppCacheListing::containers(const std::filesystem::path& home, const std::stop_token& stop)
{
    if (!isPlainDirectoryPath("Library/Containers", home))
        return empty();
    const std::filesystem::path containersFolder = home / "Library" / "Containers";
    Names read = readNames(containersFolder);
    sortNames(read.names);

    AppCacheListing listing;
    // Starts with the failure of the containers folder itself and gains one entry for each
    // container without a usable cache folder, empty if its data could be read.
    std::vector<std::optional<Failure>> failures{read.failure};
    for (const std::string& rawName : read.names) {
        if (stop.stop_requested())
            break;
        if (rawName.starts_with('.'))
            continue;
        const std::string relative = "Library/Containers/" + rawName + "/Data/Library/Caches";
        // Containers that just have no cache folder come here as well. If their Data folder is
        // readable or missing, readNames reports no failure, so they do not make the listing
        // incomplete.
        if (!isPlainDirectoryPath(relative, home)) {
            // Only to notice containers whose data cannot be read at all.
            failures.push_back(readNames(containersFolder / rawName / "Data").failure);
            continue;
        }
        const std::filesystem::path url = home / relative;
        const QString name = QString::fromStdString(rawName);
        if (isAppleOwned(name.toLower()))
            listing.apple.push_back(url);
        else
            listing.folders.push_back(CacheFolder{name, url, CacheFolder::Kind::container});
    }
    listing.failure = combined(failures);
    return listing;
}

// Appends the second listing to a copy of the first, without sorting again or removing duplicates,
// so the two should cover different folders. ofLayout also uses it to add one place after another
// to a growing listing.
AppCacheListing AppCacheListing::merged(const AppCacheListing& library, const AppCacheListing& containers)
{
    AppCacheListing out = library;
    out.folders.insert(out.folders.end(), containers.folders.begin(), containers.folders.end());
    out.leftovers.insert(out.leftovers.end(), containers.leftovers.begin(), containers.leftovers.end());
    out.apple.insert(out.apple.end(), containers.apple.begin(), containers.apple.end());
    // Worked out from both sides, since the copy above brought along only the first one's failure.
    out.failure = combined({library.failure, containers.failure});
    return out;
}

} // namespace sorvaline
