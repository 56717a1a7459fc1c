/*
 * Derives the bar's fill from the stored moments and the given time; each transition returns a new
 * value and leaves this one unchanged.
 */
#include "viewmodels/HoldProgress.h"

#include <algorithm>

namespace sorvaline {

namespace {

double clampUnit(double value) { return std::clamp(value, 0.0, 1.0); }

} // namespace

double HoldProgress::fraction(double now, bool reduceMotion) const
{
    if (const auto* holding = std::get_if<Holding>(&state))
        return reduceMotion ? 1.0 : clampUnit((now - holding->since) / fillSeconds);
    if (const auto* rewinding = std::get_if<Rewinding>(&state))
        return reduceMotion ? 0.0 : clampUnit(rewinding->from * (1 - (now - rewinding->releasedAt) / rewindSeconds));
    return 0;
}

HoldProgress HoldProgress::released(double now) const
{
    const auto* holding = std::get_if<Holding>(&state);
    if (holding == nullptr)
        return *this;
    // A release after 0.75 s rewinds from 0.5; one at the very start has nothing to rewind and
    // goes idle.
    const double reached = clampUnit((now - holding->since) / fillSeconds);
    return reached > 0 ? rewinding(reached, now) : idle();
}

HoldProgress HoldProgress::settled(double now) const
{
    // Asks for the animated fraction: the reduced one is 0 from the start and would end the rewind
    // early.
    if (std::holds_alternative<Rewinding>(state) && fraction(now, false) == 0)
        return idle();
    return *this;
}

} // namespace sorvaline
