#pragma once
// How an ordered transfer ended: every step moved, every step undone, or split because an undo failed.
#include "actions/QuarantineError.h"

#include <variant>

namespace sorvaline {

struct QuarantineTransferOutcome {
    struct Completed { bool operator==(const Completed&) const = default; };
    // A step failed and every earlier step was moved back; nothing is moved.
    struct RolledBack {
        QuarantineError error;
        bool operator==(const RolledBack&) const = default;
    };
    // A step failed and an undo failed too (`rollbackFailed` naming that step); the steps up to it stay moved.
    struct PartiallyMoved {
        QuarantineError error;
        bool operator==(const PartiallyMoved&) const = default;
    };

    std::variant<Completed, RolledBack, PartiallyMoved> value;

    static QuarantineTransferOutcome completed() { return {Completed{}}; }
    static QuarantineTransferOutcome rolledBack(QuarantineError error) { return {RolledBack{std::move(error)}}; }
    static QuarantineTransferOutcome partiallyMoved(QuarantineError error) { return {PartiallyMoved{std::move(error)}}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const QuarantineTransferOutcome&) const = default;
};

} // namespace sorvaline
