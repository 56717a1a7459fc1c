/*
 * Folds the failures of several folder reads into the one a scan reports, and sorts a single
 * system error into `permission` or `other`.
 */
#include "sources/ListingFailure.h"


namespace sorvaline {

std::optional<ListingFailure> combined(const std::vector<std::optional<ListingFailure>>& failures)
{
    std::optional<ListingFailure> first;
    for (const auto& failure : failures) {
        if (!failure)
            continue;
        if (*failure == ListingFailure::other)
            return ListingFailure::other;
        // No return yet: a later `other` must still win over this `permission`.
        if (!first)
            first = failure;
    }
    return first;
}

ListingFailure listingFailure(const SystemCallError& error)
{
    return error.isPermissionDenied() ? ListingFailure::permission : ListingFailure::other;
}

} // namespace sorvaline
