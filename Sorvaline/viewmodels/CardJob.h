#pragma once
// A card's pending or last cleanup: the items it acts on, how it is confirmed, and what can be undone.
#include "model/ScanItem.h"
#include "viewmodels/CardUndoRecord.h"
#include "viewmodels/ConfirmKind.h"

#include <vector>

namespace sorvaline {

struct CardJob {
    std::vector<ScanItem> items;
    ConfirmKind plan;
    std::vector<CardUndoRecord> undo;

    bool operator==(const CardJob&) const = default;
};

} // namespace sorvaline
