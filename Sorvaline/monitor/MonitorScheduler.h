#pragma once
// Decides when the daily check runs: one one-shot timer for the next slot at the chosen hour, a
// catch-up for a missed slot, retries every 900 s until 23:59 of the slot's day, and a slot that fell
// due while a check ran is remembered. GUI thread only.
#include "monitor/DailyChecking.h"
#include "monitor/MonitorCalendar.h"
#include "monitor/MonitorSettings.h"
#include "vocabulary/MonitorTiming.h"

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace sorvaline {

class MonitorScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 retrySeconds = 900;

    MonitorScheduler(std::shared_ptr<DailyChecking> check, std::function<MonitorSettings()> settings,
                     std::shared_ptr<MonitorTiming> timer, std::function<QDateTime()> now,
                     std::function<MonitorCalendar()> calendar, QObject* parent = nullptr);

    void scheduleNext();
    void catchUp();
    void tick(const QDateTime& slot);
    void checkNow();
    void retryLater(const QDateTime& slot);
    QDateTime latestSlot(const QDateTime& now, int hour) const;

    // What the shell calls. Launch and wake: schedule, then catch up. A clock step or a zone change
    // only schedules; a slot it skipped waits for the next launch or wake. A clock step also drops
    // the remembered last run, which may now lie in the future.
    void launched();
    void didWake();
    void clockDidChange();
    void timeZoneDidChange();
    // The application ends: nothing may fire any more.
    void stop();

    std::optional<QDateTime> droppedDue() const { return droppedDue_; }
    const DailyChecking& check() const { return *check_; }

private:
    void trackPending(QCoro::Task<bool> task, std::optional<QDateTime> slot);
    QCoro::Task<> awaitCheck(QCoro::Task<bool> task, std::optional<QDateTime> slot);
    void runFinished(bool completed, std::optional<QDateTime> slot);
    void scheduleTick(const QDateTime& at, const QDateTime& slot);

    std::shared_ptr<DailyChecking> check_;
    std::function<MonitorSettings()> settings_;
    std::shared_ptr<MonitorTiming> timer_;
    std::function<QDateTime()> now_;
    std::function<MonitorCalendar()> calendar_;
    std::optional<QCoro::Task<>> pending_;
    std::optional<QDateTime> droppedDue_;
};

} // namespace sorvaline
