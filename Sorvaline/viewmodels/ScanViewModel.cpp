/*
 * Runs one scan at a time as a coroutine, with the scan itself and the listing of folders on the
 * thread pool. startScan clears the partial figures and draws a new token; per-source results are
 * posted back and applied only while that token is current. The finished report then replaces the
 * partial results, the roots are listed, listeners are told and the disk measurement starts. A set
 * scanTask_ marks the run as in flight for startScan, cancelScan and waitForScan alike.
 */
#include "viewmodels/ScanViewModel.h"

#include "async/GuiThread.h"
#include "scan/ScanContext.h"
#include "viewmodels/PropertyUpdate.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <system_error>

namespace sorvaline {

namespace {

const QString developerModeKey = QStringLiteral("developerMode");

// Developer mode defaults to on where an agent or Xcode is present.
bool hasAgentOrXcode(const std::filesystem::path& home, const std::filesystem::path& xcodeAppURL)
{
    // With an error_code, exists does not throw on a path it cannot examine; it answers false, and
    // the folder counts as absent.
    std::error_code error;
    return std::filesystem::exists(home / ".claude", error) || (!xcodeAppURL.empty() && std::filesystem::exists(xcodeAppURL, error));
}

} // namespace

ScanOptions scanOptionsFromPreferences(const ScanPreferences& preferences)
{
    const ScanOptions standard;
    // Clamps the 64-bit value before narrowing it to int, so a huge stored number ends at high
    // instead of wrapping. The fallback passes through the same clamp.
    const auto integer = [&](const char* key, int fallback, int low, int high) {
        std::int64_t value = fallback;
        if (preferences.intValue)
            if (const auto stored = preferences.intValue(QString::fromLatin1(key)))
                value = *stored;
        return int(std::clamp<std::int64_t>(value, low, high));
    };
    ScanOptions options;
    options.idleDays = integer("idleDays", standard.idleDays, ScanOptions::idleDaysMin, ScanOptions::idleDaysMax);
    options.worktreeStaleDays = integer("worktreeStaleDays", standard.worktreeStaleDays,
                                        ScanOptions::worktreeStaleDaysMin, ScanOptions::worktreeStaleDaysMax);
    options.githubMergeCheck = standard.githubMergeCheck;
    if (preferences.boolValue)
        if (const auto stored = preferences.boolValue(QStringLiteral("githubMergeCheck")))
            options.githubMergeCheck = *stored;
    return options;
}

ScanViewModel::ScanViewModel(Ports ports, ScanPreferences preferences, QThreadPool* pool, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), preferences_(std::move(preferences)), pool_(pool),
      accounting_(new AccountingViewModel(ports_.accounting, pool, this))
{
    std::optional<bool> stored;
    if (preferences_.boolValue)
        stored = preferences_.boolValue(developerModeKey);
    // A stored false wins over what is found on disk; the disk is looked at only when nothing is
    // stored.
    developerMode_ = stored ? *stored : hasAgentOrXcode(ports_.home, ports_.xcodeAppURL);
}

ScanViewModel::~ScanViewModel()
{
    // A scan still running ends at once; its task ends without touching this object.
    scanStop_.request_stop();
    accountingStop_.request_stop();
}

void ScanViewModel::startScan()
{
    // A start during a run is ignored, not queued.
    if (scanTask_)
        return;
    // A measurement of the previous report is asked to stop before the new scan begins.
    accountingStop_.request_stop();
    scanToken_ = QUuid::createUuid();
    setScanning(true);
    if (!progress_.empty()) {
        progress_.clear();
        Q_EMIT progressChanged();
    }
    if (!partialResults_.empty()) {
        partialResults_.clear();
        Q_EMIT partialResultsChanged();
    }
    // Only the running totals are emptied. report_ and reportTotals_ keep the last finished scan
    // until the new one replaces them.
    setTotals(std::nullopt);
    scanTask_ = std::make_shared<Completion>();
    // A stop source that was asked to stop stays that way, so each run needs a fresh one. It must
    // be in place before runScan starts, which takes its token from it.
    scanStop_ = std::stop_source();
    tasks_.start(runScan(scanToken_), "scan");
}

QCoro::Task<> ScanViewModel::runScan(QUuid token)
{
    QPointer<ScanViewModel> self(this);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    readDiskSpace();
    ScanContext context = ScanContext::make(ports_.home, ports_.scanShell, ports_.processes, now, developerMode_,
                                            scanOptionsFromPreferences(preferences_), std::nullopt, ports_.layout);
    // The totals the scan takes, handed to the disk measurement that follows it.
    const auto measured = std::make_shared<MeasureCache>();
    context.measured = measured;
    // The pool work gets its own copies and shared pointers and captures no this, since the model
    // may be gone before the scan returns.
    const std::shared_ptr<ScanRunner> runner = ports_.runner;
    const std::stop_token stop = scanStop_.get_token();
    ScanRunner::Progress progress = [self, token, now](SourceID source, const ScanResult& result) {
        ScanViewModel* target = self.data();
        if (!target)
            return;
        postTo(target, [self, source, result, token, now] {
            if (self)
                self->applySourceResult(source, result, token, now);
        });
    };
    QFuture<ScanReport> scanning = QtConcurrent::run(pool_, [runner, context, stop, progress] {
        return runner->scan(context, stop, progress);
    });
    auto scanned = tasks_.guard(std::move(scanning));
    ScanReport report = co_await scanned;

    if (updateField(report_, report))
        Q_EMIT reportChanged();
    if (updateField(partialResults_, report.results))
        Q_EMIT partialResultsChanged();
    bool grew = false;
    // The insert stands left of the ||, so it runs for every source; the other way round, the
    // first new source would cut off the inserts after it.
    for (const auto& [source, result] : report.results)
        grew = progress_.insert(source).second || grew;
    if (grew)
        Q_EMIT progressChanged();
    const ScanTotals totals = ScanTotals::fromReport(report);
    setTotals(totals);
    if (updateField(reportTotals_, std::optional<ScanTotals>(totals)))
        Q_EMIT reportTotalsChanged();
    readDiskSpace();

    const auto rootsOf = ports_.yourFilesRoots;
    const auto otherUsers = ports_.otherUsers;
    const std::filesystem::path home = ports_.home;
    QFuture<std::vector<std::filesystem::path>> listing = QtConcurrent::run(pool_, [rootsOf, otherUsers, home] {
        return rootsOf ? rootsOf(home, otherUsers ? otherUsers() : std::vector<std::filesystem::path>{})
                       : std::vector<std::filesystem::path>{};
    });
    auto listed = tasks_.guard(std::move(listing));
    std::vector<std::filesystem::path> roots = co_await listed;

    if (updateField(yourFilesRoots_, std::move(roots)))
        Q_EMIT yourFilesRootsChanged();
    setScanning(false);
    // The run is closed before reportFinished goes out, so listeners find isScanning_ false and
    // scanTask_ empty. The local pointer keeps the completion for those already waiting on it.
    const std::shared_ptr<Completion> finished = std::exchange(scanTask_, nullptr);
    // A reader may let this model go.
    QPointer<ScanViewModel> alive(this);
    Q_EMIT reportFinished(report);
    if (!alive)
        co_return;
    // The old source may have been stopped by startScan, and its token would end the new
    // measurement at once.
    accountingStop_ = std::stop_source();
    accounting_->startMeasure(report, accountingStop_.get_token(), measured);
    // Waiters go on once the measurement has been started, not once it is done.
    finished->complete();
}

void ScanViewModel::applySourceResult(SourceID source, const ScanResult& result, const QUuid& token,
                                      const QDateTime& startedAt)
{
    // Posted results can arrive late: the flag drops one that comes after scanning ended, the
    // token one that belongs to an earlier run.
    if (!isScanning_ || token != scanToken_)
        return;
    if (updateField(partialResults_[source], result))
        Q_EMIT partialResultsChanged();
    if (progress_.insert(source).second)
        Q_EMIT progressChanged();
    // The totals are counted anew over all partial results instead of added to, so a source that
    // reports twice replaces its first figures and is not counted double.
    const ScanReport soFar{partialResults_, startedAt, QDateTime::currentDateTimeUtc(), false};
    setTotals(ScanTotals::fromReport(soFar));
}

void ScanViewModel::cancelScan()
{
    // Only asks. The run still comes back through runScan, which stores the report the runner
    // returns and clears scanTask_.
    if (scanTask_)
        scanStop_.request_stop();
}

void ScanViewModel::setDeveloperMode(bool on)
{
    setDeveloperModeValue(on);
    if (preferences_.setBool)
        preferences_.setBool(developerModeKey, on);
}

void ScanViewModel::setDeveloperModeValue(bool on)
{
    if (updateField(developerMode_, on))
        Q_EMIT developerModeChanged();
}

QCoro::Task<> ScanViewModel::waitForScan()
{
    // The local copy keeps the completion alive during the wait, as runScan empties scanTask_
    // before completing it.
    if (const std::shared_ptr<Completion> running = scanTask_)
        co_await *running;
}

void ScanViewModel::readDiskSpace()
{
    // Without a reader the value becomes empty, replacing an earlier reading.
    std::optional<DiskSpace> space = ports_.readDiskSpace ? ports_.readDiskSpace(ports_.home) : std::nullopt;
    if (updateField(diskSpace_, std::move(space)))
        Q_EMIT diskSpaceChanged();
}

void ScanViewModel::setScanning(bool scanning)
{
    if (updateField(isScanning_, scanning))
        Q_EMIT isScanningChanged();
}

void ScanViewModel::setTotals(std::optional<ScanTotals> totals)
{
    if (updateField(totals_, std::move(totals)))
        Q_EMIT totalsChanged();
}

} // namespace sorvaline
