#pragma once
// Turns an item's action into a checked, logged operation: the refusals first, one action per item at a
// time, a last re-validation, the plan performed by its service, then one deletion-log record per
// removal. The static checks need no executor: no disk, no processes.
#include "actions/ActionError.h"
#include "actions/ActionOutcome.h"
#include "actions/ActionPlan.h"
#include "actions/ActionPreview.h"
#include "actions/ArchiveError.h"
#include "actions/ArchiveStore.h"
#include "actions/DeletionLog.h"
#include "actions/DeletionRecord.h"
#include "actions/OperationCancelled.h"
#include "actions/QuarantineError.h"
#include "actions/QuarantineStore.h"
#include "actions/RegenerableRemoval.h"
#include "actions/StoreOperationError.h"
#include "actions/WorktreeRemoval.h"
#include "model/ActionKind.h"
#include "model/ScanItem.h"
#include "rules/RegenerableRoots.h"
#include "scan/ScanOptions.h"
#include "system/AdminRunning.h"
#include "system/ProcessInspecting.h"
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"
#include "system/SnapshotError.h"
#include "system/ToolLocator.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

class ActionExecutor {
public:
    // The executor's own errors, and those of the services it calls, passed on as they came.
    using Error = std::variant<ActionError, QuarantineError, ArchiveError, StoreOperationError, OperationCancelled,
                               ShellError, AdminError, SnapshotError>;
    using Clock = std::function<QDateTime()>;
    // Nothing when the item may be acted on, else the sentence that says why not.
    using Revalidate = std::function<std::optional<QString>(const ScanItem&)>;

    ActionExecutor(std::shared_ptr<QuarantineStore> quarantine, std::shared_ptr<ArchiveStore> archive, DeletionLog log,
                   std::shared_ptr<const ShellRunning> shell, std::shared_ptr<const AdminRunning> admin,
                   std::shared_ptr<const ProcessInspecting> processes, Clock now, const std::filesystem::path& home,
                   std::function<ScanOptions()> options, ToolLocator ghLocator, Revalidate revalidate,
                   std::optional<RegenerableRoots> roots = std::nullopt,
                   std::optional<PlatformLayout> layout = std::nullopt);

    ActionExecutor(const ActionExecutor&) = delete;
    ActionExecutor& operator=(const ActionExecutor&) = delete;

    // Checks, takes the item's key, re-validates, performs and logs; the key is given back on every path.
    std::expected<ActionOutcome, Error> run(const ScanItem& item, bool confirmed);
    std::expected<ActionPlan, ActionError> validate(const ScanItem& item, bool confirmed);
    std::expected<ActionOutcome, Error> perform(const ScanItem& item, const ActionPlan& plan);
    std::vector<DeletionRecord> deletionRecords(const ScanItem& item, const QString& kind, const ActionOutcome& outcome) const;
    static std::expected<ShellResult, Error> runCommand(const ActionCommand& command, const ShellRunning& shell,
                                                        const AdminRunning& admin);

    // Every refusal is `locked`.
    static std::expected<ActionPlan, ActionError> plan(const ActionKind& kind,
                                                       const std::vector<std::filesystem::path>& dockerCandidates);

    // The alternative group when there is one, else the id: alternatives for the same files share it.
    static QString inFlightKey(const ScanItem& item);

    // The refusal checks in their order (lock, lock reason, plan, running action, confirmation); the first
    // that fails decides.
    static std::expected<ActionPlan, ActionError> check(const ScanItem& item, bool confirmed,
                                                        const QSet<QString>& inFlight,
                                                        const std::vector<std::filesystem::path>& dockerCandidates);

    // The checks with nothing running; never fails.
    static ActionPreview preview(const ScanItem& item, bool confirmed, const std::filesystem::path& home);

private:
    // Appends in order and stops at the first failure; whether all went in.
    bool append(const std::vector<DeletionRecord>& records) const;
    DeletionRecord mainRecord(const ScanItem& item, const QString& kind, std::int64_t bytes) const;
    void release(const QString& key);

    const std::shared_ptr<QuarantineStore> quarantine_;
    const std::shared_ptr<ArchiveStore> archive_;
    const DeletionLog log_;
    const std::shared_ptr<const ShellRunning> shell_;
    const std::shared_ptr<const AdminRunning> admin_;
    const Clock now_;
    const std::vector<std::filesystem::path> dockerCandidates_;
    const WorktreeRemoval worktreeRemoval_;
    const RegenerableRemoval regenerableRemoval_;
    const Revalidate revalidate_;
    const PlatformLayout layout_; // where disks mount, for the last check before a prune

    std::mutex mutex_;
    QSet<QString> inFlight_;
};

} // namespace sorvaline
