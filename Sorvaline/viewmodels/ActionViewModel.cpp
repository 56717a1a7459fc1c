#include "viewmodels/ActionViewModel.h"

#include "async/Detached.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/CardSummary.h"
#include "viewmodels/PropertyUpdate.h"

#include <QPointer>

#include <algorithm>
#include <unordered_map>

namespace sorvaline {

namespace {

const ConfirmKind noPlan = ConfirmKind::regular(0);

bool isItemChangedSinceScan(const ActionFailure& failure)
{
    const auto* error = std::get_if<ActionError>(&failure);
    return error && error->kind == ActionError::Kind::locked && error->reason == Copy::itemChangedSinceScan();
}

const ActionError* actionErrorOf(const ActionFailure& failure, ActionError::Kind kind)
{
    const auto* error = std::get_if<ActionError>(&failure);
    return error && error->kind == kind ? error : nullptr;
}

// The sentence after an undo that stopped part-way, by what is still in the safety net.
QString whereTheRestIs(const std::vector<CardUndoRecord>& left)
{
    const bool anyArchive = std::any_of(left.begin(), left.end(), [](const CardUndoRecord& r) { return r.isArchive(); });
    const bool anyQuarantine = std::any_of(left.begin(), left.end(), [](const CardUndoRecord& r) { return !r.isArchive(); });
    if (anyArchive && anyQuarantine)
        return ApplyText::restInQuarantine() + u' ' + ApplyText::restInArchives();
    return anyArchive ? ApplyText::restInArchives() : ApplyText::restInQuarantine();
}

} // namespace

RevalidatedItems revalidateItems(const std::vector<ScanItem>& items, const std::optional<ScanReport>& report)
{
    RevalidatedItems split;
    if (!report) {
        split.changed = items;
        return split;
    }
    std::unordered_map<QString, ScanItem> fresh;
    for (ScanItem& item : report->items())
        fresh.try_emplace(item.id, std::move(item));
    for (const ScanItem& item : items) {
        const auto it = fresh.find(item.id);
        const bool matches = it != fresh.end() && isActionable(it->second) && item.safety == it->second.safety
            && !item.lockReason && item.action == it->second.action && item.irreversible == it->second.irreversible;
        if (matches)
            split.current.push_back(it->second);
        else
            split.changed.push_back(item);
    }
    return split;
}

ActionViewModel::ActionViewModel(ScanViewModel& scan, Ports ports, QObject* parent)
    : QObject(parent), scan_(scan), ports_(std::move(ports))
{
    if (!ports_.now)
        ports_.now = [] { return QDateTime::currentDateTimeUtc(); };
}

CardPhase ActionViewModel::cardPhase(const CardKey& key) const
{
    const auto it = cardPhases_.find(key);
    return it == cardPhases_.end() ? CardPhase::idle() : it->second;
}

bool ActionViewModel::isBusy() const
{
    if (isPreparing_ || isRunning_ || confirmRequest_)
        return true;
    return std::any_of(cardPhases_.begin(), cardPhases_.end(), [](const auto& entry) { return entry.second.isBusy(); });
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

void ActionViewModel::handleScanReport(const ScanReport& report)
{
    refreshCards(report);
    if (report.wasInterrupted)
        return;
    const QSet<QString> hidden = hiddenByFilter ? hiddenByFilter(report, ports_.now()) : QSet<QString>{};
    QSet<QString> kept = ItemSelection::keepingActionable(report.items(), selection_.ids);
    kept.subtract(hidden);
    setSelection({kept});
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
    setPreparing(true);
    QPointer<ActionViewModel> self(this);
    QCoro::Task<> preparing = prepareApply(std::move(candidates));
    co_await preparing;
    if (self)
        setPreparing(false);
}

QCoro::Task<> ActionViewModel::prepareApply(std::vector<ScanItem> items)
{
    std::vector<ScanItem> irreversible;
    std::copy_if(items.begin(), items.end(), std::back_inserter(irreversible),
                 [](const ScanItem& item) { return item.irreversible; });
    if (irreversible.empty()) {
        QCoro::Task<> batch = runBatch(std::move(items), {});
        co_await batch;
        co_return;
    }
    std::optional<QString> reminder;
    if (actionableBytes(items) >= backupReminderThreshold) {
        QPointer<ActionViewModel> self(this);
        QCoro::Task<BackupStatus> reading = currentBackupStatus();
        const BackupStatus status = co_await reading;
        if (!self)
            co_return;
        reminder = backupReminder(status, ports_.now());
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
    QCoro::Task<> batch = runBatch(request.items, confirmed);
    co_await batch;
}

QCoro::Task<BackupStatus> ActionViewModel::currentBackupStatus()
{
    if (backupStatus_)
        co_return *backupStatus_;
    std::shared_ptr<BackupRead> read = backupRead_;
    if (!read) {
        read = std::make_shared<BackupRead>();
        backupRead_ = read;
        startDetached(readBackupInto(read, ports_.readBackup), "backup status read");
    }
    QPointer<ActionViewModel> self(this);
    co_await read->done;
    // A read that its batch dropped meanwhile is handed back but not kept.
    if (self && backupRead_ == read) {
        setBackupStatus(read->value);
        backupRead_.reset();
    }
    co_return read->value;
}

QCoro::Task<> ActionViewModel::readBackupInto(std::shared_ptr<BackupRead> read,
                                              std::function<QCoro::Task<BackupStatus>()> readBackup)
{
    if (readBackup) {
        QCoro::Task<BackupStatus> reading = readBackup();
        read->value = co_await reading;
    } else {
        read->value = BackupStatus::notChecked();
    }
    read->done.complete();
}

QCoro::Task<> ActionViewModel::preloadBackupStatus(std::vector<ScanItem> items)
{
    if (actionableBytes(items) < backupReminderThreshold || backupStatus_)
        co_return;
    QCoro::Task<BackupStatus> reading = currentBackupStatus();
    co_await reading;
}

std::optional<QString> ActionViewModel::selectionBackupReminder(const std::vector<ScanItem>& items) const
{
    if (actionableBytes(items) < backupReminderThreshold || !backupStatus_)
        return std::nullopt;
    return backupReminder(*backupStatus_, ports_.now());
}

// ---- Batch run ------------------------------------------------------------------------------------

QCoro::Task<> ActionViewModel::runBatch(std::vector<ScanItem> items, QSet<QString> confirmedIDs)
{
    if (scan_.isScanning()) {
        setSummary(std::nullopt);
        setPreparationError(ApplyText::scanRunningNothingDone());
        co_return;
    }
    const RevalidatedItems split = revalidateItems(items, scan_.report());
    beginBatch(split.current, split.changed);
    QPointer<ActionViewModel> self(this);
    ExecutorResult attempt(ActionFailure(OtherFailure{QStringLiteral("no executor")}));
    if (ports_.makeExecutor) {
        QCoro::Task<ExecutorResult> building = ports_.makeExecutor();
        attempt = co_await building;
    }
    const std::expected<std::shared_ptr<ActionPerforming>, ActionFailure>& executor = attempt.result;
    if (!self)
        co_return;
    if (!executor) {
        setPreparationError(startFailureMessage(executor.error()));
        setRowStatuses({});
        endBatch();
        co_return;
    }
    ActionSummary summary = ActionSummary::empty();
    summary.failed = std::int64_t(split.changed.size());
    const int total = int(split.current.size());
    for (int i = 0; i < total; ++i) {
        const ScanItem& item = split.current[std::size_t(i)];
        setProgress(ApplyProgress{i, total, item.title});
        QCoro::Task<ActionSummary> applying = applyItem(item, *executor, confirmedIDs.contains(item.id), summary);
        summary = co_await applying;
        if (!self)
            co_return;
    }
    finishListRun(summary, split.current);
    QCoro::Task<> rescanning = rescan();
    co_await rescanning;
}

void ActionViewModel::beginBatch(const std::vector<ScanItem>& current, const std::vector<ScanItem>& changed)
{
    setRunning(true);
    setSummary(std::nullopt);
    setPreparationError(std::nullopt);
    std::map<QString, RowStatus> statuses;
    for (const ScanItem& item : current)
        statuses.try_emplace(item.id, RowStatus::waiting());
    for (const ScanItem& item : changed)
        statuses.try_emplace(item.id, RowStatus::failed(ApplyText::changedNothingDone()));
    setRowStatuses(std::move(statuses));
    if (!batchEnd_)
        batchEnd_ = std::make_shared<Completion>();
}

QCoro::Task<ActionSummary> ActionViewModel::applyItem(ScanItem item, std::shared_ptr<ActionPerforming> executor,
                                                      bool confirmed, ActionSummary summary)
{
    setRowStatus(item.id, RowStatus::running());
    QPointer<ActionViewModel> self(this);
    QCoro::Task<Attempt<ActionOutcome>> performing = executor->perform(item, confirmed);
    const Attempt<ActionOutcome> attempt = co_await performing;
    const std::expected<ActionOutcome, ActionFailure>& result = attempt.result;
    if (!self)
        co_return summary;
    std::vector<FreedPart> freed;
    if (result) {
        setRowStatus(item.id, RowStatus::done(outcomeMessage(*result)));
        freed = FreedPart::fromOutcome(*result, item);
        summary = summary.adding(*result, item, true);
    } else if (const ActionError* partial = actionErrorOf(result.error(), ActionError::Kind::partiallyRemoved)) {
        setRowStatus(item.id, RowStatus::failed(actionErrorMessage(result.error())));
        freed = FreedPart::droppingEmpty({{partial->bytes, FreedDestination::disk, false}});
        summary.failed += 1;
    } else if (const ActionError* notLogged = actionErrorOf(result.error(), ActionError::Kind::logFailed);
               notLogged && notLogged->outcome) {
        setRowStatus(item.id, RowStatus::done(outcomeMessage(*notLogged->outcome), ApplyText::notRecordedInLog()));
        freed = FreedPart::fromOutcome(*notLogged->outcome, item);
        summary = summary.adding(*notLogged->outcome, item, false);
    } else {
        setRowStatus(item.id, RowStatus::failed(actionErrorMessage(result.error())));
        summary.failed += 1;
    }
    scan_.accounting().recordFreed(freed, item.bucket());
    co_return summary;
}

void ActionViewModel::finishListRun(const ActionSummary& summary, const std::vector<ScanItem>& items)
{
    removeDoneFromSelection(items);
    setSummary(summary);
    endBatch();
}

void ActionViewModel::endBatch()
{
    setProgress(std::nullopt);
    setRunning(false);
    setBackupStatus(std::nullopt);
    backupRead_.reset();
    if (const std::shared_ptr<Completion> ended = std::exchange(batchEnd_, nullptr))
        ended->complete();
}

QCoro::Task<> ActionViewModel::waitForBatch()
{
    if (!isRunning_ || !batchEnd_)
        co_return;
    const std::shared_ptr<Completion> ended = batchEnd_;
    co_await *ended;
}

QCoro::Task<> ActionViewModel::rescan()
{
    QPointer<ScanViewModel> scan(&scan_);
    QCoro::Task<> waiting = scan_.waitForScan();
    co_await waiting;
    if (scan)
        scan->startScan();
}

void ActionViewModel::removeDoneFromSelection(const std::vector<ScanItem>& items)
{
    ItemSelection next = selection_;
    for (const ScanItem& item : items)
        if (const auto it = rowStatus_.find(item.id); it != rowStatus_.end() && it->second.is<RowStatus::Done>())
            next.ids.remove(item.id);
    setSelection(std::move(next));
}

// ---- Cards ----------------------------------------------------------------------------------------

void ActionViewModel::applyCardEvent(const CardEvent& event, const CardKey& key)
{
    const auto job = cardJobs_.find(key);
    const ConfirmKind& plan = job == cardJobs_.end() ? noPlan : job->second.plan;
    const CardPhase next = CardPhase::reduce(cardPhase(key), event, plan);
    if (updateField(cardPhases_[key], next))
        Q_EMIT cardPhasesChanged();
    refreshBusy();
}

QCoro::Task<> ActionViewModel::trashCard(CardKey key, std::vector<ScanItem> items)
{
    if (isBusy() || scan_.isScanning())
        co_return;
    std::vector<ScanItem> candidates = uniquedByID(cleanableItems(items, key));
    if (candidates.empty())
        co_return;
    if (cardPhase(key).is<CardPhase::Finished>())
        applyCardEvent(CardEvent::cancel(), key);
    setPreparing(true);
    applyCardEvent(CardEvent::trash(), key);
    QPointer<ActionViewModel> self(this);
    if (cardPhase(key).is<CardPhase::Lifted>()) {
        QCoro::Task<> preparing = prepareCard(key, std::move(candidates));
        co_await preparing;
    }
    if (self)
        setPreparing(false);
}

QCoro::Task<> ActionViewModel::prepareCard(CardKey key, std::vector<ScanItem> items)
{
    const ConfirmKind plan = ConfirmKind::forItems(items);
    if (plan.bytes >= backupReminderThreshold) {
        QPointer<ActionViewModel> self(this);
        QCoro::Task<BackupStatus> reading = currentBackupStatus();
        const BackupStatus status = co_await reading;
        if (!self || !cardPhase(key).is<CardPhase::Lifted>())
            co_return;
        if (const std::optional<QString> reminder = backupReminder(status, ports_.now())) {
            if (updateField(cardBackupReminders_[key], *reminder))
                Q_EMIT cardBackupRemindersChanged();
        } else {
            removeCardReminder(key);
        }
    } else {
        removeCardReminder(key);
    }
    cardJobs_[key] = CardJob{std::move(items), plan, {}};
    applyCardEvent(CardEvent::trash(), key);
}

void ActionViewModel::cancelCard(const CardKey& key)
{
    applyCardEvent(CardEvent::cancel(), key);
    if (cardPhase(key).is<CardPhase::Idle>()) {
        removeCardJob(key);
        removeCardReminder(key);
    }
}

QCoro::Task<> ActionViewModel::confirmCard(CardKey key, ConfirmKind kind)
{
    if (isRunning_ || isPreparing_)
        co_return;
    const CardPhase phase = cardPhase(key);
    const auto* confirming = phase.get<CardPhase::Confirming>();
    if (!confirming || !(confirming->plan == kind))
        co_return;
    const auto job = cardJobs_.find(key);
    if (job == cardJobs_.end())
        co_return;
    if (scan_.isScanning()) {
        applyCardEvent(CardEvent::fail(ApplyText::scanRunningNothingRemoved()), key);
        removeCardJob(key);
        co_return;
    }
    RevalidatedItems split = revalidateItems(job->second.items, scan_.report());
    if (split.current.empty()) {
        applyCardEvent(CardEvent::stale(), key);
        removeCardJob(key);
        co_return;
    }
    cardJobs_[key] = CardJob{split.current, ConfirmKind::forItems(split.current), {}};
    applyCardEvent(CardEvent::confirm(), key);
    beginBatch(split.current, split.changed);
    QCoro::Task<> running = runCard(key, kind, std::move(split.current), std::move(split.changed));
    co_await running;
}

QCoro::Task<> ActionViewModel::runCard(CardKey key, ConfirmKind kind, std::vector<ScanItem> kept,
                                       std::vector<ScanItem> changed)
{
    QPointer<ActionViewModel> self(this);
    ExecutorResult attempt(ActionFailure(OtherFailure{QStringLiteral("no executor")}));
    if (ports_.makeExecutor) {
        QCoro::Task<ExecutorResult> building = ports_.makeExecutor();
        attempt = co_await building;
    }
    const std::expected<std::shared_ptr<ActionPerforming>, ActionFailure>& executor = attempt.result;
    if (!self)
        co_return;
    if (!executor) {
        setRowStatuses({});
        applyCardEvent(CardEvent::fail(startFailureMessage(executor.error())), key);
        removeCardJob(key);
        endBatch();
        co_return;
    }
    CardRun run;
    run.summary.failed = std::int64_t(changed.size());
    run.changed = int(changed.size());
    const int total = int(kept.size());
    for (int i = 0; i < total; ++i) {
        const ScanItem& item = kept[std::size_t(i)];
        setProgress(ApplyProgress{i, total, item.title});
        const bool confirmed = kind.kind == ConfirmKind::Kind::hold && item.irreversible;
        QCoro::Task<CardRun> applying = applyCardItem(item, key, *executor, confirmed, std::move(run));
        run = co_await applying;
        if (!self)
            co_return;
    }
    finishCardRun(key, run, kept);
    QCoro::Task<> rescanning = rescan();
    co_await rescanning;
}

QCoro::Task<CardRun> ActionViewModel::applyCardItem(ScanItem item, CardKey key, std::shared_ptr<ActionPerforming> executor,
                                                    bool confirmed, CardRun run)
{
    setRowStatus(item.id, RowStatus::running());
    QPointer<ActionViewModel> self(this);
    QCoro::Task<Attempt<ActionOutcome>> performing = executor->perform(item, confirmed);
    const Attempt<ActionOutcome> attempt = co_await performing;
    const std::expected<ActionOutcome, ActionFailure>& result = attempt.result;
    if (!self)
        co_return run;
    const auto tookEffect = [&](const ActionOutcome& outcome, bool logged, std::optional<QString> note) {
        setRowStatus(item.id, RowStatus::done(outcomeMessage(outcome), std::move(note)));
        const std::int64_t before = run.summary.freedBytes();
        run.summary = run.summary.adding(outcome, item, logged);
        scan_.accounting().recordFreed(FreedPart::fromOutcome(outcome, item), item.bucket());
        applyCardEvent(CardEvent::progress(run.summary.freedBytes() - before), key);
        for (CardUndoRecord& record : CardUndoRecord::fromOutcome(outcome, item))
            run.undo.push_back(std::move(record));
        run.succeeded += 1;
    };
    if (result) {
        tookEffect(*result, true, std::nullopt);
    } else if (isItemChangedSinceScan(result.error())) {
        setRowStatus(item.id, RowStatus::failed(ApplyText::changedNothingRemoved()));
        run.summary.failed += 1;
        run.changed += 1;
    } else if (const ActionError* partial = actionErrorOf(result.error(), ActionError::Kind::partiallyRemoved)) {
        const QString sentence = actionErrorMessage(result.error());
        setRowStatus(item.id, RowStatus::failed(sentence));
        run.summary = run.summary.adding({ActionOutcome::Deleted{partial->bytes}}, item, true);
        run.summary.failed += 1;
        scan_.accounting().recordFreed(FreedPart::droppingEmpty({{partial->bytes, FreedDestination::disk, false}}),
                                       item.bucket());
        applyCardEvent(CardEvent::progress(partial->bytes), key);
        if (partial->bytes > 0)
            run.succeeded += 1;
        run.failures.push_back(sentence);
    } else if (const ActionError* notLogged = actionErrorOf(result.error(), ActionError::Kind::logFailed);
               notLogged && notLogged->outcome) {
        tookEffect(*notLogged->outcome, false, ApplyText::notRecordedInLog());
    } else {
        const QString sentence = actionErrorMessage(result.error());
        setRowStatus(item.id, RowStatus::failed(sentence));
        run.summary.failed += 1;
        run.failures.push_back(sentence);
    }
    co_return run;
}

void ActionViewModel::finishCardRun(const CardKey& key, const CardRun& run, const std::vector<ScanItem>& items)
{
    removeDoneFromSelection(items);
    if (run.succeeded == 0) {
        applyCardEvent(run.failures.empty() ? CardEvent::stale() : CardEvent::fail(run.failures.front()), key);
        removeCardJob(key);
    } else {
        applyCardEvent(CardEvent::finish(run.summary), key);
        if (const auto job = cardJobs_.find(key); job != cardJobs_.end())
            job->second.undo = run.undo;
    }
    endBatch();
}

QCoro::Task<> ActionViewModel::undoCard(CardKey key)
{
    const CardPhase phase = cardPhase(key);
    const auto* finished = phase.get<CardPhase::Finished>();
    if (!finished || !finished->finish.canUndo())
        co_return;
    const auto job = cardJobs_.find(key);
    if (!ports_.safetyNet || job == cardJobs_.end() || isBusy())
        co_return;
    // A copy: the card may be cancelled, and its job dropped, while a restore is awaited.
    const std::vector<CardUndoRecord> records = job->second.undo;
    const std::shared_ptr<SafetyNetAccessing> safetyNet = ports_.safetyNet;
    setPreparing(true);
    QPointer<ActionViewModel> self(this);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CardUndoRecord& record = records[i];
        std::optional<ActionFailure> failure;
        if (const auto* entry = std::get_if<QuarantineEntry>(&record.source)) {
            QCoro::Task<Attempt<QuarantineRestoreReport>> restoring = safetyNet->restoreQuarantineEntry(entry->id);
            const auto restored = co_await restoring;
            if (!restored.result)
                failure = restored.result.error();
        } else {
            QCoro::Task<Attempt<ArchiveRestoreReport>> restoring =
                safetyNet->restoreArchiveEntry(std::get<ArchiveEntry>(record.source).id);
            const auto restored = co_await restoring;
            if (!restored.result)
                failure = restored.result.error();
        }
        if (!self)
            co_return;
        if (failure) {
            removeCardJob(key);
            const std::vector<CardUndoRecord> left(records.begin() + std::ptrdiff_t(i), records.end());
            // Finished to failed has no event: the one phase stored directly.
            if (updateField(cardPhases_[key],
                            CardPhase::failed(actionErrorMessage(*failure) + u' ' + whereTheRestIs(left))))
                Q_EMIT cardPhasesChanged();
            refreshBusy();
            QCoro::Task<> rescanning = rescan();
            co_await rescanning;
            if (self)
                setPreparing(false);
            co_return;
        }
        scan_.accounting().recordRestored(record.parts, record.bucket);
    }
    applyCardEvent(CardEvent::undone(), key);
    removeCardJob(key);
    removeCardReminder(key);
    QCoro::Task<> rescanning = rescan();
    co_await rescanning;
    if (self)
        setPreparing(false);
}

void ActionViewModel::refreshCards(const ScanReport& report)
{
    std::vector<CardKey> dropped;
    for (const auto& [key, phase] : cardPhases_) {
        if (!phase.is<CardPhase::Confirming>() && !phase.is<CardPhase::Lifted>())
            continue;
        const auto job = cardJobs_.find(key);
        if (job != cardJobs_.end() ? revalidateItems(job->second.items, report).current.empty() : !isPreparing_)
            dropped.push_back(key);
    }
    for (const CardKey& key : dropped) {
        applyCardEvent(CardEvent::cancel(), key);
        if (cardPhase(key).is<CardPhase::Idle>()) {
            removeCardJob(key);
            removeCardReminder(key);
        }
    }
}

void ActionViewModel::removeCardJob(const CardKey& key) { cardJobs_.erase(key); }

void ActionViewModel::removeCardReminder(const CardKey& key)
{
    if (cardBackupReminders_.erase(key) > 0)
        Q_EMIT cardBackupRemindersChanged();
}

// ---- Tracked setters ----------------------------------------------------------------------------

void ActionViewModel::setRowStatus(const QString& id, RowStatus status)
{
    // One entry changed in place always notifies.
    rowStatus_[id] = std::move(status);
    Q_EMIT rowStatusChanged();
}

void ActionViewModel::setRowStatuses(std::map<QString, RowStatus> statuses)
{
    if (updateField(rowStatus_, std::move(statuses)))
        Q_EMIT rowStatusChanged();
}

void ActionViewModel::setProgress(std::optional<ApplyProgress> progress)
{
    if (updateField(progress_, std::move(progress)))
        Q_EMIT progressChanged();
}

void ActionViewModel::setRunning(bool running)
{
    if (updateField(isRunning_, running)) {
        Q_EMIT isRunningChanged();
        refreshBusy();
    }
}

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

void ActionViewModel::setBackupStatus(std::optional<BackupStatus> status)
{
    if (updateField(backupStatus_, std::move(status)))
        Q_EMIT backupStatusChanged();
}

void ActionViewModel::setPreparing(bool preparing)
{
    if (updateField(isPreparing_, preparing)) {
        Q_EMIT isPreparingChanged();
        refreshBusy();
    }
}

void ActionViewModel::refreshBusy()
{
    if (updateField(wasBusy_, isBusy()))
        Q_EMIT isBusyChanged();
}

namespace {

std::vector<ScanItem> itemsFromQml(const QVariant& value)
{
    return value.canConvert<std::vector<ScanItem>>() ? value.value<std::vector<ScanItem>>() : std::vector<ScanItem>{};
}

} // namespace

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

void ActionViewModel::apply(const QVariant& items)
{
    startDetached(apply(itemsFromQml(items)), "apply selection");
}

void ActionViewModel::preloadBackupStatus(const QVariant& items)
{
    startDetached(preloadBackupStatus(itemsFromQml(items)), "backup status");
}

QString ActionViewModel::selectionBackupReminder(const QVariant& items) const
{
    return selectionBackupReminder(itemsFromQml(items)).value_or(QString());
}

} // namespace sorvaline
