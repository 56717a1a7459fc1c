#pragma once
// How to undo one restorable step of a card run: the store entry to restore, and the bytes that come
// back with it.
#include "actions/ActionOutcome.h"
#include "actions/ArchiveEntry.h"
#include "actions/QuarantineEntry.h"
#include "model/Bucket.h"
#include "model/ScanItem.h"
#include "viewmodels/FreedPart.h"

#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

struct CardUndoRecord {
    std::variant<QuarantineEntry, ArchiveEntry> source;
    std::optional<Bucket> bucket;
    std::vector<FreedPart> parts; // the restorable ones only

    bool isArchive() const { return std::holds_alternative<ArchiveEntry>(source); }

    // None or one record.
    static std::vector<CardUndoRecord> fromOutcome(const ActionOutcome& outcome, const ScanItem& item);

    bool operator==(const CardUndoRecord&) const = default;
};

} // namespace sorvaline
