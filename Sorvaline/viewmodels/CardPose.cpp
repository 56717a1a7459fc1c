/*
 * Maps each phase to the fixed look of its card, then strips the movement when Reduce Motion is
 * on.
 */
#include "viewmodels/CardPose.h"

namespace sorvaline {

namespace {

// The values follow the field order of CardPose. There is no catch-all overload, so a new phase
// without a pose fails to compile.
struct PoseOf {
    CardPose operator()(const CardPhase::Confirming&) const { return {0, 1.03, 18, 35, 180, true, false, false}; }
    CardPose operator()(const CardPhase::Cleaning&) const { return {0, 1.0, 12, 35, 0, false, true, true}; }
    CardPose operator()(const CardPhase::Finished&) const { return {}; }
    CardPose operator()(const CardPhase::Failed&) const { return {}; }
    CardPose operator()(const CardPhase::Idle&) const { return {}; }
    CardPose operator()(const CardPhase::Lifted&) const { return {-8, 1.03, 18, 35, 0, false, false, false}; }
};

} // namespace

CardPose CardPose::forPhase(const CardPhase& phase, bool reduceMotion)
{
    CardPose pose = std::visit(PoseOf{}, phase.value);
    // Confirming keeps its shadow of 18 and showsBack, but loses the 180 degree flip and the 1.03
    // scale.
    if (reduceMotion) {
        pose.tiltDegrees = 0;
        pose.scale = 1.0;
        pose.lidDegrees = 0;
        pose.flipDegrees = 0;
        pose.pulses = false;
        pose.showsParticles = false;
    }
    return pose;
}

} // namespace sorvaline
