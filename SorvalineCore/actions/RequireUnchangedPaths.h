#pragma once
// The last look at an item's paths before an action: each must still be there and must not have become
// a symbolic link since the scan.
#include "actions/ActionError.h"

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

// A path that is gone (ENOENT, ENOTDIR) or now a link refuses with the changed-after-scan sentence; a
// path that cannot be examined for another reason refuses as unreadable, never as gone.
std::expected<void, ActionError> requireUnchangedPaths(const std::vector<std::filesystem::path>& urls);

} // namespace sorvaline
