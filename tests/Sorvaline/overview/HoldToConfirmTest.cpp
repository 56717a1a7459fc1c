// The hold-to-confirm press on a clock the test moves by hand.
#include "viewmodels/HoldToConfirm.h"

#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;

namespace {

// Time is in seconds and starts at 100, so code that mixes up a clock reading with elapsed time
// fails. Moving the clock triggers nothing by itself: a test calls wake() where the timer would.
// The clock callback captures this, so a Rig must not be copied.
struct Rig {
    double now = 100;
    HoldToConfirm hold;
    QSignalSpy confirmed{&hold, &HoldToConfirm::confirmed};

    Rig() { hold.setClock([this] { return now; }); }
    void at(double t) { now = 100 + t; }
};

bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

} // namespace

class HoldToConfirmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fractionsOfEachState()
    {
        QCOMPARE(HoldProgress::idle().fraction(5, false), 0.0);
        // A full hold takes 1.5 s, so 0.75 s after the press the bar is at one half.
        QVERIFY(near(HoldProgress::holding(1).fraction(1.75, false), 0.5));
        QCOMPARE(HoldProgress::holding(1).fraction(9, false), 1.0);
        // With reduced motion the bar is full as soon as the hold starts.
        QCOMPARE(HoldProgress::holding(1).fraction(1.01, true), 1.0);
        // A rewind takes 0.24 s from wherever it began: after 0.12 s half of the 0.5 is left.
        QVERIFY(near(HoldProgress::rewinding(0.5, 2).fraction(2.12, false), 0.25));
        QCOMPARE(HoldProgress::rewinding(0.5, 2).fraction(2.0, true), 0.0);
        QCOMPARE(HoldProgress::rewinding(1, 2).fraction(2.3, false), 0.0);
        // A release at the very moment of the press leaves nothing to rewind.
        QCOMPARE(HoldProgress::holding(3).released(3), HoldProgress::idle());
        QCOMPARE(HoldProgress::idle().released(3), HoldProgress::idle());
        // A second release leaves a running rewind as it is and does not restart its time.
        QCOMPARE(HoldProgress::rewinding(0.4, 1).released(3), HoldProgress::rewinding(0.4, 1));
        QCOMPARE(HoldProgress::rewinding(0.4, 1).settled(1.1), HoldProgress::rewinding(0.4, 1));
        QCOMPARE(HoldProgress::rewinding(0.4, 1).settled(1.24), HoldProgress::idle());
        // settled() ends only rewinds. A hold past its full time stays a hold here; turning it
        // into a confirmation is the job of HoldToConfirm.
        QCOMPARE(HoldProgress::holding(1).settled(9), HoldProgress::holding(1));
    }

    void aReleaseAtThreeQuartersRewindsFromHalf()
    {
        Rig rig;
        rig.hold.press();
        rig.at(0.75);
        rig.hold.release();
        QCOMPARE(rig.hold.progress(), HoldProgress::rewinding(0.5, 100.75));
        QVERIFY(near(rig.hold.fraction(), 0.5));
        QCOMPARE(rig.hold.pendingWaitMs(), 240);
        rig.at(0.87);
        // Waking halfway through the 0.24 s must change nothing, so an early timer does no harm.
        rig.hold.wake();
        QVERIFY(!rig.hold.isIdle());
        rig.at(0.99);
        rig.hold.wake();
        QVERIFY(rig.hold.isIdle());
        QCOMPARE(rig.hold.fraction(), 0.0);
        QCOMPARE(rig.confirmed.size(), 0);
    }

    void aPressDuringARewindStartsFromEmpty()
    {
        Rig rig;
        rig.hold.press();
        rig.at(0.3);
        rig.hold.release();
        // 0.3 s of 1.5 s had been held, so the rewind starts at 0.2.
        QVERIFY(near(rig.hold.fraction(), 0.2));
        rig.at(0.35);
        rig.hold.press();
        QCOMPARE(rig.hold.progress(), HoldProgress::holding(100.35));
        QCOMPARE(rig.hold.fraction(), 0.0);
        // The hold now needs its full time from the new press.
        rig.at(1.8);
        // Only 1.45 s have passed since the second press at 0.35. Counted from the first press it
        // would be 1.8 s and would wrongly confirm.
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 0);
        rig.at(1.85);
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 1);
    }

    void aReleaseBeforeTheFullTimeConfirmsNothing()
    {
        Rig rig;
        rig.hold.press();
        QCOMPARE(rig.hold.pendingWaitMs(), 1500);
        rig.at(1.49);
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 0);
        // Never less than the shortest wait, so it cannot spin.
        QCOMPARE(rig.hold.pendingWaitMs(), 10);
        rig.hold.release();
        rig.at(1.6);
        // The full time since the press is over by now, but the release at 1.49 s already ended
        // the hold.
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 0);
        // Even a bar that looked full rewinds when the release is handled first.
        rig.at(2);
        rig.hold.press();
        rig.at(3.6);
        rig.hold.release();
        // Held for 1.6 s, but no wake() came in between. The release only starts a rewind from the
        // full bar; confirming is left to wake() during a hold.
        QCOMPARE(rig.hold.progress(), HoldProgress::rewinding(1, 103.6));
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 0);
    }

    void aFullHoldConfirmsOnceAndEndsIdle()
    {
        Rig rig;
        bool idleWhenConfirmed = false;
        // The state is read inside the signal handler: the hold must be idle before confirmed is
        // emitted, so a receiver does not find the old press still running.
        QObject::connect(&rig.hold, &HoldToConfirm::confirmed, [&] { idleWhenConfirmed = rig.hold.isIdle(); });
        rig.hold.press();
        rig.at(1.5);
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 1);
        QVERIFY(idleWhenConfirmed);
        // -1 means there is nothing to wait for.
        QCOMPARE(rig.hold.pendingWaitMs(), -1);
        rig.at(5);
        rig.hold.wake();
        rig.hold.release();
        QCOMPARE(rig.confirmed.size(), 1);
    }

    void reduceMotionShowsFullWhileHeldButStillNeedsTheTime()
    {
        Rig rig;
        rig.hold.setReduceMotion(true);
        rig.hold.press();
        QCOMPARE(rig.hold.fraction(), 1.0);
        rig.at(1.0);
        rig.hold.release();
        // The bar drops to empty at once, without a visible rewind, and 1.0 s of the needed 1.5 s
        // confirms nothing.
        QCOMPARE(rig.hold.fraction(), 0.0);
        QCOMPARE(rig.confirmed.size(), 0);
    }

    void theShortcutAndAbandoning()
    {
        Rig rig;
        // The shortcut confirms without any press before it.
        rig.hold.confirmNow();
        QCOMPARE(rig.confirmed.size(), 1);
        rig.hold.press();
        // Unlike a release, abandoning goes straight to idle with no rewind, so the later wake()
        // finds no hold to complete.
        rig.hold.abandon();
        QVERIFY(rig.hold.isIdle());
        QCOMPARE(rig.hold.pendingWaitMs(), -1);
        rig.at(3);
        rig.hold.wake();
        QCOMPARE(rig.confirmed.size(), 1);
    }

    void theRealTimerConfirms()
    {
        // No clock is set and wake() is not called: the object's own timer has to do it. wait()
        // runs the event loop and returns at the signal; 3000 ms is only the upper limit for a
        // hold of 1.5 s.
        HoldToConfirm hold;
        QSignalSpy confirmed(&hold, &HoldToConfirm::confirmed);
        hold.press();
        QVERIFY(confirmed.wait(3000));
        QCOMPARE(confirmed.size(), 1);
        QVERIFY(hold.isIdle());
    }
};

QTEST_GUILESS_MAIN(HoldToConfirmTest)
#include "HoldToConfirmTest.moc"
