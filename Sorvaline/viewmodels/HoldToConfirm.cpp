/*
 * Runs a press on two timers: wait_ decides when a hold confirms or a rewind ends, while frames_
 * only redraws the bar. State changes go through setProgress, which stops the old wait, starts or
 * stops the frames, refreshes the fraction and arms the next wait. Whether a hold is complete is
 * judged by the clock in wake, not by the timer having fired.
 */
#include "viewmodels/HoldToConfirm.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace sorvaline {

namespace {

// The timer starts on the first call, so readings count from then and mean something only as
// differences.
double monotonicSeconds()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}

// Rounded up, past the sub-microsecond noise of subtracting clock readings.
int toMilliseconds(double seconds) { return static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000 - 1e-6)); }

// Readings of the same moment may differ by rounding.
constexpr double clockSlack = 1e-9;

} // namespace

HoldToConfirm::HoldToConfirm(QObject* parent)
    : QObject(parent)
    , clock_(monotonicSeconds)
{
    wait_.setSingleShot(true);
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, &HoldToConfirm::wake);
    // Redraws while the bar moves; an idle button costs no frames.
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &HoldToConfirm::refreshFraction);
}

void HoldToConfirm::setClock(Clock clock) { clock_ = std::move(clock); }

void HoldToConfirm::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
    // Setting the same progress again starts or stops the frames and refreshes the fraction. A
    // hold keeps its start moment, so the time already held still counts.
    setProgress(progress_);
}

void HoldToConfirm::press() { setProgress(HoldProgress::holding(clock_())); }

void HoldToConfirm::release()
{
    // Only a hold changes on release; when idle or rewinding the value comes back equal, and a
    // running rewind is not restarted.
    const HoldProgress next = progress_.released(clock_());
    if (!(next == progress_))
        setProgress(next);
}

void HoldToConfirm::confirmNow() { Q_EMIT confirmed(); }

void HoldToConfirm::abandon()
{
    wait_.stop();
    if (!progress_.isIdle())
        setProgress(HoldProgress::idle());
}

void HoldToConfirm::wake()
{
    const double now = clock_();
    if (const auto* holding = std::get_if<HoldProgress::Holding>(&progress_.state)) {
        const double held = now - holding->since;
        // The slack lets a hold count as full when subtraction gives a hair under 1.5 s.
        if (held >= HoldProgress::fillSeconds - clockSlack) {
            // Idle first, so a button that stays on screen is ready for a new hold.
            setProgress(HoldProgress::idle());
            Q_EMIT confirmed();
            return;
        }
        // Woken too soon, it waits for the rest: 1.2 s held leaves 300 ms. The 10 ms minimum
        // prevents a burst of tiny waits.
        wait_.start(toMilliseconds(std::max(HoldProgress::shortestWaitSeconds, HoldProgress::fillSeconds - held)));
        return;
    }
    if (std::holds_alternative<HoldProgress::Rewinding>(progress_.state)) {
        // The rewind has had its full time once this wake comes.
        const auto* rewinding = std::get_if<HoldProgress::Rewinding>(&progress_.state);
        const double left = HoldProgress::rewindSeconds - (now - rewinding->releasedAt);
        if (left > clockSlack) {
            wait_.start(toMilliseconds(left));
            return;
        }
        const HoldProgress settled = progress_.settled(now);
        // Goes idle even if rounding leaves a fraction just above zero; otherwise nothing would
        // wake the rewind again.
        setProgress(settled.isIdle() ? settled : HoldProgress::idle());
    }
}

void HoldToConfirm::setProgress(HoldProgress progress)
{
    const bool changed = !(progress == progress_);
    progress_ = std::move(progress);
    wait_.stop();
    const bool moving = !progress_.isIdle() && !reduceMotion_;
    if (moving && !frames_.isActive())
        frames_.start();
    else if (!moving)
        frames_.stop();
    refreshFraction();
    if (changed)
        Q_EMIT progressChanged();
    if (std::holds_alternative<HoldProgress::Holding>(progress_.state)) {
        // wake arms the wait for a hold. It may call back into setProgress with idle, which arms
        // nothing, so the recursion ends there.
        wake();
    } else if (const auto* rewinding = std::get_if<HoldProgress::Rewinding>(&progress_.state)) {
        wait_.start(toMilliseconds(HoldProgress::rewindSeconds - (clock_() - rewinding->releasedAt)));
    }
}

void HoldToConfirm::refreshFraction()
{
    const double next = progress_.fraction(clock_(), reduceMotion_);
    if (next == fraction_)
        return;
    fraction_ = next;
    Q_EMIT fractionChanged();
}

} // namespace sorvaline
