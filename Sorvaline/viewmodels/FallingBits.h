#pragma once
// Where each of the twelve bits that fly into a cleaning card's trash can is at a given moment.
#include <vector>

namespace sorvaline::FallingBits {

inline constexpr int count = 12;
inline constexpr double cycleSeconds = 0.9;

struct Particle {
    int index = 0;
    double progress = 0;
    // From the view's centre, in points: right and down.
    double offsetX = 0;
    double offsetY = 0;
    double spinDegrees = 0;
    double opacity = 1;

    bool operator==(const Particle&) const = default;
};

// Empty under Reduce Motion.
std::vector<Particle> particles(double seconds, bool reduceMotion);

} // namespace sorvaline::FallingBits
