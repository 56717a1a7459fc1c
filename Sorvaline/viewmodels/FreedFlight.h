#pragma once
// The bytes a card has just removed from the disk, on their way from the card to the overview's hero.
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"

#include <cstdint>
#include <map>
#include <optional>

namespace sorvaline {

struct FreedFlight {
    CardKey key;
    std::int64_t bytes = 0;

    // The first card that has just finished with bytes gone from the disk; quarantined bytes stay on it.
    static std::optional<FreedFlight> fromPhaseChange(const std::map<CardKey, CardPhase>& previous,
                                                      const std::map<CardKey, CardPhase>& current);

    bool operator==(const FreedFlight&) const = default;
};

struct FlightState {
    FreedFlight flight;
    bool landed = false;

    bool operator==(const FlightState&) const = default;
};

} // namespace sorvaline
