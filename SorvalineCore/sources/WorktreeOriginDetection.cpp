/*
 * Decides a worktree's origin from the strongest sign to the weakest: the folder it lies in, then
 * the prefix of its branch, then "other". No file contents are read.
 */
#include "sources/WorktreeOriginDetection.h"

#include "sources/WorktreeDiscovery.h"

#include <QStringList>

#include <array>
#include <utility>

namespace sorvaline {

std::optional<WorktreeOrigin> worktreeOriginFromBranch(const std::optional<QString>& branch)
{
    if (!branch)
        return std::nullopt;
    static const std::array<std::pair<const char16_t*, WorktreeOrigin>, 3> prefixes = {{
        {u"claude/", WorktreeOrigin::claudeCode},
        {u"codex/", WorktreeOrigin::codex},
        {u"cursor/", WorktreeOrigin::cursor},
    }};
    // The slash is part of the prefix: "codex/fix" matches, "codex-fix" does not. Letter case
    // counts.
    for (const auto& [prefix, origin] : prefixes)
        if (branch->startsWith(QString::fromUtf16(prefix)))
            return origin;
    return std::nullopt;
}

WorktreeOrigin detectWorktreeOrigin(const std::filesystem::path& worktree, const std::optional<QString>& branch,
                                    const std::filesystem::path& home)
{
    const auto standardized = WorktreeDiscovery::standardized(worktree);
    // This folder may lie in any project, so it is searched for anywhere in the path, while the
    // two below are tied to the home folder. The added slash lets a path that ends in "worktrees"
    // match too.
    if ((QString::fromStdString(standardized.native()) + u'/').contains(QStringLiteral("/.claude/worktrees/")))
        return WorktreeOrigin::claudeCode;
    const QStringList forms = WorktreeDiscovery::normalizedPath(standardized).values();
    if (WorktreeDiscovery::pathContainsComponent(WorktreeDiscovery::normalizedPath(home / ".codex" / "worktrees"), forms))
        return WorktreeOrigin::codex;
    if (WorktreeDiscovery::pathContainsComponent(WorktreeDiscovery::normalizedPath(home / ".cursor" / "worktrees"), forms))
        return WorktreeOrigin::cursor;
    // A branch can be renamed or made by hand, so it is asked after the folders.
    if (const auto origin = worktreeOriginFromBranch(branch))
        return *origin;
    return WorktreeOrigin::other;
}

} // namespace sorvaline
