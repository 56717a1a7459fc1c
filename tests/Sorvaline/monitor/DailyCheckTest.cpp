/*
 * Runs a whole daily check against a temporary home directory, with closures in place of the scan,
 * clock, disk space, backup status, cleanup and purge. A test sets the fields of a Rig, calls
 * runCheck, then reads what the closures recorded and what the stores wrote to disk. The closures
 * read those fields at the moment they are called, so a change made between two runs, or in the
 * middle of a scan, reaches the check. Growth samples and the alert ledger persist in the Rig's
 * home, which is how a later run sees an earlier one.
 */
#include "monitor/DailyCheck.h"

#include "monitor/AlertLedgerStore.h"
#include "monitor/GrowthStore.h"

#include "AppTestMain.h"
#include "MonitorFakes.h"
#include "TempDir.h"

#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <fstream>

using namespace sorvaline;

namespace {

// The 400 ms are there so that a check which forgot to cut its time to a whole second would fail
// the comparisons.
const QDateTime start = QDateTime(QDate(2025, 6, 11), QTime(10, 0, 0, 400), QTimeZone::utc());
// 10:00:00.000, the time a check at `start` records. It is computed from `start`, so it must stay
// below it in this file.
const QDateTime startSecond = start.addMSecs(-400);
constexpr qint64 gb = 1'000'000'000;

ScanItem item(const QString& id, SourceID source, qint64 size)
{
    ScanItem it;
    it.id = id;
    it.title = id;
    it.source = source;
    it.size = size;
    it.action = ActionKind::quarantine();
    return it;
}

// The closures capture `this`, so a Rig must stay where it was built. `check` is declared last and
// so destroyed first, before the fields its closures read.
struct Rig {
    test::TempDir home;
    QDateTime clock = start;
    bool enabled = true;
    bool canStart = true;
    std::optional<ScanReport> report;
    bool interrupted = false;
    int scansStarted = 0;
    int purges = 0;
    std::vector<ScanReport> cleaned;
    CleanupRun cleanupResult;
    // 5 of 100 GB is 5 percent, low enough to raise an alert by default; tests about other alerts
    // raise it to 50.
    std::optional<DiskSpace> space = DiskSpace{100 * gb, 5 * gb, 5 * gb};
    BackupStatus backup = BackupStatus::notChecked();
    std::function<void()> duringScan;
    std::shared_ptr<test::RecordingNotifier> notifier = std::make_shared<test::RecordingNotifier>();
    // Built from `home.path()`, so `home` has to be declared above it.
    StoreLocations stores{PlatformLayout::forMacOS(home.path())};
    std::unique_ptr<DailyCheck> check;

    Rig()
    {
        ScanReport scanned;
        scanned.results[SourceID::docker] = ScanResult{{item("docker.images", SourceID::docker, 30 * gb)}, false, {}};
        report = scanned;
        DailyCheck::Scanning scanning{
            [this] { ++scansStarted; },
            [this] { return scansStarted > 0; },
            [this]() -> QCoro::Task<> {
                // Runs while the check is awaiting its scan, which lets a test change the settings
                // in mid-check.
                if (duringScan)
                    duringScan();
                co_return;
            },
            [this] {
                // The flag is set on a copy, so `report` itself stays as the test left it; an
                // empty report is passed on as empty.
                auto r = report;
                if (r)
                    r->wasInterrupted = interrupted;
                return r;
            },
        };
        MonitorPorts ports{notifier, nullptr, [this]() -> QCoro::Task<BackupStatus> { co_return backup; },
                           [this] { return clock; }, [] { return MonitorCalendar(QTimeZone::utc()); }};
        check = std::make_unique<DailyCheck>(
            std::move(scanning), [this] { return canStart; }, [this] { return enabled; },
            DailyCheck::Environment{home.path(), [this](const std::filesystem::path&) { return space; }, stores},
            ports,
            [this](ScanReport r) -> QCoro::Task<CleanupRun> {
                // Keeps the report handed to the cleanup, then answers with whatever result the
                // test chose.
                cleaned.push_back(r);
                co_return cleanupResult;
            },
            [this]() -> QCoro::Task<> {
                ++purges;
                co_return;
            });
    }

    // False means either that the check refused to start or that it ran and did not complete. A
    // test that must tell these apart calls `start()` itself.
    bool runCheck()
    {
        auto task = check->start();
        if (!task)
            return false;
        return QCoro::waitFor(*task);
    }

