/*
 * Keeps the latest disk split and adjusts it while the program frees or restores bytes. measure
 * runs the disk port on the thread pool and publishes what it returns; recordFreed and
 * recordRestored change the published result in between and raise mutations_. That counter tells a
 * running measurement that its figures are stale, while generation_ tells it that a newer call has
 * taken over.
 */
#include "viewmodels/AccountingViewModel.h"

#include "viewmodels/AccountingAdjustment.h"
#include "viewmodels/PropertyUpdate.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace sorvaline {

namespace {

// Bytes freed or restored while a measurement runs make it measure again, at most this often.
constexpr int maxRemeasures = 2;

} // namespace

AccountingViewModel::AccountingViewModel(Ports ports, QThreadPool* pool, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), pool_(pool)
{
}

QCoro::Task<> AccountingViewModel::measure(ScanReport report, std::stop_token stop, std::shared_ptr<MeasureCache> scanned)
{
    if (!ports_.isEnabled || !ports_.measureDisk)
        co_return;
    // Each call makes the ones before it outdated; they notice after their await.
    const int generation = ++generation_;
    setMeasuring(true);
    int seenMutations = mutations_;
    int attempts = 0;
    for (;;) {
        // Copied so that the worker's lambda holds the port itself and does not reach through this
        // object.
        auto measureDisk = ports_.measureDisk;
        QFuture<std::optional<AccountingResult>> measuring =
            QtConcurrent::run(pool_, [measureDisk, report, stop, scanned] { return measureDisk(report, stop, scanned); });
        auto waiting = tasks_.guard(std::move(measuring));
        std::optional<AccountingResult> measured = co_await waiting;
        // Leaves the measuring flag alone, because the newer call set it and will clear it.
        if (generation_ != generation)
            co_return;
        if (stop.stop_requested() || !measured) {
            setMeasuring(false);
            co_return;
        }
        if (mutations_ != seenMutations) {
            // At most three runs: the first and two repeats. If the third is overtaken too, its
            // figures are dropped and the adjusted result stays.
            if (attempts == maxRemeasures) {
                setMeasuring(false);
                co_return;
            }
            ++attempts;
            seenMutations = mutations_;
            scanned.reset(); // the disk changed since the scan took them
            continue;
        }
        setResult(std::move(measured));
        setMeasuring(false);
        co_return;
    }
}

void AccountingViewModel::startMeasure(ScanReport report, std::stop_token stop, std::shared_ptr<MeasureCache> scanned)
{
    tasks_.start(measure(std::move(report), std::move(stop), std::move(scanned)), "disk measurement");
}

void AccountingViewModel::recordFreed(const std::vector<FreedPart>& parts, std::optional<Bucket> bucket)
{
    if (!bucket)
        return;
    for (const FreedPart& part : parts) {
        if (part.bytes < 1)
            continue;
        // Counted even before a first result exists, so a measurement under way does not publish
        // figures from before the change.
        ++mutations_;
        if (!result_) {
            // With no split to adjust, bytes that went to the quarantine leave freedNow_ alone, as
            // they have freed no disk space.
            if (part.destination == FreedDestination::disk)
                setFreedNow(freedNow_ + part.bytes);
            continue;
        }
        const AccountingAdjustment adjusted = AccountingAdjustment::freeing(*result_, part.bytes, *bucket, part.destination);
        setResult(adjusted.result);
        // Adds what the split could move, not the bytes reported: with used at 20 and 30 freed,
        // moved is 20.
        setFreedNow(freedNow_ + adjusted.moved);
    }
}

void AccountingViewModel::recordRestored(const std::vector<FreedPart>& parts, std::optional<Bucket> bucket)
{
    if (!bucket)
        return;
    for (const FreedPart& part : parts) {
        if (part.bytes < 1)
            continue;
        ++mutations_;
        if (!result_) {
            if (part.destination == FreedDestination::disk)
                setFreedNow(std::max<qint64>(freedNow_ - part.bytes, 0));
            continue;
        }
        const AccountingAdjustment adjusted =
            AccountingAdjustment::restoring(*result_, part.bytes, *bucket, part.destination);
        setResult(adjusted.result);
        // The floor of 0 covers restored bytes beyond those counted in freedNow_.
        setFreedNow(std::max<qint64>(freedNow_ - adjusted.moved, 0));
    }
}

void AccountingViewModel::setResult(std::optional<AccountingResult> result)
{
    if (updateField(result_, std::move(result)))
        Q_EMIT resultChanged();
}

void AccountingViewModel::setMeasuring(bool measuring)
{
    if (updateField(isMeasuring_, measuring))
        Q_EMIT isMeasuringChanged();
}

void AccountingViewModel::setFreedNow(qint64 freed)
{
    if (updateField(freedNow_, freed))
        Q_EMIT freedNowChanged();
}

} // namespace sorvaline
