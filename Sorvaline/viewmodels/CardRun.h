#pragma once
// The tally of one card run while its items are applied one by one.
#include "viewmodels/ActionSummary.h"
#include "viewmodels/CardUndoRecord.h"

#include <QString>

#include <vector>

namespace sorvaline {

struct CardRun {
    ActionSummary summary;
    std::vector<CardUndoRecord> undo;
    int succeeded = 0;
    int changed = 0; // refused as changed since the scan; also counted as failed in the summary
    std::vector<QString> failures;

    bool operator==(const CardRun&) const = default;
};

} // namespace sorvaline
