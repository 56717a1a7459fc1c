/*
 * Turns growth samples, scan items and the backup status into worded alerts. alerts() drops
 * samples dated after now and sorts the rest by date, which grewFast needs, and passes the last
 * one to lowFreeSpace. The checks return bare kinds, and Alert::forKind then adds the words, with
 * item titles looked up by id. Alerts come out in the order of the checks: free space, growth,
 * untouched items, backup.
 */
#include "monitor/AlertEngine.h"

#include "monitor/AlertThresholds.h"
#include "texts/Copy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace sorvaline {

namespace AlertEngine {

// Rounds down, also below zero: 47 hours give 1 day, and a date one hour after now gives -1.
qint64 wholeDays(const QDateTime& date, const QDateTime& now)
{
    const double seconds = double(date.msecsTo(now)) / 1000.0;
    return qint64(std::floor(seconds / double(AlertThresholds::secondsPerDay)));
}

std::vector<AlertKind> lowFreeSpace(const std::optional<GrowthSample>& latest)
{
    // Without usable numbers there is no alert. The check on the total also keeps the division
    // below from dividing by zero.
    if (!latest || latest->totalBytes < 1 || latest->freeBytes < 0)
        return {};
    // A larger value would overflow when multiplied by 100. So much free space needs no alert
    // anyway.
    if (latest->freeBytes > std::numeric_limits<qint64>::max() / 100)
        return {};
    // Whole percent, rounded down: 99 bytes free of 1000 give 9.
    const qint64 percent = latest->freeBytes * 100 / latest->totalBytes;
    if (percent >= AlertThresholds::lowFreePercent)
        return {};
    return {AlertKind{AlertKind::LowFreeSpace{percent}}};
}

// Expects the samples oldest first. Growth is the newest size less the first one in the window, so
// peaks in between do not count, and a key missing from the newest sample raises nothing.
std::vector<AlertKind> grewFast(const std::vector<GrowthSample>& recent, const QDateTime& now)
{
    const QDateTime windowStart = now.addSecs(-AlertThresholds::growthWindowDays * AlertThresholds::secondsPerDay);
    std::vector<const GrowthSample*> window;
    for (const GrowthSample& sample : recent)
        if (sample.date >= windowStart)
            window.push_back(&sample);
    if (window.empty())
        return {};

    struct Candidate {
        QString key;
        qint64 growth = 0;
    };
    std::vector<Candidate> candidates;
    for (const auto& [key, newest] : window.back()->sizes) {
        std::optional<qint64> first;
        int count = 0;
        for (const GrowthSample* sample : window) {
            const auto found = sample->sizes.find(key);
            if (found == sample->sizes.end())
                continue;
            if (!first)
                first = found->second;
            ++count;
        }
        // One sample alone would be compared with itself. The newest sample holds this key, so
        // first is set here, and with both sizes at zero or more the subtraction cannot overflow.
        if (count < 2 || *first < 0 || newest < 0)
            continue;
        const qint64 growth = newest - *first;
        // Growth that exactly equals growthBytes counts too.
        if (growth > AlertThresholds::growthBytes - 1)
            candidates.push_back({key, growth});
    }
    // Largest growth first; the key settles ties, so equal samples give the same order each time.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.growth != b.growth)
            return a.growth > b.growth;
        return a.key < b.key;
    });
    std::vector<AlertKind> kinds;
    for (const Candidate& candidate : candidates)
        kinds.push_back(AlertKind{AlertKind::GrewFast{candidate.key, candidate.growth}});
    return kinds;
}

// Filters first and groups afterwards, so a locked or recently used member cannot displace an
// alternative that qualifies. The candidates point into items, which must stay unchanged until the
// kinds are built.
std::vector<AlertKind> untouchedLarge(const std::vector<ScanItem>& items, const QDateTime& now)
{
    struct Candidate {
        const ScanItem* item;
        qint64 days;
    };
    // Keyed by alternative group, else by id: one alert per set of alternatives.
    std::map<QString, Candidate> kept;
    // The map sorts by key, so this keeps the order of first appearance for the stable sort to
    // fall back on.
    std::vector<QString> order;
    for (const ScanItem& item : items) {
        const auto& sources = AlertThresholds::untouchedSources;
        if (std::find(sources.begin(), sources.end(), item.source) == sources.end())
            continue;
        if (item.safety == SafetyLevel::locked || item.lockReason || item.action.is<ActionKind::ShowOnly>())
            continue;
        // Without a last-touched date the age is unknown, and the item raises no alert.
        if (item.size < AlertThresholds::untouchedBytes || !item.lastTouched)
            continue;
        const qint64 days = wholeDays(*item.lastTouched, now);
        if (days < AlertThresholds::untouchedDays)
            continue;
        // The prefix keeps an ungrouped item with the id "a" apart from a group named "a", as its
        // key becomes "id:a".
        const QString group = item.alternativeGroup ? *item.alternativeGroup : QStringLiteral("id:") + item.id;
        const auto found = kept.find(group);
        if (found == kept.end()) {
            kept.emplace(group, Candidate{&item, days});
            order.push_back(group);
            continue;
        }
        const ScanItem& held = *found->second.item;
        // The largest member speaks for its group. At equal size the smaller id wins, so the
        // choice does not depend on the order of the items.
        if (item.size > held.size || (item.size == held.size && item.id < held.id))
            found->second = Candidate{&item, days};
    }
    std::vector<Candidate> chosen;
    for (const QString& group : order)
        chosen.push_back(kept.at(group));
    std::stable_sort(chosen.begin(), chosen.end(), [](const Candidate& a, const Candidate& b) {
        if (a.item->size != b.item->size)
            return a.item->size > b.item->size;
        return a.item->id < b.item->id;
    });
    std::vector<AlertKind> kinds;
    for (const Candidate& candidate : chosen)
        kinds.push_back(AlertKind{AlertKind::UntouchedLarge{candidate.item->id, candidate.days, candidate.item->size}});
    return kinds;
}

