#include "sources/LogsSource.h"

#include "files/FileStatus.h"
#include "rules/ClaimedCacheFolders.h"
#include "sources/FolderNames.h"
#include "sources/LogItems.h"
#include "sources/PathOverlap.h"
#include "sources/PlainDirectoryPath.h"
#include "sources/RemovalLeftovers.h"
#include "system/NameOrder.h"

#include <sys/stat.h>

namespace sorvaline {

const LogsSource::Listing& LogsSource::Listing::empty()
{
    static const Listing value;
    return value;
}

ScanResult LogsSource::scan(const ScanContext& context) const
{
    const Listing listing = listEntries(context.home, context.stopToken);
    return LogItems::make(listing.entries, listing.leftovers, listing.failure, context);
}

LogsSource::Listing LogsSource::listEntries(const std::filesystem::path& home, const std::stop_token& stop)
{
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
    const mode_t type = status->stat.st_mode & S_IFMT;
    return type == S_IFDIR || type == S_IFREG;
}

LogsSource::Listing LogsSource::listingFailure(const SystemCallError& error)
{
    if (error.isMissing())
        return Listing::empty();
    return Listing{{}, {}, sorvaline::listingFailure(error)};
}

} // namespace sorvaline
