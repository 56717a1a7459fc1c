/*
 * Checks how freed and restored bytes shift an accounting result, and how the view model runs,
 * repeats and drops asynchronous disk measurements. The arithmetic case calls AccountingAdjustment
 * directly with small round numbers. The timing cases hand the model a GatedMeasure, whose
 * function blocks until the test answers that measurement by number, so the test decides the order
 * of events. They wait for startedCount() before they call answer(), because a measurement's slot
 * exists only once it has started.
 */
#include "viewmodels/AccountingAdjustment.h"
#include "viewmodels/AccountingViewModel.h"

#include "TestItems.h"

#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// System data is fixed at 300, the limit the overcount case is worked against. split(1000, 500,
// 40) gives a total of 1500 with 40 bytes in the safe bucket.
AccountingResult split(std::int64_t used, std::int64_t free, std::int64_t bucketBytes, std::int64_t quarantine = 0)
{
    AccountingResult result;
    result.total = used + free;
    result.used = used;
    result.free = free;
    result.systemData = 300;
    result.buckets[Bucket::safe] = bucketBytes;
    result.quarantine = quarantine;
    return result;
}

// Measurements that each wait until the test answers them, in the order they started.
struct GatedMeasure {
    // Guards the fields below, which the blocked measurements and the test's thread both touch.
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::vector<std::optional<AccountingResult>> answers; // index = measurement number
    std::vector<bool> released;
    std::vector<bool> tookScanTotals; // per measurement

    AccountingViewModel::MeasureDisk function()
    {
        return [this](const ScanReport&, std::stop_token, std::shared_ptr<MeasureCache> scanned) {
            std::unique_lock lock(mutex);
            // Taken under the lock, so the numbers follow the order of starting even when two
            // measurements overlap.
            const int mine = started++;
            // The slots grow before the lock is let go, so whoever sees the new count can already
            // answer it. Earlier answers keep their places.
            answers.resize(std::size_t(started));
            released.resize(std::size_t(started));
            tookScanTotals.push_back(scanned != nullptr);
            changed.notify_all();
            // Each measurement waits for its own slot, because notify_all also wakes it when
            // another one starts or is answered.
            changed.wait(lock, [&] { return bool(released[std::size_t(mine)]); });
            return answers[std::size_t(mine)];
        };
    }
    int startedCount()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    // Needs a measurement that has already started; a higher number would index past the slots.
    void answer(int which, std::optional<AccountingResult> result)
    {
        std::lock_guard lock(mutex);
        answers[std::size_t(which)] = std::move(result);
        released[std::size_t(which)] = true;
        changed.notify_all();
    }
};

} // namespace

class AccountingViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void adjustmentsMoveBytesBetweenUsedAndFree()
    {
        // The bucket holds 40 of the 100 bytes and stops at 0 rather than going to -60. Used, free
        // and system data still move by the full 100.
        const auto freedToDisk = AccountingAdjustment::freeing(split(1000, 500, 40), 100, Bucket::safe, FreedDestination::disk);
        QCOMPARE(freedToDisk.result.buckets.at(Bucket::safe), std::int64_t(0));
        QCOMPARE(freedToDisk.result.used, std::int64_t(900));
        QCOMPARE(freedToDisk.result.free, std::int64_t(600));
        QCOMPARE(freedToDisk.result.systemData, std::int64_t(200));
        QCOMPARE(freedToDisk.moved, std::int64_t(100));

        // Bytes in quarantine still lie on the disk, so used stays at 1000 and nothing counts as
        // moved. Quarantine takes the full 100 although the bucket held 40.
        const auto quarantined =
            AccountingAdjustment::freeing(split(1000, 500, 40), 100, Bucket::safe, FreedDestination::quarantine);
        QCOMPARE(quarantined.result.buckets.at(Bucket::safe), std::int64_t(0));
        QCOMPARE(quarantined.result.quarantine, std::int64_t(100));
        QCOMPARE(quarantined.result.used, std::int64_t(1000));
        QCOMPARE(quarantined.moved, std::int64_t(0));
        QCOMPARE(quarantined.result.overcount, std::int64_t(0));

        // The way back is bounded too: quarantine goes from 30 to 0, not to -70, while the bucket
        // gains the full 100.
        const auto fromQuarantine =
            AccountingAdjustment::restoring(split(1000, 500, 0, 30), 100, Bucket::safe, FreedDestination::quarantine);
        QCOMPARE(fromQuarantine.result.quarantine, std::int64_t(0));
        QCOMPARE(fromQuarantine.result.buckets.at(Bucket::safe), std::int64_t(100));

        // Only 60 bytes are free, so 60 of the 100 move and free ends at 0.
        const auto toDisk = AccountingAdjustment::restoring(split(1000, 60, 0), 100, Bucket::safe, FreedDestination::disk);
        QCOMPARE(toDisk.result.used, std::int64_t(1060));
        QCOMPARE(toDisk.result.free, std::int64_t(0));
        QCOMPARE(toDisk.moved, std::int64_t(60));

        // Buckets and quarantine beyond the system data show as overcount.
        const auto over = AccountingAdjustment::freeing(split(1000, 500, 400), 100, Bucket::safe, FreedDestination::quarantine);
        // The bucket keeps 400 - 100 = 300 and quarantine holds 100, which together exceed the
        // system data of 300 by 100.
        QCOMPARE(over.result.overcount, std::int64_t(300 + 100 - 300));
    }

    void freedBytesBeforeAnyMeasurementOnlyCountDisk()
    {
        QThreadPool pool;
        AccountingViewModel model({true, {}}, &pool);
        QSignalSpy freed(&model, &AccountingViewModel::freedNowChanged);
        // The 50 bytes sent to quarantine freed no disk space, so the count is 100, not 150.
        model.recordFreed({{100, FreedDestination::disk, false}, {50, FreedDestination::quarantine, true}}, Bucket::safe);
        QCOMPARE(model.freedNow(), qint64(100));
        QVERIFY(!model.result());
        model.recordFreed({{0, FreedDestination::disk, false}}, Bucket::safe);
        model.recordFreed({{70, FreedDestination::disk, false}}, std::nullopt);
        // One signal for three records: zero bytes change nothing, and bytes without a bucket are
        // not counted.
        QCOMPARE(freed.count(), 1);
        // Restoring 500 against a count of 100 stops at 0.
        model.recordRestored({{500, FreedDestination::disk, true}}, Bucket::safe);
        QCOMPARE(model.freedNow(), qint64(0));
    }

    void disabledAccountingMeasuresNothing()
    {
        QThreadPool pool;
        int calls = 0;
        AccountingViewModel model({false, [&](const ScanReport&, std::stop_token, std::shared_ptr<MeasureCache>) {
                                       ++calls;
                                       return std::optional<AccountingResult>(split(1, 1, 1));
                                   }},
                                  &pool);
        QSignalSpy measuring(&model, &AccountingViewModel::isMeasuringChanged);
        auto task = model.measure(reportOf({}));
        // The task is finished on return, without a trip through the pool.
        QVERIFY(task.isReady());
        QCOMPARE(measuring.count(), 0);
        QCOMPARE(calls, 0);
    }

    void aMeasurementOvertakenByANewerOneIsDropped()
    {
        QThreadPool pool;
        GatedMeasure gated;
        AccountingViewModel model({true, gated.function()}, &pool);
        auto first = model.measure(reportOf({}));
        QTRY_COMPARE(gated.startedCount(), 1);
        auto second = model.measure(reportOf({}));
        QTRY_COMPARE(gated.startedCount(), 2);

        // The older answer ends its own task, but its numbers are not stored, as a newer
        // measurement is running.
        gated.answer(0, split(1, 1, 1));
        QTRY_VERIFY(first.isReady());
        QVERIFY(!model.result());
        QVERIFY(model.isMeasuring()); // the older one never clears it

        gated.answer(1, split(2, 2, 2));
        QTRY_VERIFY(second.isReady());
        QCOMPARE(model.result(), std::optional<AccountingResult>(split(2, 2, 2)));
        QVERIFY(!model.isMeasuring());
    }

    void aStoppedMeasurementKeepsTheEarlierResult()
    {
        QThreadPool pool;
        GatedMeasure gated;
        AccountingViewModel model({true, gated.function()}, &pool);
        std::stop_source stop;
        auto task = model.measure(reportOf({}), stop.get_token());
        QTRY_COMPARE(gated.startedCount(), 1);
        // The stop comes before the answer, so the numbers that arrive afterwards are discarded.
        stop.request_stop();
        gated.answer(0, split(3, 3, 3));
        QTRY_VERIFY(task.isReady());
        QVERIFY(!model.result() && !model.isMeasuring());
    }

    // The measurement finishes after its model has gone: the task ends at its guarded await without
    // touching the model (the sanitizer build turns any touch into a failure) and frees its frame.
    void aModelGoneWhileItsMeasurementIsPendingIsNeverResumedInto()
    {
        QThreadPool pool;
        GatedMeasure gated;
        auto model = std::make_unique<AccountingViewModel>(AccountingViewModel::Ports{true, gated.function()}, &pool);
        auto scanned = std::make_shared<MeasureCache>();
        // Watches the cache without keeping it alive. The test gives up its own reference with the
        // move below, so expiry tells when the task has let go.
        const std::weak_ptr<MeasureCache> heldByTheTask = scanned;
        model->startMeasure(reportOf({}), {}, std::move(scanned));
        QTRY_COMPARE(gated.startedCount(), 1);
        model.reset();
        QVERIFY(!heldByTheTask.expired());
        gated.answer(0, split(5, 5, 5));
        // Only a task that resumed and ended lets go of the scan's totals.
        QTRY_VERIFY(heldByTheTask.expired());
        QCOMPARE(gated.startedCount(), 1);
    }

    void bytesFreedWhileMeasuringMakeItMeasureAgainAtMostTwice()
    {
        QThreadPool pool;
        GatedMeasure gated;
        AccountingViewModel model({true, gated.function()}, &pool);
        auto task = model.measure(reportOf({}), {}, std::make_shared<MeasureCache>());
        // Every round frees bytes between the start and the answer, which makes that answer
        // outdated. After the first attempt and two repeats the model gives up without a result.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTRY_COMPARE(gated.startedCount(), attempt + 1);
            model.recordFreed({{10, FreedDestination::disk, false}}, Bucket::safe);
            gated.answer(attempt, split(9, 9, 9));
        }
        QTRY_VERIFY(task.isReady());
        QCOMPARE(gated.startedCount(), 3);
        // The scan's totals serve the first attempt; the disk changed before the others.
        QCOMPARE(gated.tookScanTotals, (std::vector<bool>{true, false, false}));
        QVERIFY(!model.result() && !model.isMeasuring());
        // Three records of 10 stay counted although no measurement was accepted.
        QCOMPARE(model.freedNow(), qint64(30));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(AccountingViewModelTest)
#include "AccountingViewModelTest.moc"
