/*
 * Collects the log folders and files a scan may offer and hands them to `LogItems::make` for
 * measuring and item building. `scan` takes one of two ways: `listPlaces` when the layout has
 * places for the logs, otherwise `listEntries` for the top level of Library/Logs. Both leave out
 * entries that overlap claimed folders and keep the remains of an interrupted removal in a
 * separate list. A failed read is carried along as a `ListingFailure` beside the entries.
 */
#include "sources/LogsSource.h"

#include "files/FileStatus.h"
#include "rules/ClaimedCacheFolders.h"
#include "sources/FolderNames.h"
#include "sources/LogItems.h"
#include "sources/PathOverlap.h"
#include "sources/PlaceFolders.h"
#include "sources/PlainDirectoryPath.h"
#include "files/RemovalLeftovers.h"
#include "system/NameOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace sorvaline {

namespace {

constexpr QLatin1String patternID("logs.user");

} // namespace

const LogsSource::Listing& LogsSource::Listing::empty()
{
    static const Listing value;
    return value;
}

ScanResult LogsSource::scan(const ScanContext& context) const
{
    if (context.layout.toolPlaces.contains(QString(patternID))) {
        const PlacedLogs placed = listPlaces(context.home, context.layout);
        return LogItems::make(placed.entries, placed.leftovers, placed.failure, context);
    }
    const Listing listing = listEntries(context.home, context.stopToken);
    return LogItems::make(listing.entries, listing.leftovers, listing.failure, context);
}

LogsSource::PlacedLogs LogsSource::listPlaces(const std::filesystem::path& home, const PlatformLayout& layout)
{
    const auto claimed = claimedFolders(layout.toolPlaces, layout.folderCounterparts, home, QStringLiteral("logs."));
    const std::vector<ToolPlace> places = layout.places(QString(patternID), QStringLiteral("Library/Logs/*"), home);
    const PlaceFolders found = PlaceFolders::of(places, home);
    // One entry per app, named by its folder, or by the tool that keeps its logs in a folder of its own.
    std::map<QString, std::vector<std::filesystem::path>> byApp;
    for (const PlaceFolders::Found& folder : found.found) {
        if (overlapsAny(folder.url, claimed))
            continue;
        // The name decides the item id, so folders that yield the same one are merged: two places
        // that both give `foo` become one entry with two paths. The map also puts the entries in
        // name order.
        const QString name = !folder.matched.empty() ? QString::fromStdString(folder.matched.front())
            : !folder.place->label.isEmpty()         ? folder.place->label
                                                     : QString::fromStdString(folder.url.filename().native());
        byApp[name].push_back(folder.url);
    }
    PlacedLogs out;
    if (found.unreadable)
        out.failure = ListingFailure::other;
    for (auto& [name, urls] : byApp) {
        std::sort(urls.begin(), urls.end());
        out.entries.push_back(LogItems::Entry{name, std::move(urls)});
    }
    for (std::filesystem::path& url : PlaceFolders::leftovers(places, home))
        if (!overlapsAny(url, claimed))
            out.leftovers.push_back(std::move(url));
    return out;
}

LogsSource::Listing LogsSource::listEntries(const std::filesystem::path& home, const std::stop_token& stop)
{
    // A logs path that fails this check counts as having no logs at all, without a failure.
    if (!isPlainDirectoryPath("Library/Logs", home))
        return Listing::empty();
    const std::filesystem::path folder = home / "Library" / "Logs";
    auto names = readFolderNames(folder);
    if (!names)
        return listingFailure(names.error());

    const auto claimed = claimedFolderURLs(home, QStringLiteral("Library/Logs/"), QStringLiteral("logs."));
    sortNames(*names);

    Listing listing;
    for (const std::string& name : *names) {
        if (stop.stop_requested())
            break;
        const std::filesystem::path url = folder / name;
        if (!isFileOrFolder(url))
            continue;
        if (isRemovalLeftoverName(name))
            listing.leftovers.push_back(url);
        // Names with a leading dot never become entries, but may have gone into the leftovers just
        // above.
        if (!name.starts_with('.') && !overlapsAny(url, claimed))
            listing.entries.push_back(url);
    }
    return listing;
}

bool LogsSource::isFileOrFolder(const std::filesystem::path& url)
{
    const auto status = statusOf(url, FollowLinks::no);
    if (!status)
        return false;
    // `st_mode` also holds the permission bits: 0100644 masked with `S_IFMT` leaves 0100000, a
    // regular file. Links, sockets and pipes match neither type.
    const mode_t type = status->stat.st_mode & S_IFMT;
    return type == S_IFDIR || type == S_IFREG;
}

LogsSource::Listing LogsSource::listingFailure(const SystemCallError& error)
{
    // A folder that doesn't exist is treated as an empty one, not as a failure. The call below
    // must be qualified, because this member hides the free function of the same name.
    if (error.isMissing())
        return Listing::empty();
    return Listing{{}, {}, sorvaline::listingFailure(error)};
}

} // namespace sorvaline
