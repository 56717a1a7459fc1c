#include "viewmodels/ActionViewModel.h"

#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/PropertyUpdate.h"
#include "viewmodels/ScanItemList.h"

#include <algorithm>

namespace sorvaline {

ActionViewModel::ActionViewModel(ScanViewModel& scan, Ports ports, QObject* parent)
    : QObject(parent), scan_(scan), ports_(std::move(ports)), backup_(ports_.readBackup, ports_.now),
      batch_(scan, backup_, ports_.makeExecutor),
      cards_(scan, batch_, backup_, ports_.safetyNet,
             CardActions::Host{[this] { return isBusy(); },
                               [this](const std::vector<ScanItem>& items) { removeDoneFromSelection(items); }})
{
    if (!ports_.now)
        ports_.now = [] { return QDateTime::currentDateTimeUtc(); };
    connect(&scan_, &ScanViewModel::reportFinished, this, &ActionViewModel::handleScanReport);

    connect(&backup_, &BackupStatusReader::statusChanged, this, &ActionViewModel::backupStatusChanged);
    connect(this, &ActionViewModel::selectionChanged, this, &ActionViewModel::bumpSelectionRevision);
    connect(this, &ActionViewModel::backupStatusChanged, this, &ActionViewModel::bumpSelectionRevision);
    connect(&batch_, &ApplyBatch::begun, this, &ActionViewModel::dismissApplyStatus);
    connect(&batch_, &ApplyBatch::progressChanged, this, &ActionViewModel::progressChanged);
    connect(&batch_, &ApplyBatch::rowStatusChanged, this, &ActionViewModel::rowStatusChanged);
    connect(&batch_, &ApplyBatch::rowStatusChanged, this, &ActionViewModel::dropFailuresNoRowShows);
    connect(&batch_, &ApplyBatch::isRunningChanged, this, [this] {
        Q_EMIT isRunningChanged();
        refreshBusy();
    });
    connect(&batch_, &ApplyBatch::isPreparingChanged, this, [this] {
        Q_EMIT isPreparingChanged();
        refreshBusy();
    });
    connect(&cards_, &CardActions::phasesChanged, this, [this] {
        Q_EMIT cardPhasesChanged();
        refreshBusy();
    });
    connect(&cards_, &CardActions::backupRemindersChanged, this, &ActionViewModel::cardBackupRemindersChanged);
}

bool ActionViewModel::isBusy() const
{
    return batch_.isPreparing() || batch_.isRunning() || confirmRequest_ || cards_.anyBusy();
}

// ---- Selection and scan reports ----------------------------------------------------------------

void ActionViewModel::setSelection(ItemSelection selection)
{
    if (updateField(selection_, std::move(selection)))
        Q_EMIT selectionChanged();
}

void ActionViewModel::setConfirmRequest(std::optional<ConfirmRequest> request)
{
    if (updateField(confirmRequest_, std::move(request))) {
        Q_EMIT confirmRequestChanged();
        refreshBusy();
    }
}

void ActionViewModel::dropHiddenFromSelection(const ItemFilter& filter, const std::vector<ScanItem>& items,
                                              const QDateTime& date)
{
    QSet<QString> kept;
    for (const ScanItem& item : filter.apply(items, date))
        kept.insert(item.id);
    QSet<QString> ids = selection_.ids;
    for (const ScanItem& item : items)
        if (!kept.contains(item.id))
            ids.remove(item.id);
    setSelection({ids});
}

void ActionViewModel::dismissApplyStatus()
{
    setSummary(std::nullopt);
    setPreparationError(std::nullopt);
}

void ActionViewModel::dropFailuresNoRowShows()
{
    if (!summary_ || summary_->failed == 0)
        return;
    for (const auto& [id, status] : batch_.rowStatus())
        if (status.is<RowStatus::Failed>())
            return;
    // The summary's failed line sends the user to reasons under the rows; once a newer report has
    // taken those away, the line would point at nothing.
    ActionSummary summary = *summary_;
    summary.failed = 0;
    failedRows_.clear();
    setSummary(std::move(summary));
}

void ActionViewModel::noteFailuresWithoutRows(const ScanReport& report)
{
    if (!summary_ || failedRows_.empty() || batch_.isRunning())
        return;
    QSet<QString> listed;
    for (const ScanItem& item : report.items())
        listed.insert(item.id);
    ActionSummary summary = *summary_;
    for (auto it = failedRows_.begin(); it != failedRows_.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        summary.failed = std::max<std::int64_t>(0, summary.failed - 1);
        summary.notes.push_back(it->second);
        it = failedRows_.erase(it);
    }
    setSummary(std::move(summary));
}

void ActionViewModel::handleScanReport(const ScanReport& report)
{
    cards_.refresh(report);
    if (report.wasInterrupted)
        return;
    noteFailuresWithoutRows(report);
    const QSet<QString> hidden = hiddenByFilter ? hiddenByFilter(report, ports_.now()) : QSet<QString>{};
    QSet<QString> kept = ItemSelection::keepingActionable(report.items(), selection_.ids);
    kept.subtract(hidden);
    setSelection({kept});
}

void ActionViewModel::removeDoneFromSelection(const std::vector<ScanItem>& items)
{
    ItemSelection next = selection_;
    const std::map<QString, RowStatus>& rows = batch_.rowStatus();
    for (const ScanItem& item : items)
        if (const auto it = rows.find(item.id); it != rows.end() && it->second.is<RowStatus::Done>())
            next.ids.remove(item.id);
    setSelection(std::move(next));
}

// ---- List apply ----------------------------------------------------------------------------------

QCoro::Task<> ActionViewModel::apply(std::vector<ScanItem> items)
{
    if (isBusy() || scan_.isScanning())
        co_return;
    std::vector<ScanItem> actionable;
    std::copy_if(items.begin(), items.end(), std::back_inserter(actionable), isActionable);
    std::vector<ScanItem> candidates = uniquedByID(actionable);
    if (candidates.empty())
        co_return;
    batch_.setPreparing(true);
    auto preparing = prepareApply(std::move(candidates));
    co_await preparing;
    batch_.setPreparing(false);
}

QCoro::Task<> ActionViewModel::prepareApply(std::vector<ScanItem> items)
{
    std::vector<ScanItem> irreversible;
    std::copy_if(items.begin(), items.end(), std::back_inserter(irreversible),
                 [](const ScanItem& item) { return item.irreversible; });
    if (irreversible.empty()) {
        auto batch = runBatch(std::move(items), {});
        co_await batch;
        co_return;
    }
    std::optional<QString> reminder;
    if (actionableBytes(items) >= backupReminderThreshold) {
        auto reading = tasks_.guard(backup_.current());
        const BackupStatus status = co_await reading;
        reminder = backup_.reminder(status);
    }
    setConfirmRequest(ConfirmRequest{QStringLiteral("confirm"), std::move(items), std::move(irreversible), reminder});
}

QCoro::Task<> ActionViewModel::confirm()
{
    if (!confirmRequest_)
        co_return;
    const ConfirmRequest request = *confirmRequest_;
    // Cleared before anything is awaited, so that a second confirm finds nothing.
    setConfirmRequest(std::nullopt);
    QSet<QString> confirmed;
    for (const ScanItem& item : request.irreversible)
        confirmed.insert(item.id);
    auto batch = runBatch(request.items, confirmed);
    co_await batch;
}

QCoro::Task<BackupStatus> ActionViewModel::currentBackupStatus()
{
    return backup_.current();
}

QCoro::Task<> ActionViewModel::preloadBackupStatus(std::vector<ScanItem> items)
{
    return backup_.preload(std::move(items));
}

std::optional<QString> ActionViewModel::selectionBackupReminder(const std::vector<ScanItem>& items) const
{
    return backup_.reminder(items);
}

QCoro::Task<> ActionViewModel::runBatch(std::vector<ScanItem> items, QSet<QString> confirmedIDs)
{
    if (scan_.isScanning()) {
        setSummary(std::nullopt);
        setPreparationError(ApplyText::scanRunningNothingDone());
        co_return;
    }
    const RevalidatedItems split = revalidateItems(items, scan_.report());
    batch_.begin(split.current, split.changed);
    auto building = tasks_.guard(batch_.executor());
    const ExecutorResult attempt = co_await building;
    const std::expected<std::shared_ptr<ActionPerforming>, ActionFailure>& executor = attempt.result;
    if (!executor) {
        setPreparationError(startFailureMessage(executor.error()));
        batch_.clearRows();
        batch_.end();
        co_return;
    }
    ActionSummary summary = ActionSummary::empty();
    summary.failed = std::int64_t(split.changed.size());
    failedRows_.clear();
    for (const ScanItem& item : split.changed)
        failedRows_[item.id] = {item.title, ApplyText::changedNothingDone()};
    const int total = int(split.current.size());
    for (int i = 0; i < total; ++i) {
        const ScanItem& item = split.current[std::size_t(i)];
        batch_.advance(i, total, item.title);
        auto applying = tasks_.guard(batch_.runItem(item, *executor, confirmedIDs.contains(item.id),
                                                    ItemStep::ChangedRefusal::asAnyFailure));
        const ItemStep step = co_await applying;
        // A partial removal counts as failed here, its bytes in no total.
        if (step.kind == ItemStep::Kind::tookEffect) {
            summary = summary.adding(*step.outcome, item, step.logged);
        } else if (step.changedSomething) {
            summary.notes.push_back({item.title, step.sentence});
        } else {
            summary.failed += 1;
            failedRows_[item.id] = {item.title, step.sentence};
        }
    }
    removeDoneFromSelection(split.current);
    setSummary(summary);
    batch_.end();
    auto rescanning = tasks_.guard(batch_.rescan());
    co_await rescanning;
}

QCoro::Task<> ActionViewModel::waitForBatch()
{
    return batch_.waitForEnd();
}

// ---- Cards ----------------------------------------------------------------------------------------

QCoro::Task<> ActionViewModel::trashCard(CardKey key, std::vector<ScanItem> items)
{
    return cards_.trash(std::move(key), std::move(items));
}

void ActionViewModel::cancelCard(const CardKey& key)
{
    cards_.cancel(key);
}

QCoro::Task<> ActionViewModel::confirmCard(CardKey key, ConfirmKind kind)
{
    return cards_.confirm(std::move(key), std::move(kind));
}

QCoro::Task<> ActionViewModel::undoCard(CardKey key)
{
    return cards_.undo(std::move(key));
}

void ActionViewModel::refreshCards(const ScanReport& report)
{
    cards_.refresh(report);
}

void ActionViewModel::startTrashCard(const CardKey& key, std::vector<ScanItem> items)
{
    tasks_.start(cards_.trash(key, std::move(items)), "card trash");
}

void ActionViewModel::startConfirmCard(const CardKey& key, const ConfirmKind& kind)
{
    tasks_.start(cards_.confirm(key, kind), "card confirm");
}

void ActionViewModel::startUndoCard(const CardKey& key)
{
    tasks_.start(cards_.undo(key), "card undo");
}

// ---- Tracked setters ----------------------------------------------------------------------------

void ActionViewModel::setSummary(std::optional<ActionSummary> summary)
{
    if (updateField(summary_, std::move(summary)))
        Q_EMIT summaryChanged();
}

void ActionViewModel::setPreparationError(std::optional<QString> error)
{
    if (updateField(preparationError_, std::move(error)))
        Q_EMIT preparationErrorChanged();
}

void ActionViewModel::refreshBusy()
{
    if (updateField(wasBusy_, isBusy()))
        Q_EMIT isBusyChanged();
}

void ActionViewModel::bumpSelectionRevision()
{
    ++selectionRevision_;
    Q_EMIT selectionRevisionChanged();
}

// ---- QML ------------------------------------------------------------------------------------------

std::vector<ScanItem> ActionViewModel::selectedAmong(const QVariant& listed) const
{
    return selection_.selectedItems(scanItemsOf(listed));
}

SelectionSummary ActionViewModel::selectionSummary(const QVariant& listed) const
{
    return selectionSummary(scanItemsOf(listed));
}

SelectionSummary ActionViewModel::selectionSummary(const std::vector<ScanItem>& listed) const
{
    SelectionSummary summary = SelectionSummary::of(listed, selection_);
    summary.backupReminder = backup_.reminder(summary.selected).value_or(QString());
    return summary;
}

void ActionViewModel::selectRecommended(const QVariant& listed)
{
    setSelection(selection_.selectRecommended(scanItemsOf(listed)));
}

QVariant ActionViewModel::progressValue() const
{
    const std::optional<ApplyProgress>& running = progress();
    if (!running)
        return {};
    return QVariantMap{{QStringLiteral("completed"), running->completed},
                       {QStringLiteral("total"), running->total},
                       {QStringLiteral("currentTitle"), running->currentTitle}};
}

QVariant ActionViewModel::summaryValue() const
{
    if (!summary_)
        return {};
    QVariantList notes;
    for (const ActionSummary::Note& note : summary_->notes)
        notes.append(QVariantMap{{QStringLiteral("title"), note.title}, {QStringLiteral("sentence"), note.sentence}});
    return QVariantMap{{QStringLiteral("quarantined"), double(summary_->quarantined)},
                       {QStringLiteral("archived"), double(summary_->archived)},
                       {QStringLiteral("deleted"), double(summary_->deleted)},
                       {QStringLiteral("failed"), double(summary_->failed)},
                       {QStringLiteral("notLogged"), QStringList(summary_->notLogged.begin(), summary_->notLogged.end())},
                       {QStringLiteral("notes"), notes}};
}

QString ActionViewModel::summaryLine(const QVariant& summary) const
{
    const QVariantMap map = summary.toMap();
    return sorvaline::summaryLine(map.value(QStringLiteral("quarantined")).toLongLong(),
                                  map.value(QStringLiteral("archived")).toLongLong(),
                                  map.value(QStringLiteral("deleted")).toLongLong());
}

QStringList ActionViewModel::selectionIDs() const
{
    QStringList ids(selection_.ids.begin(), selection_.ids.end());
    ids.sort();
    return ids;
}

void ActionViewModel::setSelectionIDs(const QStringList& ids)
{
    setSelection({QSet<QString>(ids.begin(), ids.end())});
}

void ActionViewModel::apply(const QVariant& listed)
{
    tasks_.start(apply(selectedAmong(listed)), "apply selection");
}

void ActionViewModel::applyFrom(const QString& place, const QVariant& listed)
{
    if (applyPlace_ != place) {
        applyPlace_ = place;
        Q_EMIT applyPlaceChanged();
    }
    apply(listed);
}

void ActionViewModel::preloadBackupStatus(const QVariant& listed)
{
    tasks_.start(backup_.preload(selectedAmong(listed)), "backup status");
}

void ActionViewModel::startConfirm()
{
    tasks_.start(confirm(), "confirming the selection");
}

void ActionViewModel::cancelConfirm()
{
    setConfirmRequest(std::nullopt);
}

} // namespace sorvaline
