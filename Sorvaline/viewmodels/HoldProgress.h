#pragma once
// The press of a hold-to-confirm button: holding since a moment, running back after an early release,
// or idle. Moments are seconds on a monotonic clock.
#include <variant>

namespace sorvaline {

struct HoldProgress {
    static constexpr double fillSeconds = 1.5;
    static constexpr double rewindSeconds = 0.24;
    static constexpr double shortestWaitSeconds = 0.01;

    struct Holding {
        double since = 0;
        bool operator==(const Holding&) const = default;
    };
    struct Rewinding {
        double from = 0;
        double releasedAt = 0;
        bool operator==(const Rewinding&) const = default;
    };
    struct Idle { bool operator==(const Idle&) const = default; };

    std::variant<Holding, Rewinding, Idle> state = Idle{};

    static HoldProgress idle() { return {Idle{}}; }
    static HoldProgress holding(double since) { return {Holding{since}}; }
    static HoldProgress rewinding(double from, double releasedAt) { return {Rewinding{from, releasedAt}}; }

    bool isIdle() const { return std::holds_alternative<Idle>(state); }

    // The filled part of the bar at `now`, 0 to 1.
    double fraction(double now, bool reduceMotion) const;
    // The press ended at `now`.
    HoldProgress released(double now) const;
    // Idle once a rewind has run its course.
    HoldProgress settled(double now) const;

    bool operator==(const HoldProgress&) const = default;
};

} // namespace sorvaline
