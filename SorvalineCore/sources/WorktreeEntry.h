#pragma once
// One worktree as "git worktree list --porcelain -z" describes it.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct WorktreeEntry {
    std::filesystem::path path;    // byte for byte as git prints it
    std::optional<QString> branch; // short name of a branch under refs/heads/
    bool isBare = false;
    bool isDetached = false;
    bool isLocked = false;
    bool isPrunable = false;

    // The entries in git's order, the main worktree first. Never fails.
    // Paths keep their bytes: a folder name that is not UTF-8 is never read as another folder's.
    static std::vector<WorktreeEntry> parsePorcelain(const QByteArray& output);
    static void applyAttribute(const QString& record, WorktreeEntry& entry);

    bool operator==(const WorktreeEntry&) const = default;
};

} // namespace sorvaline
