/*
 * Computes every bit's position, spin and opacity from the clock value alone; nothing is stored
 * between calls.
 */
#include "viewmodels/FallingBits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvaline::FallingBits {

std::vector<Particle> particles(double seconds, bool reduceMotion)
{
    std::vector<Particle> result;
    if (reduceMotion)
        return result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Spreads the bits evenly over the cycle: at 0.45 s, bit 3 has phase 0.5 + 0.25, so
        // progress 0.75.
        const double phase = seconds / cycleSeconds + static_cast<double>(i) / count;
        const double p = phase - std::floor(phase);
        Particle particle;
        particle.index = i;
        particle.progress = p;
        particle.offsetX = -(1 - p) * (18 + (23 * i) % 70);
        particle.offsetY = std::max(-12.0, (1 - p) * (20 + 12 * (i % 3)) - 18 * std::sin(std::numbers::pi * p));
        particle.spinDegrees = i % 2 == 0 ? 30.0 * i + 360 * p : 30.0 * i - 360 * p;
        // Fully opaque for the first 80% of the path, then fading linearly: progress 0.9 gives
        // 0.5.
        particle.opacity = p < 0.8 ? 1.0 : std::max(0.0, 1 - 5 * (p - 0.8));
        result.push_back(particle);
    }
    return result;
}

} // namespace sorvaline::FallingBits
