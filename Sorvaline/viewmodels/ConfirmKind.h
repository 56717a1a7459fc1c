#pragma once
// How a card's confirm side is confirmed: an ordinary button (with the days an undo stays possible),
// or press-and-hold when something cannot be undone.
#include "model/ScanItem.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

struct ConfirmKind {
    enum class Kind { regular, hold };
    Kind kind = Kind::regular;
    std::int64_t bytes = 0;
    std::optional<int> undoDays; // regular only

    static ConfirmKind regular(std::int64_t bytes, std::optional<int> undoDays = std::nullopt)
    {
        return {Kind::regular, bytes, undoDays};
    }
    static ConfirmKind hold(std::int64_t bytes) { return {Kind::hold, bytes, std::nullopt}; }

    static ConfirmKind forItems(const std::vector<ScanItem>& items);

    bool operator==(const ConfirmKind&) const = default;
};

} // namespace sorvaline
