#pragma once
// Scan source: git worktrees that coding agents and editors made, judged by their git and GitHub state.
#include "scan/SourceBase.h"
#include "sources/LinkedWorktree.h"
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeEntry.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"
#include "system/ToolLocator.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

class WorktreeSource final : public SourceBase {
public:
    WorktreeSource(SourceID id, bool requiresDeveloperMode, ToolLocator ghLocator)
        : SourceBase(id, requiresDeveloperMode), ghLocator_(std::move(ghLocator)) {}

    const ToolLocator& ghLocator() const { return ghLocator_; }

    // Claude Code, Codex, Cursor and Xcode processes.
    static const AgentApp& codingAgentsApp()
    {
        static const AgentApp app{QStringLiteral("Coding agents"),
                                  {QStringLiteral("/bin/claude"), QStringLiteral("/claude/versions/"),
                                   QStringLiteral("/claude.app/Contents/MacOS/claude"), QStringLiteral("/bin/codex"),
                                   QStringLiteral("/MacOS/codex"), QStringLiteral("/Cursor.app/Contents/MacOS/"),
                                   QStringLiteral("/Contents/MacOS/Xcode")},
                                  {}};
        return app;
    }

    // Why a coding tool's process keeps the worktree folder from being offered: one of them works
    // in it, or that could not be checked. `activity` must watch codingAgentsApp().
    static std::optional<QString> codingToolLock(const std::filesystem::path& worktree, AppActivity& activity);
    // One repository's worktree listing, the main worktree first.
    struct Listed {
        std::filesystem::path repo;
        std::vector<WorktreeEntry> entries;
        bool operator==(const Listed&) const = default;
    };

    // Linked worktrees whose folders exist, each folder once (the first repository in order wins).
    static std::vector<LinkedWorktree> linkedWorktrees(const std::vector<Listed>& listings);
    // Folders whose ".git" file names a git directory that is gone, offered once they stay unchanged.
    static ScanResult orphanItems(const std::vector<std::filesystem::path>& gitFileFolders, bool walkFailed,
                                  const ScanContext& context);
    // Folders in a listed repository's ".claude/worktrees" that git does not list; shown, never offered.
    static ScanResult unregisteredItems(const std::vector<Listed>& listings, const ScanContext& context);
    // One item per repository whose listing holds records of worktree folders that are gone.
    static ScanResult pruneItems(const std::vector<Listed>& listings,
                                 const std::vector<std::filesystem::path>& gitFileFolders, const PlatformLayout& layout);

    // Why git's prune of the repository's stale records must not run now, asked of git again just before:
    // the records it would drop are judged as the scan judges them. None when it may run.
    static std::optional<QString> pruneRefusal(const std::filesystem::path& repo, const ShellRunning& shell,
                                               const PlatformLayout& layout);

    ScanResult scan(const ScanContext& context) const override;

private:
    ScanResult scanRepositories(const ScanContext& context, WorktreeDiscovery::Repositories discovery,
                                const std::vector<std::filesystem::path>& gitFileFolders) const;

    ToolLocator ghLocator_;
};

} // namespace sorvaline
