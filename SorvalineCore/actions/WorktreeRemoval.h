#pragma once
// Removes a linked git worktree through git's own "worktree remove", after checking again, with fresh
// git queries, that nothing in it is unsaved. Ignored files that are not build output are moved to
// the quarantine first and put back when git fails. One store operation lease covers the whole run.
#include "actions/ActionError.h"
#include "actions/OperationCancelled.h"
#include "actions/QuarantineEntry.h"
#include "actions/QuarantineError.h"
#include "actions/StoreOperationError.h"
#include "model/ScanItem.h"
#include "scan/ScanOptions.h"
#include "sources/GitStatus.h"
#include "system/ProcessInspecting.h"
#include "system/ShellRunning.h"
#include "system/ToolLocator.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace sorvaline {

class QuarantineStore;
class StoreOperationLease;

struct WorktreeRemovalOutcome {
    std::optional<QuarantineEntry> kept; // the ignored files moved aside; none when there were none
    ShellResult result;                  // git's, with status 0
    bool operator==(const WorktreeRemovalOutcome&) const = default;
};

// Refusals are ActionError; the store's and the shell runner's own errors pass through unchanged.
using WorktreeRemovalError = std::variant<ActionError, QuarantineError, StoreOperationError, OperationCancelled, ShellError>;

class WorktreeRemoval {
public:
    WorktreeRemoval(std::shared_ptr<const ShellRunning> shell, std::shared_ptr<const ProcessInspecting> processes,
                    std::shared_ptr<QuarantineStore> quarantine, std::filesystem::path home,
                    std::function<QDateTime()> now, std::function<ScanOptions()> options, ToolLocator ghLocator);

    // `repo` and `path` are the absolute paths of the repository and of the worktree folder; the folder's
    // path is taken byte for byte, as a path that is not UTF-8 has no exact text.
    std::expected<WorktreeRemovalOutcome, WorktreeRemovalError> remove(const ScanItem& item, const QString& repo,
                                                                       const std::filesystem::path& path,
                                                                       std::stop_token stop = {}) const;
    std::expected<WorktreeRemovalOutcome, WorktreeRemovalError> remove(const ScanItem& item, const QString& repo,
                                                                       const QString& path,
                                                                       std::stop_token stop = {}) const;

    // The worktree's status, with a branch git finds not integrated completed from GitHub when allowed.
    std::expected<WorktreeStatus, ActionError> inspectStatus(const std::filesystem::path& worktree,
                                                             const std::filesystem::path& repository) const;

private:
    std::expected<WorktreeRemovalOutcome, WorktreeRemovalError>
    removeLeased(const ScanItem& item, const QString& repo, const std::filesystem::path& worktree,
                 const StoreOperationLease& lease,
                 std::stop_token stop) const;
    std::expected<void, ActionError> checkSettings(const std::filesystem::path& worktree) const;
    std::expected<void, ActionError> requireNoCodingTool(const std::filesystem::path& worktree) const;

    std::shared_ptr<const ShellRunning> shell_;
    std::shared_ptr<const ProcessInspecting> processes_;
    std::shared_ptr<QuarantineStore> quarantine_;
    std::filesystem::path home_;
    std::function<QDateTime()> now_;
    std::function<ScanOptions()> options_;
    ToolLocator ghLocator_;
};

// Passes only a status with nothing unsaved whose commits are safe elsewhere.
std::expected<void, ActionError> requireRemovableStatus(const WorktreeStatus& status);

} // namespace sorvaline
