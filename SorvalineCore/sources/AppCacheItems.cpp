/*
 * Measures the listed cache folders and turns them into items. make locks folders of running apps
 * and those it was denied access to, drops empty ones, and splits the rest between items of their
 * own and one combined item; the leftovers and macOS's caches follow as one item each. Every item
 * is put together by itemOf. The result's partial flag and message are worked out last, from the
 * stats kept beside each item and the listing's own failure.
 */
#include "sources/AppCacheItems.h"

#include "model/ByteCount.h"
#include "scan/ScanItemBuilder.h"
#include "sources/ItemOrder.h"
#include "sources/SourceHelpers.h"
#include "system/SizeMeasurer.h"
#include "texts/Copy.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyEverydaySources.h"

namespace sorvaline {

namespace {

const QSet<QString>& reservedIDs()
{
    static const QSet<QString> ids{QStringLiteral("appCaches.small"), QStringLiteral("appCaches.leftovers"),
                                   QStringLiteral("appCaches.macOS")};
    return ids;
}

// In allocated bytes: a folder of 999,999 is small, one of exactly 1,000,000 gets its own item.
constexpr std::int64_t smallCacheLimit = 1'000'000;

// AppCacheListing::ofLayout looks up the layout's tool places under these same two texts.
const QString libraryPattern = QStringLiteral("appCaches.thirdParty");
const QString containerPattern = QStringLiteral("appCaches.container");

// The leftovers item or the macOS caches item, before measuring.
struct FixedItem {
    QString id;
    QString title;
    std::vector<std::filesystem::path> urls;
    QString what;
    QString ifRemoved;
    ActionKind action;
};

// A cache folder with its size, before it is decided whether it gets an item of its own or joins
// the combined one.
struct Measured {
    CacheFolder folder;
    DirectoryStats stats;
    // Set by make for a running app or denied access; it forces the folder into an item of its
    // own.
    std::optional<QString> lock;
};

// The stats stay beside the finished item because make still needs their partial and
// permissionDenied flags for the result.
struct Built {
    ScanItem item;
    DirectoryStats stats;
};

ScanItem itemOf(QString id, QString title, std::vector<std::filesystem::path> urls, const DirectoryStats& stats,
                ActionKind action, QString what, QString ifRemoved, SafetyLevel safety,
                std::optional<QString> lock = std::nullopt)
{
    return ScanItemBuilder(SourceID::appCaches, std::move(id), std::move(title))
        .urls(std::move(urls))
        .measured(stats)
        .safety(safety)
        .action(std::move(action))
        .explanation(std::move(what), std::move(ifRemoved))
        .lockedBecause(std::move(lock))
        .build();
}

QString folderID(const CacheFolder& folder)
{
    if (folder.kind == CacheFolder::Kind::container)
        return QStringLiteral("appCaches.container.") + folder.name;
    QString id = QStringLiteral("appCaches.") + folder.name;
    // Keeps library folders off the fixed IDs and the containers' prefix: a folder named "small"
    // becomes "appCaches.small.folder" instead of taking the combined item's ID, and "container.x"
    // becomes "appCaches.container.x.folder".
    if (reservedIDs().contains(id) || id.startsWith(QLatin1String("appCaches.container.")))
        id += QStringLiteral(".folder");
    return id;
}

Built folderItem(const Measured& measured)
{
    const CacheFolder& folder = measured.folder;
    std::optional<QString> lock = measured.lock;
    // A lock from make, for a running app or denied access, takes precedence; this one covers
    // folders partly read for some other cause.
    if (!lock && measured.stats.partial)
        lock = Copy::filesCouldNotRead();
    ScanItem item;
    switch (folder.kind) {
    case CacheFolder::Kind::library:
        item = itemOf(folderID(folder), folder.name, {folder.url}, measured.stats,
                      ActionKind::removeRegenerable(libraryPattern), Copy::temporaryFilesAppKeeps(),
                      Copy::appRebuildsCacheNext(), SafetyLevel::green, std::move(lock));
        break;
    case CacheFolder::Kind::container:
        item = itemOf(folderID(folder), folder.name, {folder.url}, measured.stats,
                      ActionKind::removeRegenerable(containerPattern), Copy::temporaryFilesSandboxedApp(),
                      Copy::appRebuildsCacheNext(), SafetyLevel::green, std::move(lock));
        break;
    // The one kind that goes to quarantine and is rated yellow; the two above are removed as
    // regenerable and rated green.
    case CacheFolder::Kind::kept:
        item = itemOf(folderID(folder), folder.name, {folder.url}, measured.stats, ActionKind::quarantine(),
                      Copy::filesDeveloperToolKeeps(), Copy::toolNotGetFiles(), SafetyLevel::yellow, std::move(lock));
        break;
    }
    return Built{std::move(item), measured.stats};
}

// Adds up the sizes and keeps the newest modification time: folders of 300,000 and 450,000 bytes
// show as 750,000. No lock and no partial flag are carried over, which holds only because make
// passes in nothing but unlocked, fully measured folders.
std::optional<Built> smallItem(const std::vector<Measured>& small)
{
    if (small.empty())
        return std::nullopt;
    DirectoryStats stats;
    std::vector<std::filesystem::path> urls;
    for (const Measured& m : small) {
        urls.push_back(m.folder.url);
        stats.allocatedBytes = saturatingAdd(stats.allocatedBytes, m.stats.allocatedBytes);
        // A folder without a known time leaves the result as it is, and the first known time is
        // taken without a comparison.
        if (m.stats.newestModification
            && (!stats.newestModification || *m.stats.newestModification > *stats.newestModification))
            stats.newestModification = m.stats.newestModification;
    }
    ScanItem item = itemOf(QStringLiteral("appCaches.small"), Copy::smallAppCachesTitle(), std::move(urls), stats,
                           ActionKind::removeRegenerable(libraryPattern), Copy::smallCachesCombinedNote(),
                           Copy::appRebuildsCacheNext(), SafetyLevel::green);
    return Built{std::move(item), stats};
}

// Measures the locations as one; none when there is nothing there.
std::optional<DirectoryStats> measuredFixed(const FixedItem& fixed, const Measuring& measuring)
{
    if (fixed.urls.empty())
        return std::nullopt;
    const DirectoryStats stats = measureItem(fixed.urls, measuring);
    // A partial measure of 0 bytes still counts as something there, since the unread files may
    // have a size; only a complete 0 yields no item.
    if (!stats.partial && stats.allocatedBytes < 1)
        return std::nullopt;
    return stats;
}

std::optional<Built> build(const FixedItem& fixed, const Measuring& measuring)
{
    const auto stats = measuredFixed(fixed, measuring);
    if (!stats)
        return std::nullopt;
    // The level follows from the action, so callers do not pass one: quarantine is yellow,
    // show-only is locked, anything else is green.
    SafetyLevel safety = SafetyLevel::green;
    if (fixed.action.is<ActionKind::Quarantine>())
        safety = SafetyLevel::yellow;
    else if (fixed.action.is<ActionKind::ShowOnly>())
        safety = SafetyLevel::locked;
    ScanItem item = itemOf(fixed.id, fixed.title, fixed.urls, *stats, fixed.action, fixed.what, fixed.ifRemoved, safety,
                           stats->partial ? std::optional<QString>(Copy::filesCouldNotRead()) : std::nullopt);
    return Built{std::move(item), *stats};
}

// Unlike build, gives the locked level whatever the action or the measure, and takes the reason
// from sizeOnlyNote instead of only locking partly read folders.
std::optional<Built> buildShowOnly(const FixedItem& fixed, const Measuring& measuring)
{
    const auto stats = measuredFixed(fixed, measuring);
    if (!stats)
        return std::nullopt;
    ScanItem item = itemOf(fixed.id, fixed.title, fixed.urls, *stats, fixed.action, fixed.what, fixed.ifRemoved,
                           SafetyLevel::locked, sizeOnlyNote(*stats).lockReason);
    return Built{std::move(item), *stats};
}

// Leftovers are gathered only by AppCacheListing::cacheFolder, so they lie directly in a library
// cache folder and go under the library pattern.
std::optional<Built> leftoversItem(const std::vector<std::filesystem::path>& urls, const Measuring& measuring)
{
    return build(FixedItem{QStringLiteral("appCaches.leftovers"), Copy::leftoversTitle(), urls,
                      Copy::filesEarlierCleanupMoved(), Copy::removedNowNothingElse(),
                      ActionKind::removeRegenerable(libraryPattern)}, measuring);
}

std::optional<Built> macOSItem(const std::vector<std::filesystem::path>& urls, const Measuring& measuring)
{
    return buildShowOnly(FixedItem{QStringLiteral("appCaches.macOS"), Copy::macOSCachesTitle(), urls,
                              Copy::macOSManagesClearsSpace(), Copy::showsSizeOnlyNote(),
                              ActionKind::showOnly()}, measuring);
}

} // namespace

ScanResult AppCacheItems::make(const AppCacheListing& listing, const QSet<QString>& runningBundleIDs,
                               const Measuring& measuring)
{
    const std::vector<DirectoryStats> measured = measureLeadingPaths(
        listing.folders.size(), measuring,
        [&](std::size_t i) -> const std::filesystem::path& { return listing.folders[i].url; });
    std::vector<Measured> own;
    std::vector<Measured> small;
    // Bounded by what was measured, not by what was listed: after a stop there may be fewer stats
    // than folders. Index i means the same folder in both, and folders without stats get no item.
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const CacheFolder& folder = listing.folders[i];
        Measured m{folder, measured[i], std::nullopt};
        // The set is in lower case, so the name is lowered as well; otherwise a folder
        // "Com.Example.App" would miss the running "com.example.app" and stay unlocked.
        if (runningBundleIDs.contains(folder.name.toLower()))
            m.lock = Copy::appRunningLock(folder.name);
        else if (m.stats.partial && m.stats.permissionDenied)
            m.lock = Copy::filesCouldNotReadSize();
        // Nothing can be gained from a fully read folder of 0 bytes, even if its app is running. A
        // partly read one stays, as its 0 may only mean that nothing could be read.
        if (!m.stats.partial && m.stats.allocatedBytes == 0)
            continue;
        // Only library folders that are unlocked, fully measured and below the limit are combined.
        // An item has a single lock, so a 300,000-byte folder of a running app needs its own item
        // to show the reason without locking all the small ones.
        const bool isOwn = folder.kind != CacheFolder::Kind::library || m.lock || m.stats.partial
            || m.stats.allocatedBytes >= smallCacheLimit;
        (isOwn ? own : small).push_back(std::move(m));
    }

    std::vector<Built> built;
    for (const Measured& m : own)
        built.push_back(folderItem(m));
    // The order here has no effect on the result, since sortByID arranges all items below.
    for (auto extra : {smallItem(small), leftoversItem(listing.leftovers, measuring), macOSItem(listing.apple, measuring)})
        if (extra)
            built.push_back(std::move(*extra));

    ScanResult result;
    bool anyPartial = false;
    bool anyOtherProblem = false;
    for (Built& b : built) {
        anyPartial = anyPartial || b.stats.partial;
        // Denied access alone makes the result partial without the general message; a partial
        // measure with any other cause adds it.
        anyOtherProblem = anyOtherProblem || (b.stats.partial && !b.stats.permissionDenied);
        result.items.push_back(std::move(b.item));
    }
    sortByID(result.items);
    // The stop is asked for separately because folders it kept from being measured left no item
    // that could tell of it.
    result.partial = listing.failure.has_value() || anyPartial || measuring.stop.stop_requested();
    if (listing.failure == ListingFailure::other || anyOtherProblem)
        result.errors.push_back(someFoldersCouldNotBeRead);
    return result;
}

} // namespace sorvaline
