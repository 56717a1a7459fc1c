#pragma once
// Turns a selection of scan items, or a cleanup card, into confirmed actions run one at a time through
// the action executor; keeps the rows, the summary, the cards' phases and what a card can undo.
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/Completion.h"
#include "model/ScanReport.h"
#include "monitor/BackupStatus.h"
#include "vocabulary/ActionFailure.h"
#include "vocabulary/ActionPerforming.h"
#include "viewmodels/ActionSummary.h"
#include "viewmodels/ApplyProgress.h"
#include "viewmodels/CardJob.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/CardRun.h"
#include "viewmodels/ConfirmRequest.h"
#include "viewmodels/ItemFilter.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/RowStatus.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/ScanViewModel.h"
#include <qcoro/qcorotask.h>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#endif

namespace sorvaline {

// The items that still match the report, as the report has them now, and those that changed.
struct RevalidatedItems {
    std::vector<ScanItem> current;
    std::vector<ScanItem> changed;
};
RevalidatedItems revalidateItems(const std::vector<ScanItem>& items, const std::optional<ScanReport>& report);

class ActionViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // What the shared selection bar reads and writes when a page hands it this model directly.
    Q_PROPERTY(QStringList selection READ selectionIDs WRITE setSelectionIDs NOTIFY selectionChanged)

public:
    using ExecutorResult = Attempt<std::shared_ptr<ActionPerforming>>;

    struct Ports {
        // Yields the shared executor; built at most once by the application.
        std::function<QCoro::Task<ExecutorResult>()> makeExecutor;
        // Never fails: an unknown status is notChecked.
        std::function<QCoro::Task<BackupStatus>()> readBackup;
        std::function<QDateTime()> now;
        // Absent: cards cannot be undone.
        std::shared_ptr<SafetyNetAccessing> safetyNet;
    };

    ActionViewModel(ScanViewModel& scan, Ports ports, QObject* parent = nullptr);

    const ItemSelection& selection() const { return selection_; }
    const std::optional<ConfirmRequest>& confirmRequest() const { return confirmRequest_; }
    const std::optional<ApplyProgress>& progress() const { return progress_; }
    bool isRunning() const { return isRunning_; }
    const std::map<QString, RowStatus>& rowStatus() const { return rowStatus_; }
    const std::optional<ActionSummary>& summary() const { return summary_; }
    const std::optional<QString>& preparationError() const { return preparationError_; }
    const std::optional<BackupStatus>& backupStatus() const { return backupStatus_; }
    const std::map<CardKey, CardPhase>& cardPhases() const { return cardPhases_; }
    const std::map<CardKey, QString>& cardBackupReminders() const { return cardBackupReminders_; }
    const std::map<CardKey, CardJob>& cardJobs() const { return cardJobs_; }
    bool isPreparing() const { return isPreparing_; }
    CardPhase cardPhase(const CardKey& key) const;

    // Ids of a report's items that the sections' filters hide; installed by the application.
    std::function<QSet<QString>(const ScanReport&, const QDateTime&)> hiddenByFilter;

    bool isBusy() const;

    // The selection bar's calls, with the items as QML holds them.
    QStringList selectionIDs() const;
    void setSelectionIDs(const QStringList& ids);
    Q_INVOKABLE void apply(const QVariant& items);
    Q_INVOKABLE void preloadBackupStatus(const QVariant& items);
    Q_INVOKABLE QString selectionBackupReminder(const QVariant& items) const;

    void setSelection(ItemSelection selection);
    // Deselects the given items that the filter hides at the date; other selected ids stay.
    void dropHiddenFromSelection(const ItemFilter& filter, const std::vector<ScanItem>& items, const QDateTime& date);
    void setConfirmRequest(std::optional<ConfirmRequest> request);
    // The selection bar's dismissal of the last outcome.
    void dismissApplyStatus();

    void handleScanReport(const ScanReport& report);

