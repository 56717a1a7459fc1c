#include "viewmodels/ActionSummary.h"

#include <algorithm>

namespace sorvaline {

ActionSummary ActionSummary::adding(const ActionOutcome& outcome, const ScanItem& item, bool logged) const
{
    ActionSummary next = *this;
    if (!logged)
        next.notLogged.push_back(item.title);
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ActionOutcome::Quarantined>) {
                next.quarantined += item.size;
            } else if constexpr (std::is_same_v<T, ActionOutcome::Archived>) {
                next.archived += item.size;
            } else if constexpr (std::is_same_v<T, ActionOutcome::Deleted>) {
                next.deleted += value.bytes;
            } else if constexpr (std::is_same_v<T, ActionOutcome::CommandRan>) {
                next.deleted += item.size;
            } else {
                const std::int64_t kept = value.kept ? std::min(item.size, value.kept->bytes)
                                                     : std::min<std::int64_t>(item.size, 0);
                next.quarantined += kept;
                next.deleted += item.size - kept;
            }
        },
        outcome.value);
    return next;
}

} // namespace sorvaline
