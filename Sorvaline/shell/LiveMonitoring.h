#pragma once
// Monitoring over the real services: the desktop notifier, the wall-clock timer, the backup reader of
// the platform, the daily check over the scan view model, the scheduled cleanup and the scheduler,
// which follows the system's wake, clock and time-zone notices. Built once by the application model.
#include "monitor/DailyCheck.h"
#include "monitor/MonitorScheduler.h"
#include "monitor/ScheduledCleanup.h"
#include "monitor/UserNotificationsNotifier.h"
#include "services/SystemClockEvents.h"
#include "services/WallClockTimer.h"
#include "vocabulary/AppEnvironment.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

namespace sorvaline {

class ScanViewModel;

class LiveMonitoring : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        ScanViewModel* scan = nullptr;
        // Onboarding not active, disk access granted or skipped, no scan running, no batch busy.
        std::function<bool()> canStart;
        // monitoringEnabled and monitoringHour of the settings, read at every decision.
        std::function<MonitorSettings()> settings;
        std::function<std::vector<CleanupRule>()> cleanupRules;
        // Purges quarantine entries older than 7 days and refreshes the safety net page.
        std::function<QCoro::Task<>()> purge;
        // The same single-flight executor builder the action view model uses.
        ScheduledCleanup::MakeExecutor makeExecutor;
        DesktopNotifications* notifications = nullptr;
        // Optional: without it the timer still re-checks the real time every few minutes.
        SystemClockEvents* clockEvents = nullptr;
        // Where the backup status is read.
        QThreadPool* pool = nullptr;
    };

    LiveMonitoring(const AppEnvironment& environment, Inputs inputs, QObject* parent = nullptr);
    ~LiveMonitoring() override;

    MonitorScheduler& scheduler() { return *scheduler_; }
    DailyCheck& check() { return *check_; }
    UserNotificationsNotifier& notifier() { return *notifier_; }
    const std::shared_ptr<Notifying>& notifying() const { return notifying_; }

    // Near the end of launching: sets the timer and catches up a missed check.
    void launched() { scheduler_->launched(); }
    // On quit: nothing fires any more.
    void stop() { scheduler_->stop(); }

private:
    std::shared_ptr<UserNotificationsNotifier> notifier_;
    std::shared_ptr<Notifying> notifying_;
    std::shared_ptr<WallClockTimer> timer_;
    std::shared_ptr<DailyCheck> check_;
    std::shared_ptr<ScheduledCleanup> cleanup_;
    MonitorScheduler* scheduler_ = nullptr;
};

} // namespace sorvaline
