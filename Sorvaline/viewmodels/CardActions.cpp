/*
 * Runs the clean-up of single cards through the batch shared with the list. A card moves by
 * events: trash() lifts it and prepares a job, confirm() checks that job against the latest report
 * and runs it, and finish() stores what undo() needs. Phases and jobs are kept per card, and
 * send() hands the job's plan to CardPhase::reduce, so a job has to be stored before the event
 * that relies on its plan. The batch's preparing and running flags keep confirm() from starting a
 * second job.
 */
#include "viewmodels/CardActions.h"

#include "viewmodels/ApplyMessages.h"
#include "viewmodels/CardSummary.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/PropertyUpdate.h"
#include "viewmodels/RevalidatedItems.h"

#include <algorithm>

namespace sorvaline {

namespace {

// Stands in as the plan for events sent to a card that has no job.
const ConfirmKind noPlan = ConfirmKind::regular(0);

// The sentence after an undo that stopped part-way, by what is still in the safety net.
QString whereTheRestIs(const std::vector<CardUndoRecord>& left)
{
    const bool anyArchive = std::any_of(left.begin(), left.end(), [](const CardUndoRecord& r) { return r.isArchive(); });
    const bool anyQuarantine = std::any_of(left.begin(), left.end(), [](const CardUndoRecord& r) { return !r.isArchive(); });
    if (anyArchive && anyQuarantine)
        return ApplyText::restInQuarantine() + u' ' + ApplyText::restInArchives();
    // An empty list would name Quarantine, but undo() passes at least the record that failed.
    return anyArchive ? ApplyText::restInArchives() : ApplyText::restInQuarantine();
}

} // namespace

CardActions::CardActions(ScanViewModel& scan, ApplyBatch& batch, BackupStatusReader& backup,
                         std::shared_ptr<SafetyNetAccessing> safetyNet, Host host, QObject* parent)
    : QObject(parent), scan_(scan), batch_(batch), backup_(backup), safetyNet_(std::move(safetyNet)),
      host_(std::move(host))
{
}

CardPhase CardActions::phase(const CardKey& key) const
{
    const auto it = phases_.find(key);
    return it == phases_.end() ? CardPhase::idle() : it->second;
}

bool CardActions::anyBusy() const
{
    return std::any_of(phases_.begin(), phases_.end(), [](const auto& entry) { return entry.second.isBusy(); });
}

void CardActions::send(const CardEvent& event, const CardKey& key)
{
    const auto job = jobs_.find(key);
    const ConfirmKind& plan = job == jobs_.end() ? noPlan : job->second.plan;
    setPhase(key, CardPhase::reduce(phase(key), event, plan));
}

void CardActions::setPhase(const CardKey& key, CardPhase next)
{
    if (updateField(phases_[key], std::move(next)))
        Q_EMIT phasesChanged();
}

QCoro::Task<> CardActions::trash(CardKey key, std::vector<ScanItem> items)
{
    if (host_.isBusy() || scan_.isScanning())
        co_return;
    std::vector<ScanItem> candidates = uniquedByID(cleanableItems(items, key));
    if (candidates.empty())
        co_return;
    // A card still showing its last result is reset first, so the trash event starts it anew.
    if (phase(key).is<CardPhase::Finished>())
        send(CardEvent::cancel(), key);
    // Held until prepare() returns. A lifted card has no job yet, and this flag is what stops
    // refresh() from dropping it while the backup status is being read.
    batch_.setPreparing(true);
    send(CardEvent::trash(), key);
    if (phase(key).is<CardPhase::Lifted>()) {
        auto preparing = prepare(key, std::move(candidates));
        co_await preparing;
    }
    batch_.setPreparing(false);
}

QCoro::Task<> CardActions::prepare(CardKey key, std::vector<ScanItem> items)
{
    const ConfirmKind plan = ConfirmKind::forItems(items);
    if (plan.bytes >= backupReminderThreshold) {
        auto reading = tasks_.guard(backup_.current());
        const BackupStatus status = co_await reading;
        // The card may have been cancelled during the read. Going on would store a job and a
        // reminder for a card that has moved on.
        if (!phase(key).is<CardPhase::Lifted>())
            co_return;
        if (const std::optional<QString> reminder = backup_.reminder(status)) {
            if (updateField(backupReminders_[key], *reminder))
                Q_EMIT backupRemindersChanged();
        } else {
            removeReminder(key);
        }
    } else {
        removeReminder(key);
    }
    // Stored before the event, because send() takes the plan from here. This second trash event
    // moves on the card that the first one lifted.
    jobs_[key] = CardJob{std::move(items), plan, {}};
    send(CardEvent::trash(), key);
}

void CardActions::cancel(const CardKey& key)
{
    send(CardEvent::cancel(), key);
    // The job and reminder go only if the card really became idle. If the phase does not accept
    // the cancel, they stay for the work that still needs them.
    if (phase(key).is<CardPhase::Idle>()) {
        removeJob(key);
        removeReminder(key);
    }
}

QCoro::Task<> CardActions::confirm(CardKey key, ConfirmKind kind)
{
    if (batch_.isRunning() || batch_.isPreparing())
        co_return;
    const CardPhase current = phase(key);
    const auto* confirming = current.get<CardPhase::Confirming>();
    // The consent must match the plan the card holds now. If the plan has changed since it was
    // shown, nothing runs.
    if (!confirming || !(confirming->plan == kind))
        co_return;
    const auto job = jobs_.find(key);
    if (job == jobs_.end())
        co_return;
    if (scan_.isScanning()) {
        send(CardEvent::fail(ApplyText::scanRunningNothingRemoved()), key);
        removeJob(key);
        co_return;
    }
    // Splits the job's items by the latest report into those still current and those changed
    // since. Only the current ones are run.
    RevalidatedItems split = revalidateItems(job->second.items, scan_.report());
    if (split.current.empty()) {
        send(CardEvent::stale(), key);
        removeJob(key);
        co_return;
    }
    // The plan is worked out again without the changed items: if one of three has changed, it
    // covers the other two. The consent given, kind, is passed on to run() as it was.
    jobs_[key] = CardJob{split.current, ConfirmKind::forItems(split.current), {}};
    send(CardEvent::confirm(), key);
    batch_.begin(split.current, split.changed);
    auto running = run(key, kind, std::move(split.current), std::move(split.changed));
    co_await running;
}

QCoro::Task<> CardActions::run(CardKey key, ConfirmKind kind, std::vector<ScanItem> kept, std::vector<ScanItem> changed)
{
    auto building = batch_.executor();
    const ApplyBatch::ExecutorResult attempt = co_await building;
    const std::expected<std::shared_ptr<ActionPerforming>, ActionFailure>& executor = attempt.result;
    // begin() has already marked the rows, so they are cleared here, and the batch is ended so
    // that its waiters do not hang.
    if (!executor) {
        batch_.clearRows();
        send(CardEvent::fail(startFailureMessage(executor.error())), key);
        removeJob(key);
        batch_.end();
        co_return;
    }
    CardRun tallied;
    // Items that had changed before the start count as failed at once. With five items of which
    // two changed, failed starts at 2 and the loop runs three.
    tallied.summary.failed = std::int64_t(changed.size());
    tallied.changed = int(changed.size());
    const int total = int(kept.size());
    for (int i = 0; i < total; ++i) {
        const ScanItem& item = kept[std::size_t(i)];
        batch_.advance(i, total, item.title);
        // Only a hold counts as consent to an irreversible item. After a regular confirmation such
        // an item reaches runItem unconfirmed.
        const bool confirmed = kind.kind == ConfirmKind::Kind::hold && item.irreversible;
        auto applying = batch_.runItem(item, *executor, confirmed, ItemStep::ChangedRefusal::asChanged);
        const ItemStep step = co_await applying;
        tally(step, item, key, tallied);
    }
    finish(key, tallied, kept);
    auto rescanning = batch_.rescan();
    co_await rescanning;
}

void CardActions::tally(const ItemStep& step, const ScanItem& item, const CardKey& key, CardRun& run)
{
    switch (step.kind) {
    case ItemStep::Kind::tookEffect: {
        // The progress event carries the increase, not the running total: from 100 freed bytes to
        // 140 it sends 40.
        const std::int64_t before = run.summary.freedBytes();
        run.summary = run.summary.adding(*step.outcome, item, step.logged);
        send(CardEvent::progress(run.summary.freedBytes() - before), key);
        for (CardUndoRecord& record : CardUndoRecord::fromOutcome(*step.outcome, item))
            run.undo.push_back(std::move(record));
        run.succeeded += 1;
        break;
    }
    // Leaves no sentence in failures, which is how finish() can tell a card whose items had all
    // changed from one that failed.
    case ItemStep::Kind::changedSinceScan:
        run.summary.failed += 1;
        run.changed += 1;
        break;
    case ItemStep::Kind::partiallyRemoved:
        // A card counts what a partial removal freed; the list run does not.
        run.summary = run.summary.adding({ActionOutcome::Deleted{step.removedBytes}}, item, true);
        // Counts as failed too, although its bytes are in the summary.
        run.summary.failed += 1;
        send(CardEvent::progress(step.removedBytes), key);
        // One removed byte is enough for finish() to show the card as finished instead of failed.
        if (step.removedBytes > 0)
            run.succeeded += 1;
        run.failures.push_back(step.sentence);
        break;
    case ItemStep::Kind::failed:
        run.summary.failed += 1;
        run.failures.push_back(step.sentence);
        break;
    }
}

void CardActions::finish(const CardKey& key, const CardRun& run, const std::vector<ScanItem>& items)
{
    host_.removeDoneFromSelection(items);
    if (run.succeeded == 0) {
        // No success and no sentence means every item had changed, so the card turns stale.
        // Otherwise the first failure speaks for the whole run.
        send(run.failures.empty() ? CardEvent::stale() : CardEvent::fail(run.failures.front()), key);
        removeJob(key);
    } else {
        send(CardEvent::finish(run.summary), key);
        // The job outlives the run for these records: undo() returns early without it.
        if (const auto job = jobs_.find(key); job != jobs_.end())
            job->second.undo = run.undo;
    }
    // Called after the card has its final phase, so whoever waits for the end finds it settled.
    batch_.end();
}

QCoro::Task<> CardActions::undo(CardKey key)
{
    const CardPhase current = phase(key);
    const auto* finished = current.get<CardPhase::Finished>();
    if (!finished || !finished->finish.canUndo())
        co_return;
    const auto job = jobs_.find(key);
    if (!safetyNet_ || job == jobs_.end() || host_.isBusy())
        co_return;
    // A copy: the card may be cancelled, and its job dropped, while a restore is awaited.
    const std::vector<CardUndoRecord> records = job->second.undo;
    const std::shared_ptr<SafetyNetAccessing> safetyNet = safetyNet_;
    batch_.setPreparing(true);
    // Restores one record at a time and stops at the first failure, leaving the later ones where
    // they are.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CardUndoRecord& record = records[i];
        std::optional<ActionFailure> failure;
        if (const auto* entry = std::get_if<QuarantineEntry>(&record.source)) {
            auto restoring = tasks_.guard(safetyNet->restoreQuarantineEntry(entry->id));
            const auto restored = co_await restoring;
            if (!restored.result)
                failure = restored.result.error();
        } else {
            auto restoring = tasks_.guard(safetyNet->restoreArchiveEntry(std::get<ArchiveEntry>(record.source).id));
            const auto restored = co_await restoring;
            if (!restored.result)
                failure = restored.result.error();
        }
        if (failure) {
            removeJob(key);
            // Starts with the failed record itself: if the second of three fails, the second and
            // third are left and the first is already back.
            const std::vector<CardUndoRecord> left(records.begin() + std::ptrdiff_t(i), records.end());
            // Finished to failed has no event: the one phase stored directly.
            setPhase(key, CardPhase::failed(actionErrorMessage(*failure) + u' ' + whereTheRestIs(left)));
            auto rescanning = batch_.rescan();
            co_await rescanning;
            batch_.setPreparing(false);
            co_return;
        }
        // Recorded straight after its own restore, so a later failure does not lose the ones that
        // succeeded.
        scan_.accounting().recordRestored(record.parts, record.bucket);
    }
    send(CardEvent::undone(), key);
    removeJob(key);
    removeReminder(key);
    auto rescanning = batch_.rescan();
    co_await rescanning;
    // Cleared only after the rescan, so confirm() stays blocked until the report has caught up
    // with the restored files.
    batch_.setPreparing(false);
}

void CardActions::refresh(const ScanReport& report)
{
    // Keys are copied out first, because cancel() changes phases and jobs and emits signals, which
    // must not happen while phases_ is being walked.
    std::vector<CardKey> dropped;
    for (const auto& [key, current] : phases_) {
        if (!current.is<CardPhase::Confirming>() && !current.is<CardPhase::Lifted>())
            continue;
        const auto job = jobs_.find(key);
        // A card with a job is dropped once none of its items is current. A card without one is
        // dropped unless a preparation is under way that may still give it a job.
        if (job != jobs_.end() ? revalidateItems(job->second.items, report).current.empty() : !batch_.isPreparing())
            dropped.push_back(key);
    }
    for (const CardKey& key : dropped)
        cancel(key);
}

void CardActions::removeJob(const CardKey& key) { jobs_.erase(key); }

void CardActions::removeReminder(const CardKey& key)
{
    if (backupReminders_.erase(key) > 0)
        Q_EMIT backupRemindersChanged();
}

} // namespace sorvaline
