#pragma once
// Scan source: git worktrees that coding agents and editors made, judged by their git and GitHub state.
#include "scan/SourceBase.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"
#include "system/ToolLocator.h"

#include <QString>

#include <filesystem>
#include <optional>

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
    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
private:
    ToolLocator ghLocator_;
};

} // namespace sorvaline
