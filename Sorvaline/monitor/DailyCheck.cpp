/*
 * Takes one check from scan to purge: start() sets the running flag and starts a scan, and run()
 * waits for it and then does the steps in order. Monitoring can be switched off during an await,
 * so isEnabled_ is asked again between steps, and a no ends the check as not completed. The date
 * of the last run comes from the growth log and is cached; it moves when a sample is saved, not
 * when the whole check completes.
 */
#include "monitor/DailyCheck.h"

#include "monitor/AlertEngine.h"
#include "monitor/AlertLedgerStore.h"
#include "monitor/GrowthStore.h"
#include "monitor/MonitoringLog.h"

#include <algorithm>
#include <cmath>

namespace sorvaline {

namespace {

constexpr qint64 historyDays = 3650;
constexpr qint64 alertWindowDays = 7;

MonitoringFailure growthFailure(const GrowthStoreError& error)
{
    return {QStringLiteral("GrowthStoreError"), error.value()};
}

// Rounds towards the past before 1970 too, where plain division would round up: -1500 ms gives
// -(2499 / 1000) = -2 s, not -1.
QDateTime wholeSecond(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 floored = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(floored, QTimeZone::utc());
}

} // namespace

DailyCheck::DailyCheck(Scanning scan, std::function<bool()> canStart, std::function<bool()> isEnabled,
                       Environment environment, MonitorPorts ports,
                       std::function<QCoro::Task<CleanupRun>(ScanReport)> cleanup, std::function<QCoro::Task<>()> purge,
                       QObject* parent)
    : QObject(parent), scan_(std::move(scan)), canStart_(std::move(canStart)), isEnabled_(std::move(isEnabled)),
      environment_(std::move(environment)), ports_(std::move(ports)), cleanup_(std::move(cleanup)),
      purge_(std::move(purge))
{
}

void DailyCheck::setRunning(bool running)
{
    if (isRunning_ == running)
        return;
    isRunning_ = running;
    Q_EMIT isRunningChanged();
}

// The flag goes up before the scan is started, so a call made from within that start gets none
// instead of a second check.
std::optional<QCoro::Task<bool>> DailyCheck::start()
{
    if (isRunning_ || !canStart_())
        return std::nullopt;
    setRunning(true);
    scan_.startScan();
    return runThenFinish();
}

QCoro::Task<bool> DailyCheck::runThenFinish()
{
    auto running = run();
    const bool completed = co_await running;
    setRunning(false);
    co_return completed;
}

// A log that cannot be read is reported and then treated as empty, so callers see no history
// rather than an error.
std::vector<GrowthSample> DailyCheck::readGrowth(qint64 days, const QDateTime& now)
{
    const GrowthStore store{environment_.stores.growthLog()};
    auto read = store.samplesSkippingCorrupt(days, now);
    if (!read) {
        logMonitoringFailure("growth history not read", growthFailure(read.error()));
        return {};
    }
    if (!read->skippedLines.empty() && !skippedLinesLogged_) {
        skippedLinesLogged_ = true;
        logMonitoringFailure("growth history not read", growthFailure(GrowthStoreError::corruptLine(read->skippedLines.front())));
    }
    return std::move(read->samples);
}

std::optional<QDateTime> DailyCheck::lastRun()
{
    const QDateTime now = ports_.now();
    // A date after now means the clock was set back since it was read: read the log again.
    if (lastRunCache_ && (!*lastRunCache_ || **lastRunCache_ <= now))
        return *lastRunCache_;
    // A sample older than this window counts as no run. The last element is taken as the newest,
    // so the store must return samples oldest first.
    const std::vector<GrowthSample> samples = readGrowth(historyDays, now);
    // Having no run is cached as well, so an empty log is not read again at each question.
    lastRunCache_ = samples.empty() ? std::optional<QDateTime>() : std::optional(samples.back().date);
    return *lastRunCache_;
}

QCoro::Task<bool> DailyCheck::run()
{
    if (scan_.hasScanTask()) {
        auto waiting = scan_.waitForScan();
        co_await waiting;
    }
    // Asked only after the wait, because the setting may have changed while the scan ran.
    if (!isEnabled_())
        co_return false;
    const std::optional<ScanReport> report = scan_.report();
    // A missing or interrupted report ends the check before anything is recorded, so lastRun()
    // keeps its earlier date.
    if (!report || report->wasInterrupted)
        co_return false;
    // One timestamp serves the sample, the alerts and the ledger, so these steps agree on when the
    // check took place.
    const QDateTime now = wholeSecond(ports_.now());
    const std::optional<DiskSpace> space = environment_.readDiskSpace(environment_.home);
    const GrowthSample sample = makeGrowthSample(*report, space, now);
    recordSample(sample);
    auto reading = ports_.readBackup();
    const BackupStatus backup = co_await reading;
    if (!isEnabled_())
        co_return false;
    // Replaced only once the backup status is in and monitoring is still on; until then current()
    // shows the alerts of the previous check.
    current_ = computeAlerts(*report, sample, backup, now);
    Q_EMIT currentChanged();
    auto posting = postAlerts(current_, now);
    const bool posted = co_await posting;
    if (!posted)
        co_return false;
    auto cleaning = cleanup_(*report);
    const CleanupRun result = co_await cleaning;
    auto purging = purge_();
    co_await purging;
    // A cleanup that quarantined or archived anything leaves the report out of date, so a new scan
    // is started; this check does not wait for it.
    if (result.quarantined.count + result.archived.count > 0)
        scan_.startScan();
    co_return true;
}

GrowthSample DailyCheck::makeGrowthSample(const ScanReport& report, const std::optional<DiskSpace>& space,
                                          const QDateTime& now)
{
    GrowthSample sample;
    sample.date = now;
    for (const ScanItem& item : report.items()) {
        if (item.size <= 0)
            continue;
        // An id that occurs twice keeps its larger size, not the sum: 300 and 500 bytes are
        // recorded as 500.
        auto [slot, inserted] = sample.sizes.emplace(item.id, item.size);
        if (!inserted)
            slot->second = std::max<qint64>(slot->second, item.size);
    }
    if (space) {
        sample.totalBytes = space->total;
        // Keeps free space within 0 and the total: with a total of 500, a reading of 700 becomes
        // 500 and one of -1 becomes 0.
        sample.freeBytes = std::min<qint64>(std::max<qint64>(space->availableForImportantUsage, 0), space->total);
    }
    return sample;
}

void DailyCheck::recordSample(const GrowthSample& sample)
{
    const GrowthStore store{environment_.stores.growthLog()};
    if (auto appended = store.append(sample); !appended) {
        logMonitoringFailure("growth sample not saved", growthFailure(appended.error()));
        return;
    }
    // Reached only after a successful append, so the cache does not claim a run that the log
    // failed to take.
    lastRunCache_ = std::optional(sample.date);
}

std::vector<RoutedAlert> DailyCheck::computeAlerts(const ScanReport& report, const GrowthSample& sample,
                                                   const BackupStatus& backup, const QDateTime& now)
{
    std::vector<GrowthSample> samples = readGrowth(alertWindowDays, now);
    // The sample is missing from the log when its append failed; adding it here lets the alerts
    // still take the current sizes into account.
    if (std::find(samples.begin(), samples.end(), sample) == samples.end())
        samples.push_back(sample);
    const std::vector<ScanItem> items = report.items();
    std::vector<RoutedAlert> routed;
    for (Alert& alert : AlertEngine::alerts(samples, items, backup, now)) {
        AlertRoute route;
        const QString* itemID = nullptr;
        // Only these two kinds are routed to an item. Other kinds, and an id the report does not
        // hold, keep an empty route.
        if (const auto* grew = std::get_if<AlertKind::GrewFast>(&alert.kind.value))
            itemID = &grew->itemID;
        else if (const auto* untouched = std::get_if<AlertKind::UntouchedLarge>(&alert.kind.value))
            itemID = &untouched->itemID;
        if (itemID) {
            const auto found = std::find_if(items.begin(), items.end(),
                                            [&](const ScanItem& item) { return item.id == *itemID; });
            if (found != items.end())
                route = AlertRoute{found->source, found->id, std::nullopt};
        }
        // The alert is moved only now because itemID points into it during the lookup above.
        routed.push_back({std::move(alert), route});
    }
    return routed;
}

// The result tells run() whether to go on to the cleanup, not whether anything was posted: with
// nothing fresh it is still true while monitoring is on.
QCoro::Task<bool> DailyCheck::postAlerts(std::vector<RoutedAlert> alerts, QDateTime now)
{
    const AlertLedgerStore store{environment_.stores.alertLedger()};
    const AlertLedger ledger = store.load();
    const std::vector<RoutedAlert> fresh = ledger.unposted(alerts, now, alertWindowDays);
    if (fresh.empty())
        co_return isEnabled_();
    // All fresh alerts are marked in one save before the first is posted; a failed save is logged
    // and the posting goes on.
    if (auto saved = store.save(ledger.markPosted(fresh, now)); !saved)
        logMonitoringFailure("alert ledger not saved", {QStringLiteral("POSIX"), saved.error().error});
    for (const RoutedAlert& alert : fresh) {
        // Asked before each post, since monitoring can be switched off while the previous one is
        // awaited.
        if (!isEnabled_())
            co_return false;
        auto posting = ports_.notifier->post(alert);
        co_await posting;
    }
    co_return isEnabled_();
}

} // namespace sorvaline
