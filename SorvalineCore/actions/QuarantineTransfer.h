#pragma once
// Ordered exclusive moves on one volume: either every step moves, or the done ones are moved back in
// reverse order; only a failed undo leaves the item split, and the outcome says so.
#include "actions/QuarantineFileSystem.h"
#include "actions/QuarantineStep.h"
#include "actions/QuarantineTransferOutcome.h"

#include <vector>

namespace sorvaline {

struct QuarantineTransfer {
    QuarantineFileSystem fileSystem; // its sameVolume and move

    QuarantineTransferOutcome perform(const std::vector<QuarantineStep>& steps) const;
    // Undoes the completed steps, last first, stopping at the first undo that fails.
    QuarantineTransferOutcome rollback(const std::vector<QuarantineStep>& completed, const QuarantineError& failure) const;
};

} // namespace sorvaline
