/*
 * Carries the result of a successful action as one of five alternatives. The executor fills it in
 * after the work and reads it back to build the deletion records.
 */
#pragma once
// What a finished action did.
#include "actions/ArchiveEntry.h"
#include "actions/QuarantineEntry.h"
#include "system/ShellRunning.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace sorvaline {

struct ActionOutcome {
    struct Quarantined {
        QuarantineEntry entry;
        bool operator==(const Quarantined&) const = default;
    };
    struct Archived {
        ArchiveEntry entry;
        bool operator==(const Archived&) const = default;
    };
    struct Deleted {
        // The count returned by a regenerable removal, the item's size for a deleted Docker image,
        // or the bytes gone before a partial failure.
        std::int64_t bytes = 0;
        bool operator==(const Deleted&) const = default;
    };
    // The command ended with status 0.
    struct CommandRan {
        ShellResult result;
        bool operator==(const CommandRan&) const = default;
    };
    struct WorktreeRemoved {
        // Empty when nothing was moved; when set, it gets a log record of its own.
        std::optional<QuarantineEntry> kept; // what was moved aside before the removal
        ShellResult result;
        bool operator==(const WorktreeRemoved&) const = default;
    };

    using Value = std::variant<Quarantined, Archived, Deleted, CommandRan, WorktreeRemoved>;
    Value value;

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    // Null when another alternative is held.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const ActionOutcome&) const = default;
};

} // namespace sorvaline
