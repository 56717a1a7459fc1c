#pragma once
// What a purge of the quarantine freed and what it left in place.
#include "actions/QuarantinePurgeSkip.h"

#include <QUuid>

#include <cstdint>
#include <vector>

namespace sorvaline {

struct QuarantinePurgeReport {
    qint64 freedBytes = 0;
    std::vector<QUuid> removedEntryIDs; // in purge order
    std::vector<QuarantinePurgeSkip> skipped;

    bool operator==(const QuarantinePurgeReport&) const = default;
};

} // namespace sorvaline
