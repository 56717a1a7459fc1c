/*
 * Drives the scan view model through real scans on a thread pool, with list-backed sources,
 * in-memory preferences and stubbed disk ports. A test starts a scan, lets the event loop run
 * until the model stops scanning, and then compares the stored report, the running totals and what
 * the finish hook received. Holding a source keeps a scan open, so that a test can look at the
 * state in between, cancel it or destroy the model. The last tests cover the developer mode
 * setting and the limits put on the scan options.
 */
#include "viewmodels/ScanViewModel.h"

#include "TempDir.h"
#include "TestItems.h"
#include "ViewModelFakes.h"

#include <QSignalSpy>
#include <QTest>

#include <mutex>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Owns everything a model refers to. The callbacks capture this object, so it must stay in place
// and outlive both the model and the work on the pool.
struct Harness {
    TempDir home;
    std::shared_ptr<ListSource> logs = std::make_shared<ListSource>(SourceID::logs);
    std::shared_ptr<ListSource> xcode = std::make_shared<ListSource>(SourceID::xcode, true);
    MemoryPreferences preferences;
    QThreadPool pool;
    int diskReads = 0;
    std::vector<ScanReport> hooked;
    std::mutex measuredMutex;
    std::vector<std::shared_ptr<MeasureCache>> measuredWith; // per disk measurement
    std::shared_ptr<ScanRunner> runner;
    std::unique_ptr<ScanViewModel> model;

    // Passing std::nullopt leaves the key out of the preferences, so the model has to work out its
    // own default.
    explicit Harness(std::optional<bool> developerMode = false)
    {
        if (developerMode)
            preferences.values[QStringLiteral("developerMode")] = *developerMode;
        ScanViewModel::Ports ports;
        ports.home = home.path();
        ports.layout = PlatformLayout::forLinux(home.path());
        runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{logs, xcode});
        ports.runner = runner;
        // The running count goes into the result, so the first read gives 1 and the second gives
        // 2, and two reads never compare equal.
        ports.readDiskSpace = [this](const std::filesystem::path&) {
            ++diskReads;
            return std::optional<DiskSpace>(DiskSpace{100, std::int64_t(diskReads), 5});
        };
        ports.yourFilesRoots = [](const std::filesystem::path& home, const std::vector<std::filesystem::path>&) {
            return std::vector<std::filesystem::path>{home / "Documents"};
        };
        ports.accounting.isEnabled = true;
        // Records which cache each measurement was given and returns no result. The mutex is
        // needed because the test thread reads the list while a measurement may be adding to it
        // from the pool.
        ports.accounting.measureDisk = [this](const ScanReport&, std::stop_token, std::shared_ptr<MeasureCache> scanned) {
            std::lock_guard lock(measuredMutex);
            measuredWith.push_back(std::move(scanned));
            return std::optional<AccountingResult>();
        };
        model = std::make_unique<ScanViewModel>(ports, preferences.ports(), &pool);
        // The connection ends with the model that sends the signal, so nothing is added to the
        // list once the model has been reset.
        QObject::connect(model.get(), &ScanViewModel::reportFinished, [this](const ScanReport& report) { hooked.push_back(report); });
    }
    int measurements()
    {
        std::lock_guard lock(measuredMutex);
        return int(measuredWith.size());
    }
    ~Harness()
    {
        // The order matters: release a held source, destroy the model, then wait for the pool, so
        // that no task still uses the members when they go away.
        logs->setHold(false);
        model.reset();
        pool.waitForDone();
    }
};

} // namespace

class ScanViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFinishedScanStoresTheReportAndCallsTheHookOnce()
    {
        Harness h;
        h.logs->setItems({makeItem("a", 10, ActionKind::quarantine(), std::nullopt, SourceID::logs)});
        QSignalSpy scanning(h.model.get(), &ScanViewModel::isScanningChanged);
        h.model->startScan();
        // Checked before the event loop runs, so startScan must set both states itself and not
        // leave them to a later event.
        QVERIFY(h.model->isScanning() && h.model->hasScanTask());
        QTRY_VERIFY(!h.model->isScanning());
        // One change when the scan starts and one when it ends.
        QCOMPARE(scanning.count(), 2);
        QVERIFY(h.model->report().has_value());
        QCOMPARE(int(h.hooked.size()), 1);
        QCOMPARE(h.hooked.front(), *h.model->report());
        QCOMPARE(h.model->partialResults(), h.model->report()->results);
        // Developer mode off: the developer source neither runs nor shows.
        QCOMPARE(h.model->progress(), std::set<SourceID>{SourceID::logs});
        QCOMPARE(h.xcode->scans(), 0);
        QCOMPARE(h.model->reportTotals(), std::optional<ScanTotals>(ScanTotals::fromReport(*h.model->report())));
        QCOMPARE(h.model->totals(), h.model->reportTotals());
        QCOMPARE(h.model->yourFilesRoots(), std::vector<std::filesystem::path>{h.home.path() / "Documents"});
        QVERIFY(!h.model->hasScanTask());
        // The disk measurement after the scan takes the totals the scan's sources filled.
        QTRY_COMPARE(h.measurements(), 1);
        // The lock is declared after the harness and so is released first; a task that still needs
        // the mutex can then finish while the harness waits for the pool.
        std::lock_guard lock(h.measuredMutex);
        QVERIFY(h.measuredWith.front() != nullptr);
        // Compares the pointers, so it must be the very cache the source was handed during the
        // scan and not an equal copy.
        QCOMPARE(h.measuredWith.front(), h.logs->lastMeasured());
    }

    void aSecondStartWhileScanningChangesNothingAndTheOldReportStays()
    {
        Harness h;
        h.model->startScan();
        QTRY_VERIFY(!h.model->isScanning());
        const ScanReport first = *h.model->report();

        // Holding the source keeps the second scan open while the checks below look at its state.
        h.logs->setHold(true);
        h.model->startScan();
        const QUuid token = h.model->scanToken();
        // A new start clears the progress, the partial results and the running totals, while the
        // last report and its totals stay available until the new scan ends.
        QVERIFY(h.model->progress().empty() && h.model->partialResults().empty() && !h.model->totals());
        QCOMPARE(*h.model->report(), first);
        QVERIFY(h.model->reportTotals().has_value());
        h.model->startScan();
        // An unchanged token shows that the extra start did not replace the running scan.
        QCOMPARE(h.model->scanToken(), token);
        h.logs->setHold(false);
        QTRY_VERIFY(!h.model->isScanning());
        // Three starts, but only two scans ran to their end.
        QCOMPARE(int(h.hooked.size()), 2);
    }

    void progressOfAnOlderScanIsDroppedByItsToken()
    {
        Harness h;
        h.logs->setHold(true);
        h.model->startScan();
        // The spy is set up after the start, so signals sent by the start itself are not counted.
        QSignalSpy totals(h.model.get(), &ScanViewModel::totalsChanged);
        const ScanResult stray{{makeItem("x", 1, ActionKind::quarantine(), std::nullopt, SourceID::codex)}, false, {}};
        h.model->applySourceResult(SourceID::codex, stray, QUuid::createUuid(), epoch());
        QVERIFY(h.model->partialResults().empty() && h.model->progress().empty());
        QCOMPARE(totals.count(), 0);

        // The current token applies.
        h.model->applySourceResult(SourceID::codex, stray, h.model->scanToken(), epoch());
        QCOMPARE(h.model->progress(), std::set<SourceID>{SourceID::codex});
        QCOMPARE(h.model->totals()->reclaimable, std::int64_t(1));

        h.logs->setHold(false);
        QTRY_VERIFY(!h.model->isScanning());
        // After the finish even the current token changes nothing.
        const auto before = h.model->partialResults();
        h.model->applySourceResult(SourceID::cursor, stray, h.model->scanToken(), epoch());
        QCOMPARE(h.model->partialResults(), before);
    }

    void cancelEndsTheScanWithAnInterruptedReportThatIsHandedOn()
    {
        Harness h;
        h.logs->setHold(true);
        h.model->startScan();
        // Waits until the source has really been entered, so the cancel meets a scan in progress.
        QTRY_COMPARE(h.logs->scans(), 1);
        h.model->cancelScan();
        QTRY_VERIFY(!h.model->isScanning());
        QVERIFY(h.model->report()->wasInterrupted);
        QCOMPARE(int(h.hooked.size()), 1);
        QVERIFY(h.hooked.front().wasInterrupted);
    }

    void cancellingStopsOnlyThisModelsScan()
    {
        Harness h;
        h.logs->setItems({makeItem("a", 10, ActionKind::quarantine(), std::nullopt, SourceID::logs)});
        ScanViewModel::Ports ports;
        ports.home = h.home.path();
        ports.layout = PlatformLayout::forLinux(h.home.path());
        ports.runner = h.runner;
        // The second model shares the runner, the sources and the pool, so only the cancel itself
        // can keep the two scans apart.
        ScanViewModel other(ports, h.preferences.ports(), &h.pool);
        h.logs->setHold(true);
        h.model->startScan();
        other.startScan();
        QTRY_COMPARE(h.logs->scans(), 2);

        h.model->cancelScan();
        QTRY_VERIFY(!h.model->isScanning());
        QVERIFY(h.model->report()->wasInterrupted);
        QVERIFY(other.isScanning());
        // The cancelled scan has left the runner, and the other one is still held in the source.
        QCOMPARE(h.runner->scansInFlight(), std::size_t(1));

        h.logs->setHold(false);
        QTRY_VERIFY(!other.isScanning());
        QVERIFY(!other.report()->wasInterrupted);
        QCOMPARE(int(other.report()->items().size()), 1);
    }

    void aModelDestroyedMidScanStopsItAndHandsNothingOn()
    {
        Harness h;
        h.logs->setHold(true);
        h.model->startScan();
        QTRY_COMPARE(h.logs->scans(), 1);
        h.model.reset();
        // The source is still held here, so only the destruction of the model can have ended the
        // scan.
        QTRY_COMPARE(h.runner->scansInFlight(), std::size_t(0));
        // Runs the event loop a little longer, so a report that was already queued would have time
        // to show up.
        QTest::qWait(20);
        QVERIFY(h.hooked.empty());
    }

    void developerModeNotifiesOnlyOnChangeButAlwaysWrites()
    {
        Harness h(false);
        QSignalSpy changed(h.model.get(), &ScanViewModel::developerModeChanged);
        h.model->setDeveloperMode(false);
        QCOMPARE(changed.count(), 0);
        // Writing an unchanged value still matters: a default that was only worked out becomes a
        // stored choice.
        QCOMPARE(h.preferences.writes.size(), std::size_t(1));
        h.model->setDeveloperMode(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(h.preferences.writes.back(), std::make_pair(QStringLiteral("developerMode"), true));
    }

    void developerModeDefaultsToAnAgentFolder()
    {
        Harness without(std::nullopt);
        QVERIFY(!without.model->developerMode());
        TempDir home;
        // The folder alone turns the default on, as no developer mode value is stored.
        std::filesystem::create_directory(home.path() / ".claude");
        ScanViewModel::Ports ports;
        ports.home = home.path();
        MemoryPreferences preferences;
        QThreadPool pool;
        ScanViewModel model(ports, preferences.ports(), &pool);
        QVERIFY(model.developerMode());
    }

    void scanOptionsAreDefaultedAndClamped_data()
    {
        QTest::addColumn<QVariant>("idle");
        QTest::addColumn<QVariant>("stale");
        QTest::addColumn<int>("idleDays");
        QTest::addColumn<int>("staleDays");
        QTest::newRow("missing") << QVariant() << QVariant() << 30 << 7;
        QTest::newRow("low") << QVariant(qint64(0)) << QVariant(qint64(0)) << 7 << 1;
        QTest::newRow("high") << QVariant(qint64(400)) << QVariant(qint64(91)) << 365 << 90;
        // A value of the wrong type gives the default and is not converted: true read as 1 would
        // end up as 7 idle days, and the text "5" would be a valid 5 stale days.
        QTest::newRow("wrong type") << QVariant(true) << QVariant(QStringLiteral("5")) << 30 << 7;
        QTest::newRow("in range") << QVariant(qint64(45)) << QVariant(qint64(14)) << 45 << 14;
    }
    void scanOptionsAreDefaultedAndClamped()
    {
        QFETCH(QVariant, idle);
        QFETCH(QVariant, stale);
        QFETCH(int, idleDays);
        QFETCH(int, staleDays);
        MemoryPreferences preferences;
        // An invalid QVariant stands for a missing key, so nothing is stored for it.
        if (idle.isValid())
            preferences.values[QStringLiteral("idleDays")] = idle;
        if (stale.isValid())
            preferences.values[QStringLiteral("worktreeStaleDays")] = stale;
        preferences.values[QStringLiteral("githubMergeCheck")] = false;
        const ScanOptions options = scanOptionsFromPreferences(preferences.ports());
        QCOMPARE(options.idleDays, idleDays);
        QCOMPARE(options.worktreeStaleDays, staleDays);
        QVERIFY(!options.githubMergeCheck);
    }
};

QTEST_GUILESS_MAIN(ScanViewModelTest)
#include "ScanViewModelTest.moc"
