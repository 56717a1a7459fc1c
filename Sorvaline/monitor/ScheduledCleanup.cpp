/*
 * Picks the scan items that the user's rules make due, moves them one at a time through an
 * executor, and posts one alert when something was moved. run() does the cheap checks first, so an
 * executor is made only when monitoring is enabled, rules exist and an item is due. performDue()
 * then does the moving and counts each result into the CleanupRun that run() returns. The enabled
 * closure is asked again before each item and before the alert, so switching off takes effect in
 * the middle of a run.
 */
#include "monitor/ScheduledCleanup.h"

#include "monitor/MonitoringLog.h"
#include "rules/CleanupSelection.h"

namespace sorvaline {

namespace {

// Indexed by the variant's index, so the names must stand in the order of ActionFailure's
// alternatives. The assertion below catches a differing count, not a differing order.
const char* const failureDomains[] = {"ActionError",  "AdminError",       "ShellError",          "QuarantineError",
                                      "ArchiveError", "DeletionLogError", "StoreOperationError", "OtherFailure"};
static_assert(std::size(failureDomains) == std::variant_size_v<ActionFailure>);

MonitoringFailure describe(const ActionFailure& failure)
{
    const qint64 code = std::visit(
        [](const auto& error) -> qint64 {
            // Alternatives without a kind are logged with code 0.
            if constexpr (requires { error.kind; })
                return qint64(error.kind);
            else
                return 0;
        },
        failure);
    return {QString::fromLatin1(failureDomains[failure.index()]), code};
}

// Counts a finished action: only moves into quarantine or an archive are what the cleanup is for.
void tally(CleanupRun& run, const ActionOutcome& outcome, const ScanItem& item)
{
    if (outcome.is<ActionOutcome::Quarantined>()) {
        ++run.quarantined.count;
        run.quarantined.bytes += item.size;
    } else if (outcome.is<ActionOutcome::Archived>()) {
        ++run.archived.count;
        run.archived.bytes += item.size;
    } else {
        ++run.skipped;
    }
}

} // namespace

ScheduledCleanup::ScheduledCleanup(std::function<std::vector<CleanupRule>()> rules, std::function<bool()> isEnabled,
                                   MakeExecutor makeExecutor, std::shared_ptr<Notifying> notifier,
                                   std::function<QDateTime()> now)
    : rules_(std::move(rules)), isEnabled_(std::move(isEnabled)), makeExecutor_(std::move(makeExecutor)),
      notifier_(std::move(notifier)), now_(std::move(now))
{
}

QCoro::Task<CleanupRun> ScheduledCleanup::run(ScanReport report)
{
    if (!isEnabled_())
        co_return CleanupRun::empty();
    const std::vector<CleanupRule> rules = rules_();
    if (rules.empty())
        co_return CleanupRun::empty();
    std::vector<ScanItem> due = CleanupSelection::eligibleItems(report, rules, now_());
    if (due.empty())
        co_return CleanupRun::empty();
    auto making = makeExecutor_();
    ExecutorResult executor = co_await making;
    // Without an executor the run comes back empty: the due items are not counted as skipped.
    if (!executor.result) {
        logMonitoringFailure("scheduled cleanup executor not ready", describe(executor.result.error()));
        co_return CleanupRun::empty();
    }
    auto performing = performDue(std::move(due), *executor.result);
    const CleanupRun result = co_await performing;
    if (result.quarantined.count + result.archived.count > 0 && isEnabled_()) {
        const RoutedAlert alert{Alert::cleanupMoved(result.quarantined, result.archived),
                                AlertRoute{std::nullopt, std::nullopt, SidebarSection::quarantine}};
        auto posting = notifier_->post(alert);
        co_await posting;
    }
    co_return result;
}

QCoro::Task<CleanupRun> ScheduledCleanup::performDue(std::vector<ScanItem> due, std::shared_ptr<ActionPerforming> executor)
{
    CleanupRun run = CleanupRun::empty();
    // The items are a by-value parameter, so they live in the coroutine frame and this reference
    // stays valid across the co_await.
    for (const ScanItem& item : due) {
        if (!isEnabled_())
            break;
        auto performing = executor->perform(item, false);
        const Attempt<ActionOutcome> attempt = co_await performing;
        if (attempt.result) {
            tally(run, *attempt.result, item);
            continue;
        }
        const ActionFailure& failure = attempt.result.error();
        // A logFailed error that carries an outcome is counted by that outcome, not as skipped: a
        // quarantined item of 500 bytes still adds 1 and 500 to quarantined.
        if (const auto* action = std::get_if<ActionError>(&failure);
            action && action->kind == ActionError::Kind::logFailed && action->outcome) {
            tally(run, *action->outcome, item);
            continue;
        }
        ++run.skipped;
        // A store error ends the loop, other failures cost only their own item. With five items
        // due and this error on the third, that one is skipped and the last two appear in no
        // count.
        if (std::holds_alternative<StoreOperationError>(failure)) {
            logMonitoringFailure("scheduled cleanup stopped: store busy", describe(failure));
            run.stoppedBusy = true;
            break;
        }
        logMonitoringFailure("scheduled cleanup skipped an item", describe(failure));
    }
    co_return run;
}

} // namespace sorvaline
