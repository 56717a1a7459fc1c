/*
 * Checks when the scheduler starts a check and which instant it sets its timer to next. The clock
 * is a variable, the check ends only when the test finishes it, and the fake timer fires on
 * demand, so hours pass without waiting. A test calls one of the scheduler's entry points, moves
 * the clock, fires the timer or finishes the check, then compares the number of starts and the
 * scheduled time. Slots are hours of the Berlin wall clock but are compared as UTC instants, which
 * keeps the daylight-saving cases exact.
 */
#include "monitor/MonitorScheduler.h"
#include "services/WallClockTimer.h"
#include "testing/FakeMonitorTimer.h"

#include "AppTestMain.h"
#include "MonitorFakes.h"

#include <QTimeZone>

using namespace sorvaline;

namespace {

const QTimeZone berlin("Europe/Berlin");

// A Berlin wall-clock time as a UTC instant: 10:00 on 11 June is 08:00 UTC. Times within a skipped
// or repeated hour are written with `utc` instead, as the wall clock does not name them uniquely.
QDateTime local(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin).toUTC();
}

QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// The scheduler and the check read `clock` and `settings` through closures that capture `this`, so
// a test may change them at any point, but the Rig must not move.
struct Rig {
    QDateTime clock;
    MonitorSettings settings{true, 10};
    std::shared_ptr<test::ManualCheck> check = std::make_shared<test::ManualCheck>();
    std::shared_ptr<testing::FakeMonitorTimer> timer = std::make_shared<testing::FakeMonitorTimer>();
    std::unique_ptr<MonitorScheduler> scheduler;

    // With a `customTimer` the scheduler never touches `timer`, so such a test must look at its
    // own timer.
    explicit Rig(QDateTime now, std::shared_ptr<MonitorTiming> customTimer = nullptr) : clock(std::move(now))
    {
        // A completed check stamps its last run with the clock at the moment it is finished, not
        // when it was started.
        check->now = [this] { return clock; };
        scheduler = std::make_unique<MonitorScheduler>(
            check, [this] { return settings; }, customTimer ? customTimer : std::shared_ptr<MonitorTiming>(timer),
            [this] { return clock; }, [] { return MonitorCalendar(berlin); });
    }
};

} // namespace

class MonitorSchedulerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests if it fails, so a machine without zone
    // data gives one clear message.
    void initTestCase() { QVERIFY2(berlin.isValid(), "the tz database is needed for a fixed zone"); }

    void catchUpAndNextSlotInAFixedZone_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("lastRun");
        QTest::addColumn<bool>("catchesUp");
        QTest::addColumn<QDateTime>("nextSlot");

        // The latest slot is yesterday's 10:00, which the check at 10:05 covers, so nothing is
        // due.
        QTest::newRow("hour 10 at 09:00 after yesterday's check")
            << 10 << local(2025, 6, 11, 9) << local(2025, 6, 10, 10, 5) << false << local(2025, 6, 11, 10);
        QTest::newRow("hour 10 at 11:00 after yesterday's check")
            << 10 << local(2025, 6, 11, 11) << local(2025, 6, 10, 10, 5) << true << local(2025, 6, 12, 10);
        // A slot equal to now is already due, and the next one must lie strictly later, hence
        // tomorrow's midnight.
        QTest::newRow("hour 0 exactly at midnight")
            << 0 << local(2025, 6, 11, 0) << local(2025, 6, 10, 0, 5) << true << local(2025, 6, 12, 0);
        QTest::newRow("hour 23 at 22:00 after yesterday's check")
            << 23 << local(2025, 6, 11, 22) << local(2025, 6, 10, 23, 1) << false << local(2025, 6, 11, 23);
        // Without an earlier check one is due at once, even though today's slot is still ahead;
        // that slot is kept as the next one.
        QTest::newRow("no check ever")
            << 10 << local(2025, 6, 11, 9) << QDateTime() << true << local(2025, 6, 11, 10);
        // Clocks jump from 02:00 to 03:00: the 02:00 slot is 03:00 that day.
        QTest::newRow("daylight-saving gap, slot already past")
            << 2 << utc(2025, 3, 30, 1, 30) << local(2025, 3, 29, 2, 10) << true << utc(2025, 3, 31, 0);
        // 00:30 UTC is 01:30 in Berlin, half an hour before the jump, so the slot at 01:00 UTC is
        // still to come.
        QTest::newRow("daylight-saving gap, slot ahead")
            << 2 << utc(2025, 3, 30, 0, 30) << local(2025, 3, 29, 2, 10) << false << utc(2025, 3, 30, 1);
        // 02:00 comes twice: the first one counts, so the second is no new slot.
        QTest::newRow("repeated hour, checked at its first occurrence")
            << 2 << utc(2025, 10, 26, 1, 30) << utc(2025, 10, 26, 0, 5) << false << utc(2025, 10, 27, 1);
        // It is the second 02:30 of the night. The slot was the first 02:00, at 00:00 UTC, and the
        // last check was the day before. The next 02:00 is in winter time, so 01:00 UTC.
        QTest::newRow("repeated hour, not checked yet")
            << 2 << utc(2025, 10, 26, 1, 30) << local(2025, 10, 25, 2, 5) << true << utc(2025, 10, 27, 1);
        QTest::newRow("several missed days")
            << 10 << local(2025, 6, 16, 12) << local(2025, 6, 10, 10, 5) << true << local(2025, 6, 17, 10);
    }

    void catchUpAndNextSlotInAFixedZone()
    {
        QFETCH(int, hour);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, lastRun);
        QFETCH(bool, catchesUp);
        QFETCH(QDateTime, nextSlot);

        Rig rig(now);
        rig.settings.hour = hour;
        // An invalid date in the table stands for no check ever; `last` then stays empty.
        if (lastRun.isValid())
            rig.check->last = lastRun;
        rig.scheduler->launched();
        QCOMPARE(rig.check->starts, catchesUp ? 1 : 0);
        if (catchesUp) {
            // One catch-up check however many days were missed; its end sets the next slot.
            rig.check->finish(true);
            QCOMPARE(rig.check->starts, 1);
        }
        QCOMPARE(rig.timer->scheduledAt, nextSlot);
    }

    void latestSlotIsNeverAfterNow()
    {
        Rig rig(local(2025, 6, 11, 0));
        QCOMPARE(rig.scheduler->latestSlot(local(2025, 6, 11, 0), 0), local(2025, 6, 11, 0));
        // At 22:00 today's 23:00 has not come, so the answer is yesterday's.
        QCOMPARE(rig.scheduler->latestSlot(local(2025, 6, 11, 22), 23), local(2025, 6, 10, 23));
        QCOMPARE(rig.scheduler->latestSlot(utc(2025, 3, 30, 1, 30), 2), utc(2025, 3, 30, 1));
    }

    void retriesEvery900SecondsUntil2359OfTheSlotsDay()
    {
        Rig rig(local(2025, 6, 11, 22));
        rig.check->startable = false;
        // The slot was 10:00 and it is now 22:00; the check cannot start, so a retry is set 900 s
        // from now, not from the slot.
        rig.scheduler->tick(local(2025, 6, 11, 10));
        QCOMPARE(rig.timer->scheduledAt, local(2025, 6, 11, 22, 15));

        // The retry keeps the first slot: a check that then runs is compared with 10:00.
        rig.clock = local(2025, 6, 11, 22, 15);
        rig.check->startable = true;
        QVERIFY(rig.timer->fire());
        QCOMPARE(rig.check->starts, 1);
        // A check that ran and failed is retried like one that could not start: 22:15 plus 15
        // minutes.
        rig.check->finish(false);
        QCOMPARE(rig.timer->scheduledAt, local(2025, 6, 11, 22, 30));

        // At 23:50 the next retry would fall after 23:59: the next day's slot instead.
        rig.clock = local(2025, 6, 11, 23, 50);
        rig.check->startable = false;
        QVERIFY(rig.timer->fire());
        // 23:50 plus 15 minutes is 00:05, already the next day.
        QCOMPARE(rig.timer->scheduledAt, local(2025, 6, 12, 10));
    }

    void aSlotDueWhileAManualCheckRunsIsRetriedOnlyIfThatCheckFailed()
    {
        for (bool manualCompleted : {false, true}) {
            Rig rig(local(2025, 6, 11, 9, 59));
            rig.check->last = local(2025, 6, 10, 10);
            rig.scheduler->scheduleNext();
            // This check is still running when the 10:00 slot comes due a minute later.
            rig.scheduler->checkNow();
            QCOMPARE(rig.check->starts, 1);
            rig.clock = local(2025, 6, 11, 10);
            QVERIFY(rig.timer->fire());
            // The slot cannot start a second check, so the scheduler remembers it until the
            // running one ends.
            QCOMPARE(rig.scheduler->droppedDue(), std::optional(local(2025, 6, 11, 10)));
            rig.clock = local(2025, 6, 11, 10, 5);
            rig.check->finish(manualCompleted);
            QCOMPARE(rig.scheduler->droppedDue(), std::nullopt);
            // A completed check has its last run at 10:05, which covers the 10:00 slot, so
            // tomorrow is next. A failed one leaves the slot open: 10:05 plus 15 minutes is 10:20.
            QCOMPARE(rig.timer->scheduledAt, manualCompleted ? local(2025, 6, 12, 10) : local(2025, 6, 11, 10, 20));
        }
    }

    void monitoringOffCancelsTheTimer()
    {
        Rig rig(local(2025, 6, 11, 22));
        // A check that cannot start leaves a retry on the timer, which gives the test something to
        // cancel.
        rig.check->startable = false;
        rig.scheduler->tick(local(2025, 6, 11, 10));
        QVERIFY(rig.timer->handler);
        rig.settings.enabled = false;
        rig.scheduler->scheduleNext();
        QVERIFY(!rig.timer->handler);

        // A tick that finds monitoring off cancels too, and starts nothing.
        rig.scheduler->tick(local(2025, 6, 11, 10));
        QCOMPARE(rig.check->starts, 0);
        rig.scheduler->checkNow();
        QCOMPARE(rig.check->starts, 0);
    }

    // A clock step or a zone change sets the timer anew and runs nothing: the slot it skipped is
    // caught up at the next wake or launch.
    void aClockStepOrZoneChangeReschedulesWithoutCatchingUp_data()
    {
        QTest::addColumn<bool>("zoneChange");
        QTest::newRow("clock step past today's slot") << false;
        QTest::newRow("zone where the slot has passed") << true;
    }

    void aClockStepOrZoneChangeReschedulesWithoutCatchingUp()
    {
        QFETCH(bool, zoneChange);
        // 09:30 in Berlin; then either the clock jumps to 11:00 or the zone becomes Tokyo's, where it is
        // already past 10:00.
        Rig rig(local(2025, 6, 11, 9, 30));
        QTimeZone zone = berlin;
        // Replaces the Rig's scheduler, whose calendar is fixed to Berlin, with one that reads
        // `zone` on each call, so assigning `zone` later changes its calendar. Check, timer and
        // settings stay the same.
        rig.scheduler = std::make_unique<MonitorScheduler>(
            rig.check, [&rig] { return rig.settings; }, rig.timer, [&rig] { return rig.clock; },
            [&zone] { return MonitorCalendar(zone); });
        rig.check->last = local(2025, 6, 10, 10, 5);
        rig.scheduler->launched();
        QCOMPARE(rig.check->starts, 0);
        QCOMPARE(rig.timer->scheduledAt, local(2025, 6, 11, 10));

        if (zoneChange) {
            // 09:30 in Berlin is 16:30 in Tokyo, so today's 10:00 there has passed.
            zone = QTimeZone("Asia/Tokyo");
            rig.scheduler->timeZoneDidChange();
        } else {
            rig.clock = local(2025, 6, 11, 11);
            rig.scheduler->clockDidChange();
            // After a clock step the scheduler tells the check to forget its last run. The fake
            // only counts the call and keeps `last`.
            QCOMPARE(rig.check->forgets, 1);
        }
        QCOMPARE(rig.check->starts, 0);
        const QDateTime next = MonitorCalendar(zone).nextHour(rig.clock, rig.settings.hour).value();
        QVERIFY(next > rig.clock);
        QCOMPARE(rig.timer->scheduledAt, next);

        // The wake that follows runs the missed slot.
        rig.scheduler->didWake();
        // The last check, on 10 June, is older than the 10:00 slot of 11 June in either zone, so
        // the slot is still open.
        QCOMPARE(rig.check->starts, 1);
    }

    void theTimerNeverFiresEarly()
    {
        QDateTime clock = local(2025, 6, 11, 9);
        // The real timer, but reading the test's clock; `recheck` is called by hand in place of a
        // system wake-up.
        auto timer = std::make_shared<WallClockTimer>([&clock] { return clock; });
        Rig rig(clock, timer);
        rig.check->last = local(2025, 6, 10, 10, 5);
        // The Rig holds its own copy of the clock, which would stay at 09:00, so the check and a
        // new scheduler are pointed at the local variable the timer reads.
        rig.check->now = [&clock] { return clock; };
        rig.scheduler = std::make_unique<MonitorScheduler>(
            rig.check, [&rig] { return rig.settings; }, timer, [&clock] { return clock; },
            [] { return MonitorCalendar(berlin); });
        rig.scheduler->launched();
        QCOMPARE(timer->fireDate(), local(2025, 6, 11, 10));

        // The system timer woke early (suspend, a clock step): the real time is not there yet.
        clock = local(2025, 6, 11, 9, 59, 59);
        timer->recheck();
        QCOMPARE(rig.check->starts, 0);
        // One second short of the slot, the timer must keep its date; if it dropped it here, the
        // check would be missed.
        QVERIFY(timer->isScheduled());

        clock = local(2025, 6, 11, 10);
        // Reaching the slot exactly is enough to fire.
        timer->recheck();
        QCOMPARE(rig.check->starts, 1);
    }
};

SORVALINE_APP_TEST_MAIN(MonitorSchedulerTest)
#include "MonitorSchedulerTest.moc"
