#pragma once
// The small files git keeps for a linked worktree: its ".git" file, and the git directory inside
// the main repository that it names. Nothing here runs git; reads that fail give none or a
// conservative answer.
#include "sources/WorktreeEntry.h"
#include "system/DirectoryStats.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class WalkPool;

namespace WorktreeGitDir {

struct Activity {
    enum class Kind { newest, unreadable };
    Kind kind = Kind::unreadable;
    std::optional<QDateTime> date; // newest only
    bool operator==(const Activity&) const = default;
};

std::optional<std::filesystem::path> resolve(const std::filesystem::path& worktree);
Activity activity(const std::filesystem::path& worktree);
DirectoryStats mergedStats(const DirectoryStats& stats, const std::optional<QDateTime>& date);
// True when a path is named ".git", holds one anywhere below, or cannot be looked through (a requested
// stop leaves it unknown, so true). The folders are looked through on `pool`'s threads when given.
bool containsGitMetadata(const std::vector<std::filesystem::path>& urls, std::stop_token stop = {},
                         WalkPool* pool = nullptr);

} // namespace WorktreeGitDir

// The worktree folder git recorded in a worktree's git directory, or none.
std::optional<QString> recordedWorktreePath(const std::filesystem::path& gitDir);
bool hasMovedListedWorktree(const std::vector<WorktreeEntry>& entries, const std::filesystem::path& repository,
                            const std::vector<std::filesystem::path>& candidates);

} // namespace sorvaline
