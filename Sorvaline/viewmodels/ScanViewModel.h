#pragma once
// The application's one owner of scanning: starts and cancels scans, shows results source by source,
// keeps the last report with its totals and starts a disk measurement after every scan.
#include <QObject>
#include <QThreadPool>
#include <QUuid>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "model/ScanReport.h"
#include "model/SourceID.h"
#include "scan/ScanOptions.h"
#include "scan/ScanRunner.h"
#include "system/DiskSpace.h"
#include "system/PlatformLayout.h"
#include "system/ProcessInspecting.h"
#include "system/ShellRunning.h"
#include "async/Completion.h"
#include "async/OwnedTasks.h"
#include "viewmodels/AccountingViewModel.h"
#include "viewmodels/ScanTotals.h"
#include <qcoro/qcorotask.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>
#endif

namespace sorvaline {

// The preference reads and the one write a scan needs, by key name.
struct ScanPreferences {
    std::function<std::optional<bool>(const QString& key)> boolValue;
    std::function<std::optional<std::int64_t>(const QString& key)> intValue;
    std::function<void(const QString& key, bool value)> setBool;
};

// Idle days, stale days and the GitHub check, defaulted and clamped.
ScanOptions scanOptionsFromPreferences(const ScanPreferences& preferences);

class ScanViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool developerMode READ developerMode WRITE setDeveloperModeValue NOTIFY developerModeChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)

public:
    struct Ports {
        std::filesystem::path home;
        std::filesystem::path xcodeAppURL;
        PlatformLayout layout;
        std::shared_ptr<const ShellRunning> scanShell;
        std::shared_ptr<const ProcessInspecting> processes;
        std::function<std::optional<DiskSpace>(const std::filesystem::path&)> readDiskSpace;
        std::shared_ptr<ScanRunner> runner;
        std::function<std::vector<std::filesystem::path>()> otherUsers;
        // Lists folders: called on a pool thread.
        std::function<std::vector<std::filesystem::path>(const std::filesystem::path& home,
                                                          const std::vector<std::filesystem::path>& otherUsers)>
            yourFilesRoots;
        AccountingViewModel::Ports accounting;
    };

    ScanViewModel(Ports ports, ScanPreferences preferences, QThreadPool* pool, QObject* parent = nullptr);
    ~ScanViewModel() override;

    const std::optional<ScanReport>& report() const { return report_; }
    bool hasReport() const { return report_.has_value(); }
    bool isScanning() const { return isScanning_; }
    const std::set<SourceID>& progress() const { return progress_; }
    const std::map<SourceID, ScanResult>& partialResults() const { return partialResults_; }
    const std::optional<ScanTotals>& totals() const { return totals_; }
    const std::optional<ScanTotals>& reportTotals() const { return reportTotals_; }
    const std::vector<std::filesystem::path>& yourFilesRoots() const { return yourFilesRoots_; }
    const std::optional<DiskSpace>& diskSpace() const { return diskSpace_; }
    bool developerMode() const { return developerMode_; }
    AccountingViewModel& accounting() { return *accounting_; }
    QUuid scanToken() const { return scanToken_; }
    bool hasScanTask() const { return scanTask_ != nullptr; }

    Q_INVOKABLE void startScan();
    // Stops this model's scan in flight; scans others run on the same runner go on.
    Q_INVOKABLE void cancelScan();
    // Stores the value and writes it to the preferences, even when unchanged.
    Q_INVOKABLE void setDeveloperMode(bool on);
    // Only the observable value.
    void setDeveloperModeValue(bool on);

    // Returns when the scan in flight has finished in full (report stored and handed on); at once when
    // none is.
    QCoro::Task<> waitForScan();

    // A per-source result of the run with this token; dropped when it belongs to no current run.
    void applySourceResult(SourceID source, const ScanResult& result, const QUuid& token, const QDateTime& startedAt);

Q_SIGNALS:
    // Once with every finished report, interrupted ones included, after it is stored: the one way a
    // report reaches those who act on it.
    void reportFinished(const sorvaline::ScanReport& report);
    void reportChanged();
    void isScanningChanged();
    void progressChanged();
    void partialResultsChanged();
    void totalsChanged();
    void reportTotalsChanged();
    void yourFilesRootsChanged();
    void diskSpaceChanged();
    void developerModeChanged();

private:
    QCoro::Task<> runScan(QUuid token);
    void readDiskSpace();
    void setScanning(bool scanning);
    void setTotals(std::optional<ScanTotals> totals);

    Ports ports_;
    ScanPreferences preferences_;
    QThreadPool* pool_;
    AccountingViewModel* accounting_;

    std::optional<ScanReport> report_;
    bool isScanning_ = false;
    std::set<SourceID> progress_;
    std::map<SourceID, ScanResult> partialResults_;
    std::optional<ScanTotals> totals_;
    std::optional<ScanTotals> reportTotals_;
    std::vector<std::filesystem::path> yourFilesRoots_;
    bool developerMode_ = false;
    std::optional<DiskSpace> diskSpace_;

    std::shared_ptr<Completion> scanTask_;
    QUuid scanToken_ = QUuid::createUuid();
    std::stop_source scanStop_;
    std::stop_source accountingStop_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
