#pragma once
// The disk split the overview and System Data show: measured off the GUI thread after every scan, and
// adjusted in place between measurements as the application frees or restores bytes.
#include <QObject>
#include <QThreadPool>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/OwnedTasks.h"
#include "model/Bucket.h"
#include "model/ScanReport.h"
#include "system/AccountingResult.h"
#include "system/MeasureCache.h"
#include "viewmodels/FreedPart.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>
#endif

namespace sorvaline {

class AccountingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY isMeasuringChanged)
    Q_PROPERTY(qint64 freedNow READ freedNow NOTIFY freedNowChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)

public:
    // Runs on a pool thread; none when the home volume's space cannot be read. `scanned`: the totals the
    // scan of the report took, which the measurement may take instead of walking those folders again.
    using MeasureDisk = std::function<std::optional<AccountingResult>(const ScanReport&, std::stop_token,
                                                                      std::shared_ptr<MeasureCache> scanned)>;

    struct Ports {
        // False turns every measurement into nothing.
        bool isEnabled = false;
        MeasureDisk measureDisk;
    };

    AccountingViewModel(Ports ports, QThreadPool* pool, QObject* parent = nullptr);

    const std::optional<AccountingResult>& result() const { return result_; }
    bool hasResult() const { return result_.has_value(); }
    bool isMeasuring() const { return isMeasuring_; }
    qint64 freedNow() const { return freedNow_; }

    // A measurement whose stop is requested, or that a newer one overtook, leaves the split alone. The
    // scan's totals serve its first attempt only: one made again after bytes were freed walks afresh.
    QCoro::Task<> measure(ScanReport report, std::stop_token stop = {}, std::shared_ptr<MeasureCache> scanned = {});
    // The same, started and kept by this model.
    void startMeasure(ScanReport report, std::stop_token stop, std::shared_ptr<MeasureCache> scanned);
    void recordFreed(const std::vector<FreedPart>& parts, std::optional<Bucket> bucket);
    void recordRestored(const std::vector<FreedPart>& parts, std::optional<Bucket> bucket);

Q_SIGNALS:
    void resultChanged();
    void isMeasuringChanged();
    void freedNowChanged();

private:
    void setResult(std::optional<AccountingResult> result);
    void setMeasuring(bool measuring);
    void setFreedNow(qint64 freed);

    Ports ports_;
    QThreadPool* pool_;
    std::optional<AccountingResult> result_;
    bool isMeasuring_ = false;
    qint64 freedNow_ = 0;
    int generation_ = 0;
    int mutations_ = 0;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
