/*
 * Runs a table of paths and branch names through detectWorktreeOrigin and checks which rule
 * decides.
 */
#include "sources/WorktreeOriginDetection.h"

#include <gtest/gtest.h>

using namespace sorvaline;

TEST(WorktreeOriginDetection, RulesInOrder)
{
    const std::filesystem::path home = "/nonexistent-home/u";
    struct Case {
        const char* path;
        std::optional<QString> branch;
        WorktreeOrigin expected;
    };
    // The path goes before the branch, as the first row shows. Folder names are compared whole, so
    // worktrees-old does not match and the branch decides. Directly below home their case is
    // ignored, but in a project and in a branch prefix it counts.
    const std::vector<Case> cases = {
        {"/nonexistent-home/u/project/.claude/worktrees/feature", QStringLiteral("cursor/x"), WorktreeOrigin::claudeCode},
        {"/nonexistent-home/u/.codex/worktrees", std::nullopt, WorktreeOrigin::codex},
        {"/nonexistent-home/u/.Codex/Worktrees/a", std::nullopt, WorktreeOrigin::codex},
        {"/nonexistent-home/u/project/.Claude/worktrees/a", std::nullopt, WorktreeOrigin::other},
        {"/nonexistent-home/u/.cursor/worktrees/a/../b", std::nullopt, WorktreeOrigin::cursor},
        {"/nonexistent-home/u/.cursor/worktrees-old/a", QStringLiteral("codex/fix"), WorktreeOrigin::codex},
        {"/nonexistent-home/u/x", QStringLiteral("Claude/fix"), WorktreeOrigin::other},
        {"/nonexistent-home/u/x", QStringLiteral("claude/fix"), WorktreeOrigin::claudeCode},
        {"/nonexistent-home/u/x", std::nullopt, WorktreeOrigin::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectWorktreeOrigin(c.path, c.branch, home), c.expected) << c.path;
}
