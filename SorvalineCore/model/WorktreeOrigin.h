/*
 * Names the possible creators of a worktree and declares their conversion to and from text.
 */
#pragma once
// Which tool created a git worktree.
#include <QString>

#include <array>
#include <optional>

namespace sorvaline {

enum class WorktreeOrigin { claudeCode, codex, cursor, other };

// Kept by hand: a new value needs an entry here and a larger count.
inline constexpr std::array<WorktreeOrigin, 4> allWorktreeOrigins = {
    WorktreeOrigin::claudeCode, WorktreeOrigin::codex, WorktreeOrigin::cursor, WorktreeOrigin::other};

QString rawValue(WorktreeOrigin origin);
std::optional<WorktreeOrigin> worktreeOriginFromRaw(const QString& raw);

} // namespace sorvaline
