#pragma once
// One worktree as "git worktree list --porcelain -z" describes it.
#include <QString>

#include <optional>
#include <vector>

namespace sorvaline {

struct WorktreeEntry {
    QString path;                  // exactly as git prints it
    std::optional<QString> branch; // short name of a branch under refs/heads/
    bool isBare = false;
    bool isDetached = false;
    bool isLocked = false;
    bool isPrunable = false;

    // The entries in git's order, the main worktree first. Never fails.
    static std::vector<WorktreeEntry> parsePorcelain(const QString& output);
    static void applyAttribute(const QString& record, WorktreeEntry& entry);

    bool operator==(const WorktreeEntry&) const = default;
};

} // namespace sorvaline