// Speaks up only on what is known: an unchecked status, or a configured backup without a date for
// the last one, gives no alert.
std::vector<AlertKind> backup(const BackupStatus& status, const QDateTime& now)
{
    if (!status.checked)
        return {};
    if (!status.configured)
        return {AlertKind{AlertKind::BackupMissing{}}};
    if (!status.lastBackup)
        return {};
    const qint64 limitMs = AlertThresholds::backupStaleDays * AlertThresholds::secondsPerDay * 1000;
    // Compared in milliseconds and not in whole days, so a backup exactly at the limit is still
    // fine and one a millisecond older is stale.
    if (status.lastBackup->msecsTo(now) <= limitMs)
        return {};
    return {AlertKind{AlertKind::BackupStale{wholeDays(*status.lastBackup, now)}}};
}

std::vector<Alert> alerts(const std::vector<GrowthSample>& samples, const std::vector<ScanItem>& items,
                          const BackupStatus& backupStatus, const QDateTime& now)
{
    std::vector<GrowthSample> recent;
    for (const GrowthSample& sample : samples)
        if (sample.date <= now)
            recent.push_back(sample);
    // Samples with the same date keep their given order, and the last of them becomes the latest.
    std::stable_sort(recent.begin(), recent.end(),
                     [](const GrowthSample& a, const GrowthSample& b) { return a.date < b.date; });

    QHash<QString, QString> titles;
    // If an id appears twice, the first title is used.
    for (const ScanItem& item : items)
        if (!titles.contains(item.id))
            titles.insert(item.id, item.title);

    const std::optional<GrowthSample> latest = recent.empty() ? std::nullopt : std::optional(recent.back());
    std::vector<AlertKind> kinds = lowFreeSpace(latest);
    for (auto part : {grewFast(recent, now), untouchedLarge(items, now), backup(backupStatus, now)})
        kinds.insert(kinds.end(), part.begin(), part.end());

    std::vector<Alert> result;
    result.reserve(kinds.size());
    for (const AlertKind& kind : kinds)
        result.push_back(Alert::forKind(kind, titles));
    return result;
}

} // namespace AlertEngine

namespace {

QString nameOf(const QString& itemID, const QHash<QString, QString>& titles)
{
    const auto found = titles.constFind(itemID);
    return found == titles.constEnd() ? itemID : *found;
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

// Picks the words by the kind the variant holds. The alert carries the given kind along, except
// that cleanupMoved builds an equal one from the two totals.
Alert Alert::forKind(const AlertKind& kind, const QHash<QString, QString>& titles)
{
    return std::visit(
        Overloaded{
            [&](const AlertKind::GrewFast& k) {
                return Alert{kind, Copy::grewFastBody(nameOf(k.itemID, titles), k.bytesPerWeek), Copy::openListSeeHolds()};
            },
            [&](const AlertKind::LowFreeSpace& k) {
                return Alert{kind, Copy::diskFreePercent(k.percent), Copy::runScanSeeCleaned()};
            },
            [&](const AlertKind::UntouchedLarge& k) {
                return Alert{kind, Copy::untouchedLargeBody(nameOf(k.itemID, titles), k.days), Copy::reviewInList(k.bytes)};
            },
            [&](const AlertKind::BackupStale& k) {
                return Alert{kind, Copy::lastTimeMachineBackup(k.days), Copy::backUpLargeCleanup()};
            },
            [&](const AlertKind::CleanupMoved& k) { return cleanupMoved(k.quarantined, k.archived); },
            [&](const AlertKind::BackupMissing&) {
                return Alert{kind, Copy::timeMachineNotSet(), Copy::setUpBackupDisk()};
            },
        },
        kind.value);
}

// Quarantined items take the title when there are any, and archived ones then move to the body.
// With 3 quarantined and 2 archived, the title tells of the 3, and the body gives the restore
// hint, the 2 and the archive hint. Archived items alone take the title themselves.
Alert Alert::cleanupMoved(const CleanupTotals& quarantined, const CleanupTotals& archived)
{
    const AlertKind kind{AlertKind::CleanupMoved{quarantined, archived}};
    if (quarantined.count != 0) {
        const QString title = Copy::cleanupMovedBody(quarantined.count, quarantined.bytes);
        if (archived.count != 0) {
            const QString body = Copy::restoreWithin7DaysHint() + u' '
                + Copy::cleanupArchivedBody(archived.count, archived.bytes) + u' ' + Copy::restoreFromArchivesHint();
            return {kind, title, body};
        }
        return {kind, title, Copy::restoreWithin7DaysHint()};
    }
    return {kind, Copy::cleanupArchivedBody(archived.count, archived.bytes), Copy::restoreFromArchivesHint()};
}

} // namespace sorvaline
