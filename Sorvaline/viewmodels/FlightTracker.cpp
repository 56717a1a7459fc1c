/*
 * Turns changes in the cards' phases into a flight that passes through two timed states. One
 * single-shot timer drives it: setFlight stores a state and arms the timer, and step moves from
 * flying to landed and from landed to none.
 */
#include "viewmodels/FlightTracker.h"

namespace sorvaline {

FlightTracker::FlightTracker(QObject* parent)
    : FlightTracker(Timing{}, parent)
{
}

FlightTracker::FlightTracker(Timing timing, QObject* parent)
    : QObject(parent)
    , timing_(timing)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FlightTracker::step);
}

void FlightTracker::phasesChanged(const std::map<CardKey, CardPhase>& previous,
                                  const std::map<CardKey, CardPhase>& current, bool reduceMotion)
{
    if (reduceMotion)
        return;
    // Phase changes that start no flight leave the current one and its timer alone.
    if (auto started = FreedFlight::fromPhaseChange(previous, current))
        setFlight(FlightState{*started, false});
}

void FlightTracker::setFlight(std::optional<FlightState> flight)
{
    // An equal value returns before the timer is touched, so it cannot prolong the wait.
    if (flight == flight_)
        return;
    // Every new value restarts the wait, which drops what was left of the older one.
    timer_.stop();
    flight_ = std::move(flight);
    if (flight_)
        timer_.start(flight_->landed ? timing_.clearAfterMs : timing_.flyAfterMs);
    Q_EMIT flightChanged();
}

void FlightTracker::step()
{
    if (!flight_)
        return;
    if (!flight_->landed)
        setFlight(FlightState{flight_->flight, true});
    else
        setFlight(std::nullopt);
}

} // namespace sorvaline
