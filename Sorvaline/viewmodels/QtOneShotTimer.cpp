/*
 * Holds at most one piece of work and runs it once after a delay; scheduling again replaces both.
 */
#include "viewmodels/QtOneShotTimer.h"

namespace sorvaline {

QtOneShotTimer::QtOneShotTimer()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Emptied before the call, so work that schedules again is not wiped afterwards.
        if (auto work = std::exchange(work_, nullptr))
            work();
    });
}

void QtOneShotTimer::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    work_ = std::move(work);
    timer_.start(delay);
}

void QtOneShotTimer::cancel()
{
    timer_.stop();
    work_ = nullptr;
}

} // namespace sorvaline
