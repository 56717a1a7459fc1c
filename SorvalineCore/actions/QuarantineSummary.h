#pragma once
// How many entries the quarantine manifest lists and how many bytes they hold.
#include <cstdint>

namespace sorvaline {

struct QuarantineSummary {
    std::int64_t entries = 0;
    std::int64_t bytes = 0;

    bool operator==(const QuarantineSummary&) const = default;
};

} // namespace sorvaline
