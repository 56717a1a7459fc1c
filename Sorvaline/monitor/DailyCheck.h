#pragma once
// The body of monitoring: after a fresh scan it records a growth sample, reads the backup status,
// raises alerts, posts those not posted in the last week, runs the scheduled cleanup and purges
// expired quarantine entries. When it runs is the scheduler's business. GUI thread only.
#include "model/ScanReport.h"
#include "monitor/CleanupRun.h"
#include "monitor/DailyChecking.h"
#include "monitor/GrowthSample.h"
#include "monitor/MonitorPorts.h"
#include "system/DiskSpace.h"
#include "system/StoreLocations.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

namespace sorvaline {

class DailyCheck : public QObject, public DailyChecking {
    Q_OBJECT

public:
    // The scan view model as the check uses it.
    struct Scanning {
        std::function<void()> startScan;
        std::function<bool()> hasScanTask;
        // Returns when the scan in flight has finished in full; at once when none is.
        std::function<QCoro::Task<>()> waitForScan;
        std::function<std::optional<ScanReport>()> report;
    };
    struct Environment {
        std::filesystem::path home;
        std::function<std::optional<DiskSpace>(const std::filesystem::path&)> readDiskSpace;
        StoreLocations stores;
    };

    DailyCheck(Scanning scan, std::function<bool()> canStart, std::function<bool()> isEnabled, Environment environment,
               MonitorPorts ports, std::function<QCoro::Task<CleanupRun>(ScanReport)> cleanup,
               std::function<QCoro::Task<>()> purge, QObject* parent = nullptr);

    bool isRunning() const override { return isRunning_; }
    std::optional<QDateTime> lastRun() override;
    const std::vector<RoutedAlert>& current() const override { return current_; }
    std::optional<QCoro::Task<bool>> start() override;
    void forgetLastRun() override { lastRunCache_.reset(); }

    QCoro::Task<bool> run();

    static GrowthSample makeGrowthSample(const ScanReport& report, const std::optional<DiskSpace>& space,
                                         const QDateTime& now);
    void recordSample(const GrowthSample& sample);
    std::vector<RoutedAlert> computeAlerts(const ScanReport& report, const GrowthSample& sample,
                                           const BackupStatus& backup, const QDateTime& now);
    QCoro::Task<bool> postAlerts(std::vector<RoutedAlert> alerts, QDateTime now);

Q_SIGNALS:
    void isRunningChanged();
    void currentChanged();

private:
    QCoro::Task<bool> runThenFinish();
    // Samples of the last `days` days; a line that does not decode is skipped, and said so once.
    std::vector<GrowthSample> readGrowth(qint64 days, const QDateTime& now);
    void setRunning(bool running);

    Scanning scan_;
    std::function<bool()> canStart_;
    std::function<bool()> isEnabled_;
    Environment environment_;
    MonitorPorts ports_;
    std::function<QCoro::Task<CleanupRun>(ScanReport)> cleanup_;
    std::function<QCoro::Task<>()> purge_;

    bool isRunning_ = false;
    std::vector<RoutedAlert> current_;
    // Outer: loaded or not; inner: a check known or not.
    std::optional<std::optional<QDateTime>> lastRunCache_;
    bool skippedLinesLogged_ = false;
};

} // namespace sorvaline
