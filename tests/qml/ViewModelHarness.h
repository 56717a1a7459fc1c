#pragma once
// A real scan view model and action view model over items the test gives, for the views that are
// handed both: the scan, the apply, the backup status and the disk accounting each wait for the test
// where it asks them to.
#include "TestItems.h"
#include "ViewModelFakes.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ScanItemList.h"
#include "viewmodels/ScanViewModel.h"

#include <QDir>
#include <QObject>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline::test {

class ViewModelHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scan CONSTANT)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actions CONSTANT)
    // The items as a page lists them.
    Q_PROPERTY(QVariant listed READ listed CONSTANT)

public:
    struct Setup {
        std::vector<ScanItem> items;
        std::vector<std::filesystem::path> roots;
        // None: no accounting is measured.
        std::optional<AccountingResult> accounting;
        // The accounting, or the first scan, waits until the harness goes.
        bool holdMeasuring = false;
        bool holdScan = false;
    };

    explicit ViewModelHarness(Setup setup, QObject* parent = nullptr) : QObject(parent), setup_(std::move(setup))
    {
        source_->setItems(setup_.items);
        source_->setHold(setup_.holdScan);
        ScanViewModel::Ports ports;
        ports.home = QDir::homePath().toStdString();
        ports.layout = PlatformLayout::forLinux(ports.home);
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{source_});
        ports.yourFilesRoots = [roots = setup_.roots](const std::filesystem::path&, const std::vector<std::filesystem::path>&) {
            return roots;
        };
        if (setup_.accounting || setup_.holdMeasuring) {
            ports.accounting.isEnabled = true;
            ports.accounting.measureDisk = [this](const ScanReport&, std::stop_token stop,
                                                  std::shared_ptr<MeasureCache>) -> std::optional<AccountingResult> {
                std::unique_lock lock(measureMutex_);
                measureReleased_.wait(lock, stop, [this] { return !setup_.holdMeasuring; });
                return setup_.accounting;
            };
        }
        preferences_.values[QStringLiteral("developerMode")] = true;
        scan_ = std::make_unique<ScanViewModel>(ports, preferences_.ports(), &pool_);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors_.factory();
        actionPorts.readBackup = [this]() -> QCoro::Task<BackupStatus> {
            ++backupReads_;
            if (holdBackup_) {
                auto gate = std::make_shared<Gate<int>>();
                backupGates_.push_back(gate);
                co_await gate->opened;
            }
            co_return backupAnswer_;
        };
        actionPorts.now = [] { return QDateTime::currentDateTimeUtc(); };
        actions_ = std::make_unique<ActionViewModel>(*scan_, actionPorts);
        scan_->startScan();
    }
    ~ViewModelHarness() override
    {
        {
            std::lock_guard lock(measureMutex_);
            setup_.holdMeasuring = false;
        }
        measureReleased_.notify_all();
        source_->setHold(false);
        actions_.reset();
        scan_.reset();
        pool_.waitForDone();
    }

    ScanViewModel* scan() const { return scan_.get(); }
    ActionViewModel* actions() const { return actions_.get(); }
    QVariant listed() const { return QVariant::fromValue(ScanItemList{setup_.items}); }

    // The first scan has ended (or waits, when held) and the accounting has come (or runs, when held).
    Q_INVOKABLE bool isSettled()
    {
        if (setup_.holdScan)
            return scan_->isScanning();
        if (scan_->isScanning() || !scan_->hasReport())
            return false;
        if (setup_.holdMeasuring)
            return scan_->accounting().isMeasuring();
        return !setup_.accounting || scan_->accounting().hasResult();
    }

    // Starts a scan that runs until finishScan.
    Q_INVOKABLE void startHeldScan()
    {
        source_->setHold(true);
        scan_->startScan();
    }
    Q_INVOKABLE void finishScan() { source_->setHold(false); }

    // A question to the user keeps the action view model busy until it is answered.
    Q_INVOKABLE void setBusy(bool busy)
    {
        actions_->setConfirmRequest(busy ? std::optional<ConfirmRequest>(ConfirmRequest{QStringLiteral("confirm"), {}, {}, {}})
                                         : std::nullopt);
    }

    // The ids the executor was asked to act on, in order.
    Q_INVOKABLE QStringList appliedIDs() const
    {
        QStringList ids;
        for (const FakeExecutor::Call& call : executors_.executor->calls)
            ids << call.id;
        return ids;
    }
    // Answers the oldest action waiting: "quarantined", "failed", or "notLogged" (done, missing from the
    // deletion log), with the bytes deleted for the last.
    Q_INVOKABLE void finishNext(const QString& how, double bytes = 0)
    {
        if (how == QLatin1String("failed")) {
            executors_.executor->release(ActionFailure(ShellError::launchFailed(QStringLiteral("x"))));
        } else if (how == QLatin1String("notLogged")) {
            executors_.executor->release(ActionFailure(
                ActionError::logFailed(ActionOutcome{ActionOutcome::Deleted{static_cast<std::int64_t>(bytes)}})));
        } else {
            QuarantineEntry entry;
            entry.id = QUuid::createUuid();
            executors_.executor->release(ActionOutcome{ActionOutcome::Quarantined{entry}});
        }
    }

    // The backup status reads answer with a last backup this many days ago, once released when held.
    Q_INVOKABLE void answerBackup(int daysAgo, bool hold)
    {
        backupAnswer_ = BackupStatus{true, QDateTime::currentDateTimeUtc().addDays(-daysAgo), true};
        holdBackup_ = hold;
    }
    Q_INVOKABLE int backupReads() const { return backupReads_; }
    Q_INVOKABLE void releaseBackup()
    {
        auto gate = backupGates_.front();
        backupGates_.pop_front();
        gate->open(0);
    }

    // What a finished or refused apply leaves, set as the view model sets it.
    Q_INVOKABLE void setSummary(double deleted, int failed, const QStringList& notLogged)
    {
        ActionSummary summary;
        summary.deleted = static_cast<std::int64_t>(deleted);
        summary.failed = failed;
        summary.notLogged.assign(notLogged.begin(), notLogged.end());
        actions_->setSummary(summary);
    }
    Q_INVOKABLE void setPreparationError(const QString& error) { actions_->setPreparationError(error); }
    Q_INVOKABLE void setProgress(int completed, int total, const QString& title)
    {
        actions_->setProgress(ApplyProgress{completed, total, title});
    }

private:
    Setup setup_;
    std::shared_ptr<ListSource> source_ = std::make_shared<ListSource>(SourceID::appCaches);
    MemoryPreferences preferences_;
    QThreadPool pool_;
    ExecutorFactory executors_;
    BackupStatus backupAnswer_{true, std::nullopt, true};
    bool holdBackup_ = false;
    int backupReads_ = 0;
    std::deque<std::shared_ptr<Gate<int>>> backupGates_;
    std::mutex measureMutex_;
    std::condition_variable_any measureReleased_;
    std::unique_ptr<ScanViewModel> scan_;
    std::unique_ptr<ActionViewModel> actions_;
};

} // namespace sorvaline::test
