/*
 * Goes through the browser catalogue, finds the cache folders through the layout and turns those
 * that hold something into items. targets settles the grouping without measuring; scanBrowser then
 * measures the groups, picks a lock reason and decides whether the result is partial; scan merges
 * the browsers. A stop request keeps what was finished and marks the result partial.
 */
#include "sources/BrowserCachesSource.h"

#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/PlaceFolders.h"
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
            // Stands for the browsers not reached; without it the merge would have no sign that
            // the scan was cut short.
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
                                                          const std::filesystem::path& home, const PlatformLayout& layout)
{
    const QString baseID = QStringLiteral("browserCaches.") + entry.key;
    std::vector<ToolPlace> places = layout.places(baseID, entry.relativePath, home);
    if (entry.perProfile)
        for (ToolPlace& place : places)
            if (!place.below.endsWith(QLatin1String("/*")))
                place.below += QStringLiteral("/*");
    const PlaceFolders found = PlaceFolders::of(places, home);
    Targets out;
    out.listingFailed = found.unreadable;
    if (!entry.perProfile) {
        std::vector<std::filesystem::path> urls;
        for (const PlaceFolders::Found& folder : found.found)
            urls.push_back(folder.url);
        // No folder found means no target, so scanBrowser is not handed one without paths.
        if (!urls.empty())
            out.targets.push_back(Target{baseID, Copy::browserCacheTitle(entry.name), std::move(urls)});
        return out;
    }
    for (const PlaceFolders::Found& folder : found.found) {
        const QString profile = QString::fromStdString(folder.url.filename().native());
        // The profile's folder name ends the identifier: key "firefox" and folder "ab.default"
        // give "browserCaches.firefox.ab.default", which keeps several profiles apart.
        out.targets.push_back(Target{baseID + QLatin1Char('.') + profile,
                                     Copy::browserProfileCacheTitle(entry.name, profile), {folder.url}});
    }
    return out;
}

ScanResult BrowserCachesSource::scanBrowser(const BrowserCatalog& entry, const ScanContext& context)
{
    const Targets found = targets(entry, context.home, context.layout);
    // Asked only once an item needs it, and then once for all of this browser's items.
    const auto programs = context.layout.browserPrograms.find(entry.key);
    // A browser the layout lists no programs for gets an empty list here, because the iterator
    // must not be followed when nothing was found.
    AppActivity activity(AgentApp{entry.name, programs == context.layout.browserPrograms.end() ? QStringList{} : programs->second, {}},
                         context.processes);

    ScanResult result;
    bool anyPartial = false;
    bool anyOtherProblem = false;
    for (const Target& target : found.targets) {
        if (context.stopToken.stop_requested()) {
            anyPartial = true;
            break;
        }
        const DirectoryStats stats =
            target.urls.size() == 1 ? measurePath(target.urls.front(), context) : measureItem(target.urls, context);
        // An empty cache that was fully read gives no item. Zero bytes from a partial reading
        // stay, since the real size is unknown.
        if (stats.allocatedBytes <= 0 && !stats.partial)
            continue;
        anyPartial = anyPartial || stats.partial;
        anyOtherProblem = anyOtherProblem || (stats.partial && !stats.permissionDenied);

        // A running browser takes precedence over a reading problem, so the user sees the reason
        // they can act on by closing it.
        std::optional<QString> reason = activity.runningLockReason();
        if (!reason && stats.partial)
            reason = stats.permissionDenied ? Copy::filesCouldNotReadSize() : Copy::filesCouldNotRead();
        result.items.push_back(ScanItemBuilder(SourceID::browserCaches, target.id, target.title)
                                   .urls(target.urls)
                                   .measured(stats)
                                   .safety(SafetyLevel::green)
                                   .action(ActionKind::removeRegenerable(QStringLiteral("browserCaches.") + entry.key))
                                   .explanation(Copy::pagesImagesScriptsSaves(entry.name), Copy::sitesLoadLittleSlower())
                                   .lockedBecause(std::move(reason))
                                   .build());
    }

    // An error text is added for a failed listing or a partial reading not put down to
    // permissions. When denied permission is the sole cause, the result is partial without that
    // text, and the item's own lock reason explains it.
    if (found.listingFailed || anyOtherProblem) {
        result.partial = true;
        result.errors.push_back(someFoldersCouldNotBeRead);
    } else {
        result.partial = anyPartial;
    }
    return result;
}

} // namespace sorvaline
