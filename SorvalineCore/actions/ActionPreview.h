#pragma once
// What would happen to an item if it were acted on now, answered without touching the disk.
#include "actions/ActionError.h"

#include <variant>

namespace sorvaline {

struct ActionPreview {
    struct Refused {
        ActionError error;
        bool operator==(const Refused&) const = default;
    };
    struct Allowed { bool operator==(const Allowed&) const = default; };
    struct NeedsAdministrator { bool operator==(const NeedsAdministrator&) const = default; };

    using Value = std::variant<Refused, Allowed, NeedsAdministrator>;
    Value value;

    static ActionPreview refused(ActionError error) { return {Refused{std::move(error)}}; }
    static ActionPreview allowed() { return {Allowed{}}; }
    static ActionPreview needsAdministrator() { return {NeedsAdministrator{}}; }

    bool operator==(const ActionPreview&) const = default;
};

} // namespace sorvaline
