/*
 * Ties the check to daily slots, a slot being the instant at which the configured hour falls on a
 * day. scheduleNext() arms the timer for the coming slot, tick() starts the check, and
 * runFinished() either retries the slot or arms the next one. Whether a slot is still due is
 * judged by the date of the last recorded run, which lets catchUp() make good a missed one.
 */
#include "monitor/MonitorScheduler.h"

#include <QPointer>

namespace sorvaline {

namespace {

constexpr qint64 day = 86'400;

} // namespace

MonitorScheduler::MonitorScheduler(std::shared_ptr<DailyChecking> check, std::function<MonitorSettings()> settings,
                                   std::shared_ptr<MonitorTiming> timer, std::function<QDateTime()> now,
                                   std::function<MonitorCalendar()> calendar, QObject* parent)
    : QObject(parent), check_(std::move(check)), settings_(std::move(settings)), timer_(std::move(timer)),
      now_(std::move(now)), calendar_(std::move(calendar))
{
}

// `at` is when the timer fires and `slot` the due time it serves; they differ on a retry. A firing
// after the scheduler has gone does nothing.
void MonitorScheduler::scheduleTick(const QDateTime& at, const QDateTime& slot)
{
    QPointer<MonitorScheduler> self(this);
    timer_->schedule(at, [self, slot] {
        if (self)
            self->tick(slot);
    });
}

void MonitorScheduler::scheduleNext()
{
    const MonitorSettings settings = settings_();
    if (!settings.enabled) {
        timer_->cancel();
        return;
    }
    const QDateTime now = now_();
    const QDateTime next = calendar_().nextHour(now, settings.hour).value_or(now.addSecs(day));
    scheduleTick(next, next);
}

QDateTime MonitorScheduler::latestSlot(const QDateTime& now, int hour) const
{
    const MonitorCalendar calendar = calendar_();
    // One second before midnight, because nextHour() is strict and would otherwise miss a slot at
    // hour 0. With hour 9, a call at 10:00 gives today's slot and one at 08:00 gives yesterday's.
    const QDateTime probe = calendar.startOfDay(now).addSecs(-1);
    const QDateTime candidate = calendar.nextHour(probe, hour).value_or(probe.addSecs(day));
    if (candidate <= now)
        return candidate;
    const QDate yesterday = calendar.dateOf(now).addDays(-1);
    const QDateTime previous = yesterday.isValid() ? calendar.startOfDay(yesterday) : now.addSecs(-day);
    const QDateTime secondProbe = calendar.startOfDay(previous).addSecs(-1);
    return calendar.nextHour(secondProbe, hour).value_or(secondProbe.addSecs(day));
}

void MonitorScheduler::catchUp()
{
    const MonitorSettings settings = settings_();
    if (!settings.enabled || check_->isRunning())
        return;
    const QDateTime now = now_();
    const QDateTime slot = latestSlot(now, settings.hour);
    const std::optional<QDateTime> last = check_->lastRun();
    if (!last || *last < slot)
        tick(slot);
}

void MonitorScheduler::tick(const QDateTime& slot)
{
    if (!settings_().enabled) {
        timer_->cancel();
        return;
    }
    if (check_->isRunning()) {
        // The first slot dropped during a running check is kept for runFinished().
        if (!droppedDue_)
            droppedDue_ = slot;
        return;
    }
    // A run recorded at or after the slot, such as one from checkNow(), already serves it.
    if (const auto last = check_->lastRun(); last && *last >= slot) {
        scheduleNext();
        return;
    }
    if (auto task = check_->start())
        trackPending(std::move(*task), slot);
    else
        retryLater(slot);
}

void MonitorScheduler::trackPending(QCoro::Task<bool> task, std::optional<QDateTime> slot)
{
    // The previous waiter, if any, is let go: its check has ended or it would not have started another.
    pending_.emplace(awaitCheck(std::move(task), slot));
}

QCoro::Task<> MonitorScheduler::awaitCheck(QCoro::Task<bool> task, std::optional<QDateTime> slot)
{
    // The scheduler may go during the await, so it is reached afterwards only through this
    // pointer.
    QPointer<MonitorScheduler> self(this);
    const bool completed = co_await task;
    if (self)
        self->runFinished(completed, slot);
}

void MonitorScheduler::runFinished(bool completed, std::optional<QDateTime> slot)
{
    // A run from checkNow() has no slot of its own and answers for one dropped meanwhile; if it
    // fails with none due, it is not retried.
    const std::optional<QDateTime> due = slot ? slot : droppedDue_;
    droppedDue_.reset();
    if (!settings_().enabled) {
        timer_->cancel();
        return;
    }
    if (!completed && due)
        retryLater(*due);
    else
        scheduleNext();
}

void MonitorScheduler::retryLater(const QDateTime& slot)
{
    const QDateTime retry = now_().addSecs(retrySeconds);
    const MonitorCalendar calendar = calendar_();
    // Retries end at 23:59 of the slot's own local day, with 23:59:00 itself still allowed. The
    // slot is passed on unchanged, so repeated retries do not push this limit back.
    const std::optional<QDateTime> limit = calendar.resolve(calendar.dateOf(slot), QTime(23, 59, 0));
    if (limit && retry <= *limit)
        scheduleTick(retry, slot);
    else
        scheduleNext();
}

void MonitorScheduler::checkNow()
{
    if (!settings_().enabled || check_->isRunning())
        return;
    if (auto task = check_->start())
        trackPending(std::move(*task), std::nullopt);
}

void MonitorScheduler::launched()
{
    // The timer is armed first because catchUp() does nothing when no slot was missed.
    scheduleNext();
    catchUp();
}

void MonitorScheduler::didWake()
{
    scheduleNext();
    catchUp();
}

void MonitorScheduler::clockDidChange()
{
    check_->forgetLastRun();
    scheduleNext();
}

void MonitorScheduler::timeZoneDidChange()
{
    // The calendar is asked anew, which moves the slot to the new zone's hour; the last run is an
    // instant and stays valid.
    scheduleNext();
}

void MonitorScheduler::stop()
{
    timer_->cancel();
}

} // namespace sorvaline
