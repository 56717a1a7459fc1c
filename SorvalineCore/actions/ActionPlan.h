#pragma once
// What the executor will do with an item, decided before anything is touched.
#include "actions/ActionCommand.h"
#include "model/RegenerablePattern.h"

#include <QString>

#include <variant>

namespace sorvaline {

struct ActionPlan {
    struct Command {
        ActionCommand command;
        bool operator==(const Command&) const = default;
    };
    struct RemoveRegenerable {
        RegenerablePattern pattern;
        bool operator==(const RemoveRegenerable&) const = default;
    };
    struct Quarantine { bool operator==(const Quarantine&) const = default; };
    struct Archive { bool operator==(const Archive&) const = default; };

    using Value = std::variant<Command, RemoveRegenerable, Quarantine, Archive>;
    Value value;

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // The kind written into every deletion record of an action of this plan.
    QString deletionLogKind() const;

    bool operator==(const ActionPlan&) const = default;
};

} // namespace sorvaline
