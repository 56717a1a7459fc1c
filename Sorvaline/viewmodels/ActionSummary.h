#pragma once
// What one apply batch did: bytes by where they went, how many items did not take effect, and the
// titles of items done but missing from the deletion log.
#include "actions/ActionOutcome.h"
#include "model/ScanItem.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

struct ActionSummary {
    // An item's outcome the summary words itself: it changed something without taking effect, or its
    // row, which would have said so, is gone.
    struct Note {
        QString title;
        QString sentence;
        bool operator==(const Note&) const = default;
    };

    std::int64_t quarantined = 0;
    std::int64_t archived = 0;
    std::int64_t deleted = 0;
    // Items not changed whose reasons their rows show.
    std::int64_t failed = 0;
    std::vector<QString> notLogged;
    std::vector<Note> notes;

    static ActionSummary empty() { return {}; }

    // The bytes the item's outcome freed, by the scanned size; failures are counted by callers.
    ActionSummary adding(const ActionOutcome& outcome, const ScanItem& item, bool logged) const;

    std::int64_t freedBytes() const { return quarantined + archived + deleted; }

    bool operator==(const ActionSummary&) const = default;
};

} // namespace sorvaline
