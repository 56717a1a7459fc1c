/*
 * Keeps the state of one batch of actions: the running flag, the progress, a status for each row
 * and the moment the batch ends. A batch goes through begin, then runItem and advance for its
 * items, then end, which wakes whoever is in waitForEnd. rowsAwaitRescan_ and rescanStarted_ then
 * decide which finished scan leaves the statuses standing and which clears them.
 */
#include "viewmodels/ApplyBatch.h"

#include "texts/CopyActions.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/PropertyUpdate.h"

namespace sorvaline {

ApplyBatch::ApplyBatch(ScanViewModel& scan, BackupStatusReader& backup, MakeExecutor makeExecutor, QObject* parent)
    : QObject(parent), scan_(scan), backup_(backup), makeExecutor_(std::move(makeExecutor))
{
    // The signal also fires when a scan stops, hence the isScanning test. A start during the batch
    // is not counted, since begin cleared rowsAwaitRescan_.
    connect(&scan_, &ScanViewModel::isScanningChanged, this, [this] {
        if (scan_.isScanning() && rowsAwaitRescan_)
            rescanStarted_ = true;
    });
    connect(&scan_, &ScanViewModel::reportFinished, this, &ApplyBatch::reportFinished);
}

void ApplyBatch::reportFinished()
{
    if (isRunning_)
        return;
    // A scan that was under way when the batch ended reports on the disk before it.
    if (rowsAwaitRescan_) {
        // Say scan A is running when the batch ends and scan B starts later. A's report changes
        // nothing, B's report ends the wait but keeps the rows, and the report after B clears
        // them.
        if (rescanStarted_)
            rowsAwaitRescan_ = false;
        return;
    }
    // The statuses told what the last batch did to the disk that scan found; a newer scan finds
    // another (a restored item is back, a cache grew again).
    clearRows();
}

void ApplyBatch::setPreparing(bool preparing)
{
    if (updateField(isPreparing_, preparing))
        Q_EMIT isPreparingChanged();
}

void ApplyBatch::begin(const std::vector<ScanItem>& current, const std::vector<ScanItem>& changed)
{
    rowsAwaitRescan_ = false;
    setRunning(true);
    Q_EMIT begun();
    std::map<QString, RowStatus> statuses;
    // try_emplace keeps the first entry, so an item in both lists stays waiting and a repeated id
    // gets one row.
    for (const ScanItem& item : current)
        statuses.try_emplace(item.id, RowStatus::waiting());
    for (const ScanItem& item : changed)
        statuses.try_emplace(item.id, RowStatus::failed(ApplyText::changedNothingDone()));
    if (updateField(rowStatus_, std::move(statuses)))
        Q_EMIT rowStatusChanged();
    // A completion left from a begin without an end is kept, so those already waiting on it are
    // still woken.
    if (!ended_)
        ended_ = std::make_shared<Completion>();
}

void ApplyBatch::end()
{
    // The statuses stand beside the report of the scan that follows the batch.
    rowsAwaitRescan_ = !rowStatus_.empty();
    rescanStarted_ = false;
    setProgress(std::nullopt);
    setRunning(false);
    backup_.forget();
    // The member is emptied before the waiters wake, so one that begins a new batch gets a fresh
    // completion. isRunning_ is already false by then.
    if (const std::shared_ptr<Completion> ended = std::exchange(ended_, nullptr))
        ended->complete();
}

QCoro::Task<> ApplyBatch::waitForEnd()
{
    if (!isRunning_ || !ended_)
        co_return;
    // The local copy keeps the completion alive after end drops the member.
    const std::shared_ptr<Completion> ended = ended_;
    co_await *ended;
}

QCoro::Task<ApplyBatch::ExecutorResult> ApplyBatch::executor()
{
    // A missing factory comes back as a failure value that the caller can report, not as an
    // exception.
    if (!makeExecutor_)
        co_return ExecutorResult(ActionFailure(OtherFailure{QStringLiteral("no executor")}));
    auto building = tasks_.guard(makeExecutor_());
    co_return co_await building;
}

void ApplyBatch::advance(int index, int total, const QString& title)
{
    setProgress(ApplyProgress{index, total, title});
}

// The item and the executor are taken by value, so the coroutine holds its own copies across the
// wait. The step made from the outcome then feeds the row, the accounting and the caller alike.
QCoro::Task<ItemStep> ApplyBatch::runItem(ScanItem item, std::shared_ptr<ActionPerforming> executor, bool confirmed,
                                         ItemStep::ChangedRefusal changed)
{
    setRowStatus(item.id, RowStatus::running());
    auto performing = tasks_.guard(executor->perform(item, confirmed));
    const Attempt<ActionOutcome> attempt = co_await performing;
    const ItemStep step = ItemStep::from(attempt.result, changed);
    setRowStatus(item.id, step.rowStatus());
    scan_.accounting().recordFreed(step.freedParts(item), item.bucket());
    co_return step;
}

QCoro::Task<> ApplyBatch::rescan()
{
    // A scan under way may have read the disk before the batch finished, so it is waited out and a
    // new one started.
    auto waiting = tasks_.guard(scan_.waitForScan());
    co_await waiting;
    scan_.startScan();
}

void ApplyBatch::clearRows()
{
    if (updateField(rowStatus_, std::map<QString, RowStatus>{}))
        Q_EMIT rowStatusChanged();
}

// An id that begin did not list gets a row here too.
void ApplyBatch::setRowStatus(const QString& id, RowStatus status)
{
    // One entry changed in place always notifies.
    rowStatus_[id] = std::move(status);
    Q_EMIT rowStatusChanged();
}

void ApplyBatch::setProgress(std::optional<ApplyProgress> progress)
{
    if (updateField(progress_, std::move(progress)))
        Q_EMIT progressChanged();
}

void ApplyBatch::setRunning(bool running)
{
    if (updateField(isRunning_, running))
        Q_EMIT isRunningChanged();
}

} // namespace sorvaline
