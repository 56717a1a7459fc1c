#include "sources/BrowserCachesSource.h"

#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/PlainDirectoryPath.h"
#include "sources/SourceHelpers.h"
#include "system/AppActivity.h"
#include "system/SizeMeasurer.h"
#include "texts/Copy.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"

namespace sorvaline {

ScanResult BrowserCachesSource::scan(const ScanContext& context) const
{
    std::vector<ScanResult> results;
    for (const BrowserCatalog& entry : BrowserCatalog::all()) {
        if (context.stopToken.stop_requested()) {
            ScanResult stopped;
            stopped.partial = true;
            results.push_back(std::move(stopped));
            break;
        }
        results.push_back(scanBrowser(entry, context));
    }
    return ScanResult::merged(results);
}

BrowserCachesSource::Targets BrowserCachesSource::targets(const BrowserCatalog& entry,
                                                          const std::filesystem::path& home)
{
    if (!isPlainDirectoryPath(entry.relativePath.toStdString(), home))
        return {};
    const std::filesystem::path folder = home / entry.relativePath.toStdString();
    const QString baseID = QStringLiteral("browserCaches.") + entry.key;
    if (!entry.perProfile)
        return Targets{{Target{baseID, Copy::browserCacheTitle(entry.name), folder}}, false};

    const auto listing = visibleEntries(folder);
    Targets out;
    out.listingFailed = listing.unreadable;
    for (const auto& child : listing.entries) {
        if (child.kind != EntryKind::directory)
            continue;
        const QString profile = QString::fromStdString(child.name);
        out.targets.push_back(Target{baseID + QLatin1Char('.') + profile,
                                     Copy::browserProfileCacheTitle(entry.name, profile), folder / child.name});
    }
    return out;
}

ScanResult BrowserCachesSource::scanBrowser(const BrowserCatalog& entry, const ScanContext& context)
{
    const Targets found = targets(entry, context.home);
    // Asked only once an item needs it, and then once for all of this browser's items.
    AppActivity activity(AgentApp{entry.name, entry.bundles, {}}, context.processes);

    ScanResult result;
    bool anyPartial = false;
    bool anyOtherProblem = false;
    for (const Target& target : found.targets) {
        if (context.stopToken.stop_requested()) {
            anyPartial = true;
            break;
        }
        const DirectoryStats stats = measurePath(target.url, context);
        if (stats.allocatedBytes <= 0 && !stats.partial)
            continue;
        anyPartial = anyPartial || stats.partial;
        anyOtherProblem = anyOtherProblem || (stats.partial && !stats.permissionDenied);

        std::optional<QString> reason = activity.runningLockReason();
        if (!reason && stats.partial)
            reason = stats.permissionDenied ? Copy::filesCouldNotReadSize() : Copy::filesCouldNotRead();
        result.items.push_back(ScanItemBuilder(SourceID::browserCaches, target.id, target.title)
                                   .urls({target.url})
                                   .measured(stats)
                                   .safety(SafetyLevel::green)
                                   .action(ActionKind::removeRegenerable(QStringLiteral("browserCaches.") + entry.key))
                                   .explanation(Copy::pagesImagesScriptsSaves(entry.name), Copy::sitesLoadLittleSlower())
                                   .lockedBecause(std::move(reason))
                                   .build());
    }

    if (found.listingFailed || anyOtherProblem) {
        result.partial = true;
        result.errors.push_back(someFoldersCouldNotBeRead);
    } else {
        result.partial = anyPartial;
    }
    return result;
}

} // namespace sorvaline
