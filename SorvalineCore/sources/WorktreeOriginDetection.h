#pragma once
// Which coding tool made a worktree, judged from its folder and its branch alone.
#include "model/WorktreeOrigin.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline {

WorktreeOrigin detectWorktreeOrigin(const std::filesystem::path& worktree, const std::optional<QString>& branch,
                                    const std::filesystem::path& home);
std::optional<WorktreeOrigin> worktreeOriginFromBranch(const std::optional<QString>& branch);

} // namespace sorvaline
