#pragma once
// The waiting caller asked to stop; nothing was done.
namespace sorvaline {

struct OperationCancelled {
    bool operator==(const OperationCancelled&) const = default;
};

} // namespace sorvaline
