/*
 * Builds the whole monitoring graph in one constructor. The order matters: the notifier and the
 * timer are made first because the ports copy them, then the cleanup, then the check that calls
 * it, and last the scheduler that takes the check. The parts share one settings function, one
 * timer and the same two clock functions, so they work from the same time. After that, only the
 * connections to the system's notices feed in events.
 */
#include "shell/LiveMonitoring.h"

#include "viewmodels/ScanViewModel.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace sorvaline {

namespace {

// UTC keeps instants comparable when the local zone changes.
QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// Built anew at each call, so a changed system zone shows at the next reading.
MonitorCalendar systemCalendar()
{
    return MonitorCalendar(QTimeZone::systemTimeZone());
}

} // namespace

LiveMonitoring::LiveMonitoring(const AppEnvironment& environment, Inputs inputs, QObject* parent) : QObject(parent)
{
    notifier_ = std::make_shared<UserNotificationsNotifier>(inputs.notifications);
    notifying_ = notifier_;
    timer_ = std::make_shared<WallClockTimer>(&systemNow);

    const auto settings = inputs.settings;
    const auto isEnabled = [settings] { return settings().enabled; };

    QThreadPool* pool = inputs.pool ? inputs.pool : QThreadPool::globalInstance();
    const PlatformLayout layout = environment.layout;
    const std::shared_ptr<const ShellRunning> shell = environment.scanShell;
    MonitorPorts ports{
        notifying_,
        timer_,
        [pool, layout, shell]() -> QCoro::Task<BackupStatus> {
            const QTimeZone zone = QTimeZone::systemTimeZone();
            // The job owns copies of all it needs, so the pool thread touches neither this object
            // nor the environment reference.
            auto reading = QtConcurrent::run(pool, [layout, shell, zone] {
                return shell ? BackupStatus::readLive(layout, *shell, zone) : BackupStatus::notChecked();
            });
            co_return co_await reading;
        },
        &systemNow,
        &systemCalendar,
    };

    cleanup_ = std::make_shared<ScheduledCleanup>(inputs.cleanupRules, isEnabled, inputs.makeExecutor, notifying_,
                                                  &systemNow);

    // Becomes null when the view model is destroyed; the callbacks below then start nothing,
    // report no task and give no report.
    QPointer<ScanViewModel> scan(inputs.scan);
    DailyCheck::Scanning scanning{
        [scan] {
            if (scan)
                scan->startScan();
        },
        [scan] { return scan && scan->hasScanTask(); },
        [scan]() -> QCoro::Task<> {
            if (scan) {
                auto waiting = scan->waitForScan();
                co_await waiting;
            }
        },
        [scan] { return scan ? scan->report() : std::optional<ScanReport>(); },
    };
    DailyCheck::Environment checkEnvironment{environment.home, environment.readDiskSpace, environment.stores};
    // The callback holds its own share, so the cleanup lives as long as the check may call it.
    const std::shared_ptr<ScheduledCleanup> cleanup = cleanup_;
    check_ = std::make_shared<DailyCheck>(
        std::move(scanning), inputs.canStart, isEnabled, std::move(checkEnvironment), ports,
        [cleanup](ScanReport report) { return cleanup->run(std::move(report)); }, inputs.purge);

    scheduler_ = new MonitorScheduler(check_, settings, timer_, &systemNow, &systemCalendar, this);

    if (SystemClockEvents* events = inputs.clockEvents) {
        connect(events, &SystemClockEvents::didWake, scheduler_, [this] {
            timer_->recheck();
            scheduler_->didWake();
        });
        connect(events, &SystemClockEvents::clockDidChange, scheduler_, [this] {
            timer_->recheck();
            scheduler_->clockDidChange();
        });
        // A new zone moves no UTC instant, so the timer needs no recheck here, unlike after a wake
        // or a clock change.
        connect(events, &SystemClockEvents::timeZoneDidChange, scheduler_,
                [this] { scheduler_->timeZoneDidChange(); });
    }
}

LiveMonitoring::~LiveMonitoring()
{
    // The ports hold the timer too, so releasing this pointer alone need not end it.
    if (timer_)
        timer_->cancel();
}

} // namespace sorvaline
