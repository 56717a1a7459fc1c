#pragma once
// The one thing the view models need of the action executor: apply one item's action.
#include "actions/ActionOutcome.h"
#include "model/ScanItem.h"
#include "vocabulary/ActionFailure.h"

#include <qcoro/qcorotask.h>

#include <expected>

namespace sorvaline {

class ActionPerforming {
public:
    virtual ~ActionPerforming() = default;
    // `confirmed`: the user consented to an irreversible action on this item.
    virtual QCoro::Task<Attempt<ActionOutcome>> perform(ScanItem item, bool confirmed) = 0;
};

} // namespace sorvaline
