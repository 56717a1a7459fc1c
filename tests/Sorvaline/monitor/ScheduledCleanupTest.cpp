/*
 * Scheduled cleanup is driven one item at a time. run() starts at once and suspends on the
 * executor; each release() hands it one outcome, in item order, and lets it go on to the next item
 * or finish. Rules, the on/off switch and the clock are passed as callbacks, so a test can change
 * them after the Rig is built, even in the middle of a run. The results checked are the returned
 * CleanupRun, the executor calls, the log lines and the posted notification.
 */
#include "monitor/ScheduledCleanup.h"

#include "AppTestMain.h"
#include "MonitorFakes.h"
#include "../viewmodels/ViewModelFakes.h"

#include <QTimeZone>

#include <qcoro/qcorotask.h>

using namespace sorvaline;

namespace {

// A fixed moment in UTC, also handed to the cleanup as its clock, so item ages do not depend on
// when or where the test runs.
const QDateTime now = QDateTime(QDate(2025, 6, 11), QTime(10, 0), QTimeZone::utc());

ScanItem dueItem(const QString& id, qint64 size)
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.source = SourceID::logs;
    item.size = size;
    // 30 days back is old enough for the Rig's rule; an item touched at now is not.
    item.lastTouched = now.addDays(-30);
    item.action = ActionKind::quarantine();
    return item;
}

ScanReport reportOf(std::vector<ScanItem> items)
{
    ScanReport report;
    report.results[SourceID::logs] = ScanResult{std::move(items), false, {}};
    report.startedAt = now;
    report.finishedAt = now;
    return report;
}

// The reported bytes are separate from the item's scanned size, so a test can give them different
// values and see which one the tally uses.
ActionOutcome quarantined(const ScanItem& item, qint64 reportedBytes)
{
    QuarantineEntry entry;
    entry.id = QUuid::createUuid();
    entry.itemID = item.id;
    entry.bytes = reportedBytes;
    return ActionOutcome{ActionOutcome::Quarantined{entry}};
}

// The callbacks capture this, so a Rig must stay where it was built and not be copied. cleanup
// comes last because its initializer uses factory and notifier, and members are initialized in
// declaration order.
struct Rig {
    bool enabled = true;
    test::ExecutorFactory factory;
    std::shared_ptr<test::RecordingNotifier> notifier = std::make_shared<test::RecordingNotifier>();
    std::vector<CleanupRule> rules{*CleanupRule::make(QUuid::createUuid(), {SourceID::logs}, 7, 0)};
    ScheduledCleanup cleanup{[this] { return rules; }, [this] { return enabled; }, factory.factory(), notifier,
                             [] { return now; }};
};

} // namespace

class ScheduledCleanupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStoresBusyAtItemTwoOfThreeStopTheRun()
    {
        Rig rig;
        test::MonitoringLogCapture log;
        const auto items = std::vector{dueItem("logs.a", 1'000), dueItem("logs.b", 2'000), dueItem("logs.c", 3'000)};
        auto running = rig.cleanup.run(reportOf(items));
        rig.factory.executor->release(quarantined(items[0], 1));
        rig.factory.executor->release(Attempt<ActionOutcome>(ActionFailure(StoreOperationError::busy())));
        // The busy answer must end the run by itself. If it went on to the third item, nobody
        // would release that call and the wait below would not return.
        QVERIFY(running.isReady());
        const CleanupRun result = QCoro::waitFor(running);
        // The first item counts with its scanned 1'000 bytes, not the reported 1. The busy second
        // item is the 1 in the third field; the third item was not tried and is counted nowhere.
        // The last flag marks the stop.
        QCOMPARE(result, (CleanupRun{{1, 1'000}, {}, 1, true}));
        QCOMPARE(rig.factory.executor->calls.size(), std::size_t(2));
        // Nobody is there to answer for a scheduled run, so the executor must be told that the
        // action was not confirmed.
        QCOMPARE(rig.factory.executor->calls[1].confirmed, false);
        QCOMPARE(log.count(QStringLiteral("scheduled cleanup stopped: store busy")), 1);
        // What was moved is still told, and leads to the safety net page.
        QCOMPARE(rig.notifier->posted.size(), std::size_t(1));
        QCOMPARE(rig.notifier->posted[0].route, (AlertRoute{std::nullopt, std::nullopt, SidebarSection::quarantine}));
        QCOMPARE(rig.notifier->posted[0].alert, Alert::cleanupMoved({1, 1'000}, {}));
    }

    void tallyCountsScannedSizesAndSkipsRefusals()
    {
        Rig rig;
        test::MonitoringLogCapture log;
        const auto items = std::vector{dueItem("logs.a", 1'000), dueItem("logs.b", 2'000), dueItem("logs.c", 3'000),
                                       dueItem("logs.d", 4'000)};
        auto running = rig.cleanup.run(reportOf(items));
        rig.factory.executor->release(quarantined(items[0], 5));
        rig.factory.executor->release(
            Attempt<ActionOutcome>(ActionFailure(ActionError::locked(QStringLiteral("changed")))));
        // Done, only its deletion-log record failed: counts as done.
        rig.factory.executor->release(
            Attempt<ActionOutcome>(ActionFailure(ActionError::logFailed(quarantined(items[2], 7)))));
        // A deletion is not a move to quarantine: it adds nothing to the tally and goes into the
        // third field.
        rig.factory.executor->release(ActionOutcome{ActionOutcome::Deleted{4'000}});
        const CleanupRun result = QCoro::waitFor(running);
        // Items a and c give 2 moves and 1'000 + 3'000 = 4'000 bytes; the reported 5 and 7 are
        // ignored. The other 2 are the refused b and the deleted d, and only b is logged as
        // skipped.
        QCOMPARE(result, (CleanupRun{{2, 4'000}, {}, 2, false}));
        QCOMPARE(log.count(QStringLiteral("scheduled cleanup skipped an item")), 1);
    }

    void nothingMovedPostsNothing()
    {
        Rig rig;
        auto running = rig.cleanup.run(reportOf({dueItem("logs.a", 1'000)}));
        rig.factory.executor->release(Attempt<ActionOutcome>(ActionFailure(ActionError::locked(QStringLiteral("x")))));
        QCOMPARE(QCoro::waitFor(running), (CleanupRun{{}, {}, 1, false}));
        // One item was skipped, but the notification depends on the moved tally alone.
        QVERIFY(rig.notifier->posted.empty());
    }

    void noRulesNoDueItemsOrNoExecutorTouchNothing()
    {
        {
            Rig rig;
            rig.rules.clear();
            QCOMPARE(QCoro::waitFor(rig.cleanup.run(reportOf({dueItem("logs.a", 1)}))), CleanupRun::empty());
            // The executor is built only when there is something due, so a run without rules does
            // not even ask for one.
            QCOMPARE(rig.factory.builds, 0);
        }
        {
            Rig rig;
            ScanItem fresh = dueItem("logs.a", 1);
            fresh.lastTouched = now;
            QCOMPARE(QCoro::waitFor(rig.cleanup.run(reportOf({fresh}))), CleanupRun::empty());
            QCOMPARE(rig.factory.builds, 0);
        }
        {
            Rig rig;
            test::MonitoringLogCapture log;
            rig.factory.failure = ActionFailure(StoreOperationError::busy());
            // No outcome is released here: a factory failure must end the run as an empty one,
            // with a log line and no exception for the caller.
            QCOMPARE(QCoro::waitFor(rig.cleanup.run(reportOf({dueItem("logs.a", 1)}))), CleanupRun::empty());
            QCOMPARE(log.count(QStringLiteral("scheduled cleanup executor not ready")), 1);
        }
    }

    void monitoringSwitchedOffMidRunStopsBeforeTheNextItemAndTellsNothing()
    {
        Rig rig;
        const auto items = std::vector{dueItem("logs.a", 1'000), dueItem("logs.b", 2'000)};
        auto running = rig.cleanup.run(reportOf(items));
        // The run is already suspended on the first item. The switch is asked again before the
        // second, so the first still finishes and is counted.
        rig.enabled = false;
        rig.factory.executor->release(quarantined(items[0], 1));
        // The last flag stays false: it tells of a busy store, not of monitoring being switched
        // off. The untouched second item does not count as skipped either.
        QCOMPARE(QCoro::waitFor(running), (CleanupRun{{1, 1'000}, {}, 0, false}));
        QCOMPARE(rig.factory.executor->calls.size(), std::size_t(1));
        QVERIFY(rig.notifier->posted.empty());
    }
};

SORVALINE_APP_TEST_MAIN(ScheduledCleanupTest)
#include "ScheduledCleanupTest.moc"
