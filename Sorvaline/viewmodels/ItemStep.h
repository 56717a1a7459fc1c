#pragma once
// What one item's action came to, read the same way by the list run and the card run: the row it
// shows and the freed parts handed to the accounting. Each run then tallies it by its own rules.
#include "model/ScanItem.h"
#include "vocabulary/ActionFailure.h"
#include "viewmodels/FreedPart.h"
#include "viewmodels/RowStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

struct ItemStep {
    enum class Kind {
        // The action was done; `logged` is false when the deletion log was not written.
        tookEffect,
        // The executor found the item changed since the scan and did nothing (card runs only).
        changedSinceScan,
        // Part was removed (`removedBytes`), the rest could not be.
        partiallyRemoved,
        failed,
    };
    // Whether the run words the executor's "changed since the scan" refusal on its own.
    enum class ChangedRefusal { asAnyFailure, asChanged };

    Kind kind = Kind::failed;
    std::optional<ActionOutcome> outcome;
    bool logged = true;
    std::int64_t removedBytes = 0;
    // The failure's sentence; empty when the action took effect.
    QString sentence;
    // A failure that still changed something the sentence names, such as a tag Docker removed.
    bool changedSomething = false;

    static ItemStep from(const std::expected<ActionOutcome, ActionFailure>& result, ChangedRefusal changed);

    RowStatus rowStatus() const;
    std::vector<FreedPart> freedParts(const ScanItem& item) const;

    bool operator==(const ItemStep&) const = default;
};

} // namespace sorvaline
