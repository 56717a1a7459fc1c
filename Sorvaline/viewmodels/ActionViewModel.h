#pragma once
// The one object that the selection bar, the confirm sheet, the pages and the cards act through: it
// keeps the selection, asks for consent, runs the list's batch and hands cards to the card actions.
// The batch both share, the backup status and the cards are its parts; they live and go with it.
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/OwnedTasks.h"
#include "model/ScanReport.h"
#include "monitor/BackupStatus.h"
#include "vocabulary/ActionFailure.h"
#include "vocabulary/ActionPerforming.h"
#include "viewmodels/ActionSummary.h"
#include "viewmodels/ApplyBatch.h"
#include "viewmodels/ApplyProgress.h"
#include "viewmodels/BackupStatusReader.h"
#include "viewmodels/CardActions.h"
#include "viewmodels/CardJob.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/ConfirmRequest.h"
#include "viewmodels/ItemFilter.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/RevalidatedItems.h"
#include "viewmodels/RowStatus.h"
#include "viewmodels/SafetyNetAccessing.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/SelectionSummary.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class ActionViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // What the selection bar reads and writes.
    Q_PROPERTY(QStringList selection READ selectionIDs WRITE setSelectionIDs NOTIFY selectionChanged)
    // {completed, total, currentTitle}, or undefined while no batch runs.
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY progressChanged)
    // {quarantined, archived, deleted, failed, notLogged: [titles], notes: [{title, sentence}]}, or undefined.
    Q_PROPERTY(QVariant summary READ summaryValue NOTIFY summaryChanged)
    // Empty when there is none.
    Q_PROPERTY(QString preparationError READ preparationErrorText NOTIFY preparationErrorChanged)
    // The page (a section's raw name) whose selection bar started the last apply: its progress, error and
    // summary show there even when nothing is left to list. Empty before any.
    Q_PROPERTY(QString applyPlace READ applyPlace NOTIFY applyPlaceChanged)
    // Changes whenever the answers of selectionSummary may: with the selection and the backup status.
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY selectionRevisionChanged)

public:
    using ExecutorResult = ApplyBatch::ExecutorResult;

    struct Ports {
        // Yields the shared executor; built at most once by the application.
        std::function<QCoro::Task<ExecutorResult>()> makeExecutor;
        // Never fails: an unknown status is notChecked.
        std::function<QCoro::Task<BackupStatus>()> readBackup;
        std::function<QDateTime()> now;
        // Absent: cards cannot be undone.
        std::shared_ptr<SafetyNetAccessing> safetyNet;
    };

    // Every finished report of `scan` reaches this model.
    ActionViewModel(ScanViewModel& scan, Ports ports, QObject* parent = nullptr);

    const ItemSelection& selection() const { return selection_; }
    const std::optional<ConfirmRequest>& confirmRequest() const { return confirmRequest_; }
    const std::optional<ApplyProgress>& progress() const { return batch_.progress(); }
    bool isRunning() const { return batch_.isRunning(); }
    const std::map<QString, RowStatus>& rowStatus() const { return batch_.rowStatus(); }
    const std::optional<ActionSummary>& summary() const { return summary_; }
    const std::optional<QString>& preparationError() const { return preparationError_; }
    const std::optional<BackupStatus>& backupStatus() const { return backup_.status(); }
    const std::map<CardKey, CardPhase>& cardPhases() const { return cards_.phases(); }
    const std::map<CardKey, QString>& cardBackupReminders() const { return cards_.backupReminders(); }
    const std::map<CardKey, CardJob>& cardJobs() const { return cards_.jobs(); }
    bool isPreparing() const { return batch_.isPreparing(); }
    CardPhase cardPhase(const CardKey& key) const { return cards_.phase(key); }

    // Ids of a report's items that the sections' filters hide; installed by the application.
    std::function<QSet<QString>(const ScanReport&, const QDateTime&)> hiddenByFilter;

    bool isBusy() const;

    // The selection bar's calls. It hands over the items its page lists (a ScanItemList); this model
    // takes the ones the selection holds.
    QStringList selectionIDs() const;
    void setSelectionIDs(const QStringList& ids);
    Q_INVOKABLE sorvaline::SelectionSummary selectionSummary(const QVariant& listed) const;
    SelectionSummary selectionSummary(const std::vector<ScanItem>& listed) const;
    // Adds the listed recommended items to the selection.
    Q_INVOKABLE void selectRecommended(const QVariant& listed);
    // From the bar of the page `place`, the one way the window applies: the page that applied shows the
    // progress and summary.
    Q_INVOKABLE void applyFrom(const QString& place, const QVariant& listed);
    // The same without a page, for the program's own callers only.
    void apply(const QVariant& listed);
    const QString& applyPlace() const { return applyPlace_; }
    Q_INVOKABLE void preloadBackupStatus(const QVariant& listed);
    QVariant progressValue() const;
    QVariant summaryValue() const;
    // The byte counts of a summary as summaryValue gives it, in one line.
    Q_INVOKABLE QString summaryLine(const QVariant& summary) const;
    QString preparationErrorText() const { return preparationError_.value_or(QString()); }
    int selectionRevision() const { return selectionRevision_; }
    // The confirm sheet's answers.
    Q_INVOKABLE void startConfirm();
    Q_INVOKABLE void cancelConfirm();

    void setSelection(ItemSelection selection);
    void setSummary(std::optional<ActionSummary> summary);
    // Where the running batch is, as the batch sets it before each item.
    void setProgress(const ApplyProgress& progress)
    {
        batch_.advance(progress.completed, progress.total, progress.currentTitle);
    }
    void setPreparationError(std::optional<QString> error);
    // Deselects the given items that the filter hides at the date; other selected ids stay.
    void dropHiddenFromSelection(const ItemFilter& filter, const std::vector<ScanItem>& items, const QDateTime& date);
    void setConfirmRequest(std::optional<ConfirmRequest> request);
    // The selection bar's dismissal of the last outcome.
    Q_INVOKABLE void dismissApplyStatus();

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
    // The same card operations, started and kept by this model.
    void startTrashCard(const CardKey& key, std::vector<ScanItem> items);
    void startConfirmCard(const CardKey& key, const ConfirmKind& kind);
    void startUndoCard(const CardKey& key);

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
    void selectionRevisionChanged();
    void applyPlaceChanged();

private:
    QCoro::Task<> prepareApply(std::vector<ScanItem> items);
    QCoro::Task<> runBatch(std::vector<ScanItem> items, QSet<QString> confirmedIDs);
    void removeDoneFromSelection(const std::vector<ScanItem>& items);
    // A summary counts no failure that no row explains any more.
    void dropFailuresNoRowShows();
    // A failure whose row the report no longer lists is worded in the summary itself.
    void noteFailuresWithoutRows(const ScanReport& report);
    std::vector<ScanItem> selectedAmong(const QVariant& listed) const;

    void refreshBusy();
    void bumpSelectionRevision();

    ScanViewModel& scan_;
    Ports ports_;

    ItemSelection selection_;
    std::optional<ConfirmRequest> confirmRequest_;
    std::optional<ActionSummary> summary_;
    // The failures the summary's count sends the user to the rows for, by item id.
    std::map<QString, ActionSummary::Note> failedRows_;
    std::optional<QString> preparationError_;
    bool wasBusy_ = false;
    int selectionRevision_ = 0;
    QString applyPlace_;

    // Parts, in the order they are built; each goes before the ones it uses.
    BackupStatusReader backup_;
    ApplyBatch batch_;
    CardActions cards_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
