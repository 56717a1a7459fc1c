/*
 * Compares two snapshots of the card phases and picks one card that has newly finished with bytes
 * off the disk.
 */
#include "viewmodels/FreedFlight.h"

namespace sorvaline {

namespace {

std::int64_t bytesOffDisk(const Finish& finish)
{
    // A mixed finish counts its cleaned share only: 70 cleaned and 30 quarantined give 70.
    switch (finish.kind) {
    case Finish::Kind::cleaned:
    case Finish::Kind::mixed:
        return finish.cleaned;
    case Finish::Kind::quarantined:
        return 0;
    }
    return 0;
}

} // namespace

std::optional<FreedFlight> FreedFlight::fromPhaseChange(const std::map<CardKey, CardPhase>& previous,
                                                        const std::map<CardKey, CardPhase>& current)
{
    for (const auto& [key, phase] : current) {
        const auto* finished = phase.get<CardPhase::Finished>();
        if (finished == nullptr)
            continue;
        const std::int64_t bytes = bytesOffDisk(finished->finish);
        if (bytes <= 0)
            continue;
        // A card already finished in the previous snapshot is skipped, so later changes elsewhere
        // don't start its flight again.
        const auto before = previous.find(key);
        if (before != previous.end() && before->second.is<CardPhase::Finished>())
            continue;
        return FreedFlight{key, bytes};
    }
    return std::nullopt;
}

} // namespace sorvaline
