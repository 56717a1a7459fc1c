#pragma once
// Everything needed to judge one git worktree folder, read through git without running any of the
// repository's own commands.
#include "sources/GitError.h"
#include "sources/MeasurePath.h"
#include "model/Integration.h"
#include "system/DirectoryStats.h"
#include "system/ShellRunning.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct WorktreeStatus {
    std::filesystem::path path;
    std::optional<QString> branch;
    qint64 modifiedTracked = 0;
    qint64 untrackedNotIgnored = 0;
    std::vector<std::filesystem::path> ignoredURLs;
    DirectoryStats ignoredStats;
    qint64 unreadableEntries = 0;
    bool isHeadReachable = false;
    bool hasHiddenEdits = false;
    Integration integration;

    bool isClean() const { return modifiedTracked == 0 && untrackedNotIgnored == 0; }
    bool operator==(const WorktreeStatus&) const = default;
};

namespace GitStatus {

// The ignored files are measured as `measuring` says.
std::expected<WorktreeStatus, GitError> inspect(const std::filesystem::path& worktree,
                                                const std::optional<QString>& defaultBranch, const ShellRunning& shell,
                                                const Measuring& measuring = {});
std::expected<void, GitError> checkRepositorySettings(const std::filesystem::path& folder, const ShellRunning& shell);
std::expected<void, GitError> checkSubmodules(const std::filesystem::path& worktree, const ShellRunning& shell);
DirectoryStats measureIgnored(const std::vector<std::filesystem::path>& urls, const Measuring& measuring = {});

struct Porcelain {
    qint64 modified = 0;
    qint64 untracked = 0;
    std::vector<std::string> ignored; // relative paths as bytes
    qint64 unreadable = 0;
    bool operator==(const Porcelain&) const = default;
};
Porcelain parsePorcelain(const QString& output);
// A relative path inside the worktree, or none when it is undecodable or could leave it.
std::optional<std::string> safeIgnoredPath(const QString& text);
bool indexHasGitlinks(const QString& output);
bool detectHiddenEdits(const QString& lsFilesOutput, const std::filesystem::path& worktree);
std::expected<std::optional<QString>, GitError> currentBranch(const std::filesystem::path& worktree, const ShellRunning& shell);
bool headIsReachable(const std::filesystem::path& worktree, const ShellRunning& shell);

} // namespace GitStatus

// git's C-style quoting undone, as raw bytes; none for a malformed quote, invalid UTF-8 or a NUL,
// which would end the path early wherever it is used.
std::optional<std::string> unquoteGitPath(const QString& text);

} // namespace sorvaline
