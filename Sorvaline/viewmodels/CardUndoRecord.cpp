/*
 * Turns the outcome of one action into at most one undo record, choosing the store entry by the
 * kind of outcome.
 */
#include "viewmodels/CardUndoRecord.h"

namespace sorvaline {

std::vector<CardUndoRecord> CardUndoRecord::fromOutcome(const ActionOutcome& outcome, const ScanItem& item)
{
    std::vector<FreedPart> restorable;
    for (const FreedPart& part : FreedPart::fromOutcome(outcome, item))
        if (part.restorable)
            restorable.push_back(part);
    const std::optional<Bucket> bucket = item.bucket();
    if (const auto* quarantined = outcome.get<ActionOutcome::Quarantined>())
        return {{quarantined->entry, bucket, restorable}};
    if (const auto* archived = outcome.get<ActionOutcome::Archived>())
        return {{archived->entry, bucket, restorable}};
    // A worktree removed without a kept entry has nothing to restore, so it falls through to the
    // empty list.
    if (const auto* worktree = outcome.get<ActionOutcome::WorktreeRemoved>(); worktree && worktree->kept)
        return {{*worktree->kept, bucket, restorable}};
    return {};
}

} // namespace sorvaline
