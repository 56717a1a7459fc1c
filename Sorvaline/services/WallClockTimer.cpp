/*
 * Runs a handler once a wall-clock time has come, by waiting in short steps and comparing the
 * clock after each. Scheduling again replaces the pending date and handler.
 */
#include "services/WallClockTimer.h"

#include <algorithm>

namespace sorvaline {

WallClockTimer::WallClockTimer(Clock now, QObject* parent) : QObject(parent), now_(std::move(now))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WallClockTimer::recheck);
}

void WallClockTimer::schedule(const QDateTime& date, std::function<void()> handler)
{
    date_ = date;
    handler_ = std::move(handler);
    arm();
}

void WallClockTimer::cancel()
{
    timer_.stop();
    handler_ = nullptr;
    date_ = QDateTime();
}

void WallClockTimer::recheck()
{
    if (!handler_)
        return;
    if (now_() < date_) {
        arm();
        return;
    }
    // Cleared first: the handler may schedule the next run.
    auto handler = std::exchange(handler_, nullptr);
    date_ = QDateTime();
    handler();
}

void WallClockTimer::arm()
{
    // A past date waits 0 ms and so still fires from the event loop, not inside schedule. Twelve
    // minutes become waits of 5, 5 and 2.
    const qint64 remaining = std::max<qint64>(0, now_().msecsTo(date_));
    timer_.start(std::chrono::milliseconds(std::min<qint64>(remaining, longestWait.count())));
}

} // namespace sorvaline
