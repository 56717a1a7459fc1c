#pragma once
// How cards fill a width: one to three columns of at least 280 points, and the rows of an expanding
// grid with the open card's panel directly below the row that holds the card.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

inline constexpr double minimumCardWidth = 280;

int cardColumnCount(double width, double spacing);

template <typename Id>
struct GridRowSlot {
    struct Cards {
        std::vector<Id> ids;
        bool operator==(const Cards&) const = default;
    };
    struct Items {
        Id id;
        bool operator==(const Items&) const = default;
    };

    std::variant<Cards, Items> value;

    static GridRowSlot cards(std::vector<Id> ids) { return {Cards{std::move(ids)}}; }
    static GridRowSlot items(Id id) { return {Items{std::move(id)}}; }

    bool operator==(const GridRowSlot&) const = default;
};

template <typename Id>
std::vector<GridRowSlot<Id>> gridRowSlots(const std::vector<Id>& ids, const std::optional<Id>& expanded, int columns)
{
    const std::size_t perRow = static_cast<std::size_t>(std::max(1, columns));
    std::vector<GridRowSlot<Id>> slots;
    for (std::size_t start = 0; start < ids.size(); start += perRow) {
        std::vector<Id> row(ids.begin() + static_cast<std::ptrdiff_t>(start),
                            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + perRow)));
        const bool holdsExpanded = expanded && std::find(row.begin(), row.end(), *expanded) != row.end();
        slots.push_back(GridRowSlot<Id>::cards(std::move(row)));
        if (holdsExpanded)
            slots.push_back(GridRowSlot<Id>::items(*expanded));
    }
    return slots;
}

} // namespace sorvaline
