/*
 * Turns listed log entries into removable scan items. `make` measures the entries, drops the empty
 * ones and splits the rest into large and small; `entryItem` builds one item per large entry,
 * `smallLogsItem` folds the small ones into one, and `leftoversItem` measures and adds the remains
 * of an interrupted removal. The three share `baseItem`, so they carry the same safety level and
 * action. What could not be read is shown with a lock, and it makes the result partial, as does a
 * stop during the measuring of entries.
 */
#include "sources/LogItems.h"

#include "model/ByteCount.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ItemOrder.h"
#include "sources/SourceHelpers.h"
#include "system/SizeMeasurer.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"

#include <algorithm>

namespace sorvaline {

namespace {

// Counted in allocated bytes and exclusive: 999,999 is small, 1,000,000 gets an item of its own.
constexpr std::int64_t smallEntryLimit = 1'000'000;

const QString patternID = QStringLiteral("logs.user");

ScanItem baseItem(QString id, QString title, std::vector<std::filesystem::path> urls, const DirectoryStats& stats,
                  Explanation explanation, std::optional<QString> lock = std::nullopt)
{
    return ScanItemBuilder(SourceID::logs, std::move(id), std::move(title))
        .urls(std::move(urls))
        .measured(stats)
        .safety(SafetyLevel::green)
        .action(ActionKind::removeRegenerable(patternID))
        .explanation(std::move(explanation))
        .lockedBecause(std::move(lock))
        .build();
}

} // namespace

ScanItem LogItems::entryItem(const Measured& entry)
{
    const QString& name = entry.entry.name;
    QString id = QStringLiteral("logs.") + name;
    // These two ids belong to the combined items, so a log folder called `small` becomes
    // `logs.small.folder` instead of sharing one.
    if (id == QLatin1String("logs.small") || id == QLatin1String("logs.leftovers"))
        id += QStringLiteral(".folder");
    std::optional<QString> lock = entry.lock;
    if (!lock && entry.stats.partial)
        lock = Copy::filesCouldNotRead();
    return baseItem(std::move(id), name, entry.entry.urls, entry.stats,
                    Explanation{Copy::logFilesAppMacOS(), Copy::appsMacOSStartNew(), std::nullopt}, std::move(lock));
}

std::optional<ScanItem> LogItems::smallLogsItem(const std::vector<Measured>& small)
{
    if (small.empty())
        return std::nullopt;
    // `total` is never marked partial, so `make` must pass only fully read entries. Two of 300,000
    // and 200,000 bytes become one item of 500,000, dated by the newer of the two.
    DirectoryStats total;
    std::vector<std::filesystem::path> urls;
    for (const Measured& entry : small) {
        urls.insert(urls.end(), entry.entry.urls.begin(), entry.entry.urls.end());
        total.allocatedBytes = saturatingAdd(total.allocatedBytes, entry.stats.allocatedBytes);
        if (entry.stats.newestModification
            && (!total.newestModification || *entry.stats.newestModification > *total.newestModification))
            total.newestModification = entry.stats.newestModification;
    }
    return baseItem(QStringLiteral("logs.small"), Copy::smallLogsTitle(), std::move(urls), total,
                    Explanation{Copy::logFoldersFilesUnder(), Copy::appsMacOSStartNew(), std::nullopt});
}

std::optional<std::pair<ScanItem, DirectoryStats>> LogItems::leftoversItem(
    const std::vector<std::filesystem::path>& leftovers, const Measuring& measuring)
{
    if (leftovers.empty())
        return std::nullopt;
    const DirectoryStats stats = measureItem(leftovers, measuring);
    // Zero bytes are dropped only after a full read. After a partial one the size proves nothing,
    // so the item stays, with a lock.
    if (!stats.partial && stats.allocatedBytes < 1)
        return std::nullopt;
    std::optional<QString> lock;
    if (stats.partial)
        lock = stats.permissionDenied ? Copy::filesCouldNotReadSize() : Copy::filesCouldNotRead();
    ScanItem item = baseItem(QStringLiteral("logs.leftovers"), Copy::leftoversTitle(), leftovers, stats,
                             Explanation{Copy::filesEarlierCleanupMoved(), Copy::removedNowNothingElse(), std::nullopt},
                             std::move(lock));
    return std::pair{std::move(item), stats};
}

ScanResult LogItems::make(const std::vector<std::filesystem::path>& entries,
                          const std::vector<std::filesystem::path>& leftovers, std::optional<ListingFailure> failure,
                          const Measuring& measuring)
{
    std::vector<Entry> named;
    for (const std::filesystem::path& url : entries)
        named.push_back(Entry{QString::fromStdString(url.filename().native()), {url}});
    return make(named, leftovers, failure, measuring);
}

ScanResult LogItems::make(const std::vector<Entry>& entries, const std::vector<std::filesystem::path>& leftovers,
                          std::optional<ListingFailure> failure, const Measuring& measuring)
{
    std::vector<Measured> large;
    std::vector<Measured> small;
    bool anyPartial = false;
    bool anyOtherProblem = false;
    std::vector<DirectoryStats> measured;
    // With one path per entry, a stop keeps the leading results. Entries with several paths are
    // measured into one slot per index, and after a stop all of them are thrown away, because
    // nothing tells which slots hold a finished sum.
    const bool single = std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.urls.size() == 1; });
    if (single) {
        measured = measureLeadingPaths(entries.size(), measuring,
                                       [&](std::size_t i) -> const std::filesystem::path& { return entries[i].urls.front(); });
    } else {
        measured.resize(entries.size());
        measureEach(entries.size(), measuring, [&](std::size_t i) { measured[i] = measureItem(entries[i].urls, measuring); });
        if (measuring.stop.stop_requested())
            measured.clear();
    }
    // Fewer results than entries means that a stop cut the measuring short. What remains is a
    // start without gaps, so index i still means the same entry in both lists.
    if (measured.size() < entries.size())
        anyPartial = true;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        Measured entry{entries[i], measured[i], std::nullopt};
        if (entry.stats.partial && entry.stats.permissionDenied)
            entry.lock = Copy::filesCouldNotReadSize();
        if (!entry.stats.partial && entry.stats.allocatedBytes <= 0)
            continue;
        anyPartial = anyPartial || entry.stats.partial;
        anyOtherProblem = anyOtherProblem || (entry.stats.partial && !entry.stats.permissionDenied);
        // Size alone doesn't decide: an entry read only in part may look tiny, say 4,096 bytes,
        // and goes with the large ones so that it is shown with its own lock.
        const bool isSmall = !entry.lock && !entry.stats.partial && entry.stats.allocatedBytes < smallEntryLimit;
        (isSmall ? small : large).push_back(std::move(entry));
    }

    ScanResult result;
    for (const Measured& entry : large)
        result.items.push_back(entryItem(entry));
    if (auto item = smallLogsItem(small))
        result.items.push_back(std::move(*item));
    if (auto built = leftoversItem(leftovers, measuring)) {
        anyPartial = anyPartial || built->second.partial;
        anyOtherProblem = anyOtherProblem || (built->second.partial && !built->second.permissionDenied);
        result.items.push_back(std::move(built->first));
    }
    sortByID(result.items);

    result.partial = failure.has_value() || anyPartial;
    // Missing permission leaves the result partial without a text. The note is for other problems
    // and is added once, however many there were.
    if (failure == ListingFailure::other || anyOtherProblem)
        result.errors.push_back(someFoldersCouldNotBeRead);
    return result;
}

} // namespace sorvaline
