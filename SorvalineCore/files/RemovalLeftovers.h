#pragma once
// The hidden name under which a removal moves an entry aside before deleting it; what an interrupted
// removal leaves behind carries it, and later scans offer such entries again.
#include <string_view>

namespace sorvaline {

inline constexpr std::string_view removalLeftoverPrefix = ".sorvaline-removing-";

inline bool isRemovalLeftoverName(std::string_view name)
{
    return name.starts_with(removalLeftoverPrefix);
}

} // namespace sorvaline
