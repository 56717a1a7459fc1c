#pragma once
// Everything about a card's look that follows its phase, in one comparable value, so that a change of
// phase animates once.
#include "viewmodels/CardPhase.h"

namespace sorvaline {

struct CardPose {
    double tiltDegrees = 0;
    double scale = 1;
    double shadowRadius = 6;
    double lidDegrees = 0;
    double flipDegrees = 0;
    bool showsBack = false;
    bool pulses = false;
    bool showsParticles = false;

    // Reduce Motion keeps only the shadow and the choice of face.
    static CardPose forPhase(const CardPhase& phase, bool reduceMotion);

    bool operator==(const CardPose&) const = default;
};

} // namespace sorvaline