    QCoro::Task<> apply(std::vector<ScanItem> items);
    QCoro::Task<> confirm();
    QCoro::Task<BackupStatus> currentBackupStatus();
    QCoro::Task<> preloadBackupStatus(std::vector<ScanItem> items);
    std::optional<QString> selectionBackupReminder(const std::vector<ScanItem>& items) const;
    // Returns when no batch runs.
    QCoro::Task<> waitForBatch();

    QCoro::Task<> trashCard(CardKey key, std::vector<ScanItem> items);
    void cancelCard(const CardKey& key);
    QCoro::Task<> confirmCard(CardKey key, ConfirmKind kind);
    QCoro::Task<> undoCard(CardKey key);
    void refreshCards(const ScanReport& report);

Q_SIGNALS:
    void selectionChanged();
    void confirmRequestChanged();
    void progressChanged();
    void isRunningChanged();
    void rowStatusChanged();
    void summaryChanged();
    void preparationErrorChanged();
    void backupStatusChanged();
    void cardPhasesChanged();
    void cardBackupRemindersChanged();
    void isPreparingChanged();
    void isBusyChanged();

private:
    struct BackupRead {
        Completion done;
        BackupStatus value;
    };

    QCoro::Task<> prepareApply(std::vector<ScanItem> items);
    QCoro::Task<> runBatch(std::vector<ScanItem> items, QSet<QString> confirmedIDs);
    void beginBatch(const std::vector<ScanItem>& current, const std::vector<ScanItem>& changed);
    QCoro::Task<ActionSummary> applyItem(ScanItem item, std::shared_ptr<ActionPerforming> executor, bool confirmed,
                                         ActionSummary summary);
    void finishListRun(const ActionSummary& summary, const std::vector<ScanItem>& items);
    void endBatch();
    QCoro::Task<> rescan();
    static QCoro::Task<> readBackupInto(std::shared_ptr<BackupRead> read,
                                        std::function<QCoro::Task<BackupStatus>()> readBackup);

    void applyCardEvent(const CardEvent& event, const CardKey& key);
    QCoro::Task<> prepareCard(CardKey key, std::vector<ScanItem> items);
    QCoro::Task<> runCard(CardKey key, ConfirmKind kind, std::vector<ScanItem> kept, std::vector<ScanItem> changed);
    QCoro::Task<CardRun> applyCardItem(ScanItem item, CardKey key, std::shared_ptr<ActionPerforming> executor,
                                       bool confirmed, CardRun run);
    void finishCardRun(const CardKey& key, const CardRun& run, const std::vector<ScanItem>& items);
    void removeCardJob(const CardKey& key);
    void removeCardReminder(const CardKey& key);
    void removeDoneFromSelection(const std::vector<ScanItem>& items);

    void setRowStatus(const QString& id, RowStatus status);
    void setRowStatuses(std::map<QString, RowStatus> statuses);
    void setProgress(std::optional<ApplyProgress> progress);
    void setRunning(bool running);
    void setSummary(std::optional<ActionSummary> summary);
    void setPreparationError(std::optional<QString> error);
    void setBackupStatus(std::optional<BackupStatus> status);
    void setPreparing(bool preparing);
    void refreshBusy();

    ScanViewModel& scan_;
    Ports ports_;

    ItemSelection selection_;
    std::optional<ConfirmRequest> confirmRequest_;
    std::optional<ApplyProgress> progress_;
    bool isRunning_ = false;
    std::map<QString, RowStatus> rowStatus_;
    std::optional<ActionSummary> summary_;
    std::optional<QString> preparationError_;
    std::optional<BackupStatus> backupStatus_;
    std::map<CardKey, CardPhase> cardPhases_;
    std::map<CardKey, QString> cardBackupReminders_;
    std::map<CardKey, CardJob> cardJobs_;
    std::shared_ptr<BackupRead> backupRead_;
    std::shared_ptr<Completion> batchEnd_;
    bool isPreparing_ = false;
    bool wasBusy_ = false;
};

} // namespace sorvaline
