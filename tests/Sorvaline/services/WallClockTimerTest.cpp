// The wall-clock timer: never early, waits again when woken before its time, replaced and cancelled.
#include "AppTestMain.h"

#include "services/WallClockTimer.h"

#include <QTimeZone>

using namespace sorvaline;

// Separates the two clocks the timer depends on: the system timer that wakes it and the wall clock
// that decides whether the handler is due. Most tests pass in a lambda that reads a local fakeNow,
// so assigning to that variable moves the wall clock while real time runs on. Real waits let the
// event loop deliver wake-ups, and recheck() asks for the comparison directly.
class WallClockTimerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wokenBeforeItsTimeItWaitsAgain()
    {
        // The system timer runs, but the wall clock stands still, as while the machine slept.
        QDateTime fakeNow = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
        WallClockTimer timer([&] { return fakeNow; });
        int runs = 0;
        timer.schedule(fakeNow.addMSecs(50), [&] { ++runs; });
        // Well past the 50 ms delay in real time, while the fake clock is still 50 ms short.
        QTest::qWait(300);
        QCOMPARE(runs, 0);
        QVERIFY(timer.isScheduled());
        // 60 ms passes the 50 ms mark. Nothing calls recheck(), so the timer must wake again by
        // itself.
        fakeNow = fakeNow.addMSecs(60);
        QTRY_COMPARE(runs, 1);
        QVERIFY(!timer.isScheduled());
        // Leaves time for a wrong second run to show up.
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }

    void itNeverRunsBeforeTheDateOnTheRealClock()
    {
        WallClockTimer timer;
        const QDateTime due = QDateTime::currentDateTimeUtc().addMSecs(120);
        QDateTime ranAt;
        timer.schedule(due, [&] { ranAt = QDateTime::currentDateTimeUtc(); });
        QTRY_VERIFY(ranAt.isValid());
        QVERIFY(ranAt >= due);
    }

    void aRecheckAfterAClockJumpRunsWhatIsDue()
    {
        QDateTime fakeNow = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
        WallClockTimer timer([&] { return fakeNow; });
        int runs = 0;
        timer.schedule(fakeNow.addSecs(3600), [&] { ++runs; });
        timer.recheck();
        QCOMPARE(runs, 0);
        // 7200 seconds on, beyond the 3600 scheduled; the recheck runs the handler before it
        // returns.
        fakeNow = fakeNow.addSecs(7200);
        timer.recheck();
        QCOMPARE(runs, 1);
    }

    void schedulingReplacesAndCancelDrops()
    {
        QDateTime fakeNow = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
        WallClockTimer timer([&] { return fakeNow; });
        QStringList ran;
        timer.schedule(fakeNow.addMSecs(10), [&] { ran << QStringLiteral("first"); });
        timer.schedule(fakeNow.addMSecs(20), [&] { ran << QStringLiteral("second"); });
        // Past both dates, so the first handler would run too if it were still held.
        fakeNow = fakeNow.addSecs(1);
        QTRY_COMPARE(ran, QStringList{QStringLiteral("second")});
        timer.schedule(fakeNow.addMSecs(10), [&] { ran << QStringLiteral("third"); });
        timer.cancel();
        fakeNow = fakeNow.addSecs(1);
        timer.recheck();
        QTest::qWait(50);
        QCOMPARE(ran, QStringList{QStringLiteral("second")});
    }

    void aHandlerMayScheduleTheNextRun()
    {
        QDateTime fakeNow = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
        WallClockTimer timer([&] { return fakeNow; });
        int runs = 0;
        std::function<void()> daily = [&] {
            ++runs;
            timer.schedule(fakeNow.addSecs(86400), daily);
        };
        timer.schedule(fakeNow, daily);
        QTRY_COMPARE(runs, 1);
        QVERIFY(timer.isScheduled());
        // The date set inside the handler must survive the handler's return, so the timer may not
        // clear its schedule afterwards.
        QCOMPARE(timer.fireDate(), fakeNow.addSecs(86400));
    }
};

SORVALINE_APP_TEST_MAIN(WallClockTimerTest)
#include "WallClockTimerTest.moc"
