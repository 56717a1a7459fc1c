#pragma once
// One row of a rule-based source's catalogue: a rule with the item title and the locks it needs.
#include "rules/Rule.h"

#include <QString>

namespace sorvaline {

struct RuleEntry {
    QString title;
    Rule rule;
    // An item changed in the last 24 hours is locked.
    bool locksWhenRecent = false;
    // An item that the source's application holds open is locked.
    bool locksWhenOpen = false;

    bool operator==(const RuleEntry&) const = default;
};

} // namespace sorvaline
