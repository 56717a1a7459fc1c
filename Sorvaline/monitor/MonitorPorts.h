#pragma once
// What monitoring reaches of the platform: the notifier, the one timer, the backup reader, the clock
// and the time zone its calendar follows.
#include "monitor/BackupStatus.h"
#include "monitor/MonitorCalendar.h"
#include "vocabulary/MonitorTiming.h"
#include "monitor/Notifying.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace sorvaline {

struct MonitorPorts {
    std::shared_ptr<Notifying> notifier;
    std::shared_ptr<MonitorTiming> timer;
    std::function<QCoro::Task<BackupStatus>()> readBackup;
    std::function<QDateTime()> now;
    // Asked afresh at every decision, so the schedule follows a change of the system's zone.
    std::function<MonitorCalendar()> calendar;
};

} // namespace sorvaline
