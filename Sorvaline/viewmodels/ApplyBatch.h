#pragma once
// The batch that the list and the cards share: whether one runs, its progress and row statuses, the
// executor it runs with, the one per-item step, the waiters for its end, and the rescan after it.
// GUI thread only.
#include <QObject>
#include <QString>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/Completion.h"
#include "async/OwnedTasks.h"
#include "model/ScanItem.h"
#include "vocabulary/ActionPerforming.h"
#include "viewmodels/ApplyProgress.h"
#include "viewmodels/BackupStatusReader.h"
#include "viewmodels/ItemStep.h"
#include "viewmodels/RowStatus.h"
#include "viewmodels/ScanViewModel.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class ApplyBatch : public QObject {
    Q_OBJECT

public:
    using ExecutorResult = Attempt<std::shared_ptr<ActionPerforming>>;
    // Yields the shared executor; none: every batch fails to start.
    using MakeExecutor = std::function<QCoro::Task<ExecutorResult>()>;

    ApplyBatch(ScanViewModel& scan, BackupStatusReader& backup, MakeExecutor makeExecutor, QObject* parent = nullptr);

    // An apply or a card is being prepared: checked, read up, waiting for consent.
    bool isPreparing() const { return isPreparing_; }
    void setPreparing(bool preparing);
    bool isRunning() const { return isRunning_; }
    const std::optional<ApplyProgress>& progress() const { return progress_; }
    const std::map<QString, RowStatus>& rowStatus() const { return rowStatus_; }

    // Running from here on: every current item waits, every changed one has failed.
    void begin(const std::vector<ScanItem>& current, const std::vector<ScanItem>& changed);
    // Resumes every waiter; the backup status read for the batch is let go.
    void end();
    // Returns when no batch runs.
    QCoro::Task<> waitForEnd();

    QCoro::Task<ExecutorResult> executor();
    // Item `index` of `total` is about to run.
    void advance(int index, int total, const QString& title);
    // Runs one item: its row runs and then shows the result, and what it freed reaches the accounting.
    QCoro::Task<ItemStep> runItem(ScanItem item, std::shared_ptr<ActionPerforming> executor, bool confirmed,
                                  ItemStep::ChangedRefusal changed);
    // After the scan in flight, if any, a new scan.
    QCoro::Task<> rescan();

    void clearRows();
    void setRowStatus(const QString& id, RowStatus status);

Q_SIGNALS:
    // A batch started, before its rows are set: the last batch's outcome no longer stands.
    void begun();
    void isPreparingChanged();
    void isRunningChanged();
    void progressChanged();
    void rowStatusChanged();

private:
    // Row statuses last until the report after the one the batch's rescan brings.
    void reportFinished();
    void setProgress(std::optional<ApplyProgress> progress);
    void setRunning(bool running);

    ScanViewModel& scan_;
    BackupStatusReader& backup_;
    MakeExecutor makeExecutor_;
    bool isPreparing_ = false;
    bool isRunning_ = false;
    std::optional<ApplyProgress> progress_;
    std::map<QString, RowStatus> rowStatus_;
    bool rowsAwaitRescan_ = false;
    bool rescanStarted_ = false;
    std::shared_ptr<Completion> ended_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