    // A log the store refuses to read gives an empty list, just as an empty log does, so an empty
    // result alone does not prove that nothing was written.
    std::vector<GrowthSample> samples() const { return GrowthStore{stores.growthLog()}.load().value_or(std::vector<GrowthSample>{}); }
};

} // namespace

class DailyCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCheckRecordsPostsCleansAndPurges()
    {
        Rig rig;
        QVERIFY(rig.runCheck());
        QVERIFY(!rig.check->isRunning());
        const auto samples = rig.samples();
        QCOMPARE(samples.size(), std::size_t(1));
        // The check's one time is the clock cut to a whole second.
        QCOMPARE(samples[0].date, start.addMSecs(-400));
        QCOMPARE(rig.check->lastRun(), std::optional(start.addMSecs(-400)));
        // 5 of 100 GB free.
        QCOMPARE(rig.notifier->posted.size(), std::size_t(1));
        QCOMPARE(rig.notifier->posted[0].alert.kind, (AlertKind{AlertKind::LowFreeSpace{5}}));
        QCOMPARE(rig.cleaned.size(), std::size_t(1));
        QCOMPARE(rig.purges, 1);
        QCOMPARE(rig.scansStarted, 1);
        // Read through a fresh store, so this proves the ledger reached the disk and not just the
        // check's memory.
        QVERIFY(AlertLedgerStore{rig.stores.alertLedger()}.load().posted.contains(QStringLiteral("lowFreeSpace")));
    }

    void alertsPostedWithinAWeekAreNotPostedAgain()
    {
        Rig rig;
        QVERIFY(rig.runCheck());
        QVERIFY(std::filesystem::exists(rig.stores.alertLedger()));

        // 604,799 s later: still within the week, nothing is posted, and the ledger is left alone.
        rig.clock = start.addSecs(604'799);
        const auto ledgerBefore = AlertLedgerStore{rig.stores.alertLedger()}.load();
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.notifier->posted.size(), std::size_t(1));
        // The alert still counts as current although it was not posted again: the week limits
        // notifications, not what the check reports.
        QCOMPARE(rig.check->current().size(), std::size_t(1));
        QCOMPARE(AlertLedgerStore{rig.stores.alertLedger()}.load(), ledgerBefore);
        QCOMPARE(rig.purges, 2);

        // 604,800 s after it was posted it is due again.
        rig.clock = start.addSecs(604'800);
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.notifier->posted.size(), std::size_t(2));
    }

    void growthAlertsLeadToTheirItem()
    {
        Rig rig;
        // Half the disk is free, so no low-space alert mixes with the growth alerts counted below.
        rig.space = DiskSpace{100 * gb, 50 * gb, 50 * gb};
        // docker.images goes from 1 GB here to 30 GB in the Rig's report. The sample after this
        // one lacks it, so the growth has to be found across that gap.
        GrowthStore{rig.stores.growthLog()}.append({start.addDays(-2), {{"docker.images", 1 * gb}, {"gone", 0}}, 1, 2});
        GrowthStore{rig.stores.growthLog()}.append({start.addDays(-1), {{"gone", 5 * gb}}, 1, 2});
        // An item of size 0 must not add an alert of its own.
        rig.report->results[SourceID::docker].items.push_back(item("gone.too", SourceID::docker, 0));
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.check->current().size(), std::size_t(1));
        QCOMPARE(rig.check->current()[0].route, (AlertRoute{SourceID::docker, QStringLiteral("docker.images"), std::nullopt}));

        // A growing id that the report does not hold gets the empty route.
        const GrowthSample today{start, {{"gone", 9 * gb}}, 50, 100};
        // The growth of 9 GB is measured from the 0 of two days ago; against yesterday's 5 GB it
        // would be only 4 GB.
        const auto routed = rig.check->computeAlerts(*rig.report, today, BackupStatus::notChecked(), start);
        QCOMPARE(routed.size(), std::size_t(1));
        QCOMPARE(routed[0].alert.kind, (AlertKind{AlertKind::GrewFast{"gone", 9 * gb}}));
        QCOMPARE(routed[0].route, AlertRoute{});
    }

    void stopsWithoutTraceWhenOffInterruptedOrWithoutReport()
    {
        {
            Rig rig;
            // The setting was on when the check started, so this passes only if the check reads it
            // again after the scan.
            rig.duringScan = [&rig] { rig.enabled = false; };
            QVERIFY(!rig.runCheck());
            QVERIFY(rig.samples().empty());
            QCOMPARE(rig.purges, 0);
        }
        {
            Rig rig;
            rig.interrupted = true;
            QVERIFY(!rig.runCheck());
            QVERIFY(rig.samples().empty());
            QCOMPARE(rig.check->lastRun(), std::nullopt);
        }
        {
            Rig rig;
            rig.report.reset();
            QVERIFY(!rig.runCheck());
        }
        {
            Rig rig;
            rig.canStart = false;
            // Here `start()` itself returns nothing, whereas in the cases above a task ran and
            // ended in false.
            QVERIFY(!rig.check->start());
            QCOMPARE(rig.scansStarted, 0);
        }
    }

    void growthSampleFromTheReport()
    {
        ScanReport report;
        report.results[SourceID::docker] = ScanResult{
            {item("dup", SourceID::docker, 5), item("zero", SourceID::docker, 0), item("dup", SourceID::docker, 9)},
            false,
            {}};
        // dup appears with 5 and 9 and is stored as 9, not as the sum 14; zero is left out. The
        // free space of 20 exceeds the total of 10 and is cut to 10.
        const GrowthSample sample = DailyCheck::makeGrowthSample(report, DiskSpace{10, 0, 20}, start);
        QCOMPARE(sample.sizes, (std::map<QString, qint64>{{"dup", 9}}));
        QCOMPARE(sample.freeBytes, 10);
        // A negative free space becomes 0.
        QCOMPARE(DailyCheck::makeGrowthSample(report, DiskSpace{10, 0, -3}, start).freeBytes, 0);
        const GrowthSample none = DailyCheck::makeGrowthSample(report, std::nullopt, start);
        QCOMPARE(none.freeBytes, 0);
        QCOMPARE(none.totalBytes, 0);
    }

    void aCorruptGrowthLineIsSkippedAndLoggedOnce()
    {
        Rig rig;
        test::MonitoringLogCapture log;
        GrowthStore{rig.stores.growthLog()}.append({startSecond.addDays(-1), {}, 1, 2});
        {
            std::ofstream out(rig.stores.growthLog(), std::ios::app);
            // The newline ends the bad line, so the sample the next check appends starts on a line
            // of its own.
            out << "{not a sample}\n";
        }
        // The bad line is the newest, yet the valid sample before it is still found.
        QCOMPARE(rig.check->lastRun(), std::optional(startSecond.addDays(-1)));
        QVERIFY(rig.runCheck());
        rig.clock = start.addDays(1);
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.check->lastRun(), std::optional(start.addDays(1).addMSecs(-400)));
        // The history is read several times over two checks, but the bad line is reported once.
        QCOMPARE(log.count(QStringLiteral("growth history not read")), 1);
        QCOMPARE(rig.samples().size(), std::size_t(0)); // the strict reader still refuses the file
    }

    void aLastRunInTheFutureIsReadAgain()
    {
        Rig rig;
        // Still in the past once the clock goes back two days, so it is the sample to fall back
        // on.
        GrowthStore{rig.stores.growthLog()}.append({startSecond.addDays(-3), {}, 1, 2});
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.check->lastRun(), std::optional(start.addMSecs(-400)));
        // The clock is set back two days: today's sample lies ahead and must not count as the last check.
        rig.clock = start.addDays(-2);
        QCOMPARE(rig.check->lastRun(), std::optional(startSecond.addDays(-3)));
    }

    void aCleanupThatMovedSomethingScansAgain()
    {
        Rig rig;
        // The first part of the result is not empty, so something was moved and the sizes from the
        // first scan no longer hold: one scan before the cleanup and one after make 2.
        rig.cleanupResult = CleanupRun{{1, 10}, {}, 0, false};
        QVERIFY(rig.runCheck());
        QCOMPARE(rig.scansStarted, 2);
        Rig skipped;
        // Nothing was moved here, so the first scan still stands.
        skipped.cleanupResult = CleanupRun{{}, {}, 3, false};
        QVERIFY(skipped.runCheck());
        QCOMPARE(skipped.scansStarted, 1);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the test would not link.
SORVALINE_APP_TEST_MAIN(DailyCheckTest)
#include "DailyCheckTest.moc"
