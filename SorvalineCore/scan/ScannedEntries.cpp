/*
 * Looks up the device and inode behind each URL of an item and stores them on the item, without
 * following a final link.
 */
#include "scan/ScannedEntries.h"

#include "files/FileIdentity.h"
#include "files/FileStatus.h"

namespace sorvaline {

std::vector<std::optional<ScannedEntry>> scannedEntries(const std::vector<std::filesystem::path>& urls)
{
    std::vector<std::optional<ScannedEntry>> entries;
    entries.reserve(urls.size());
    for (const auto& url : urls) {
        const auto status = statusOf(url, FollowLinks::no);
        if (!status) {
            // The empty place keeps the answers aligned with the URLs: entry i belongs to URL i.
            entries.push_back(std::nullopt);
            continue;
        }
        const FileIdentity identity = FileIdentity::of(status->stat);
        entries.push_back(ScannedEntry{identity.device, identity.inode});
    }
    return entries;
}

void recordScannedEntries(ScanItem& item)
{
    item.scannedAs = scannedEntries(item.urls);
}

} // namespace sorvaline
