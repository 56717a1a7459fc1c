/*
 * Feeds hand-made output of git worktree list to WorktreeEntry::parsePorcelain and checks the
 * entries it gives. In that output each record ends with a NUL and an empty record closes the
 * block of one worktree, which is why the lists passed to z contain empty strings.
 */
#include "sources/WorktreeEntry.h"

#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

QByteArray z(std::initializer_list<const char*> records)
{
    QByteArray out;
    for (const char* r : records) {
        out += r;
        // Appended as a character, because the text operator above stops at a NUL.
        out += '\0';
    }
    return out;
}

} // namespace

TEST(WorktreeEntry, EmptyOutputGivesNoEntries)
{
    EXPECT_TRUE(WorktreeEntry::parsePorcelain({}).empty());
}

TEST(WorktreeEntry, MainAndDetachedBlocks)
{
    const auto entries = WorktreeEntry::parsePorcelain(
        z({"worktree /r/main", "HEAD 1111", "branch refs/heads/main", "", "worktree /r/wt two", "HEAD 2222", "detached", ""}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "/r/main");
    EXPECT_EQ(entries[0].branch, QStringLiteral("main"));
    EXPECT_EQ(entries[1].path, "/r/wt two");
    EXPECT_FALSE(entries[1].branch);
    EXPECT_TRUE(entries[1].isDetached);
}

TEST(WorktreeEntry, FlagsWithReasonsAndSlashedBranch)
{
    // The words after locked and prunable are reasons, so a flag is known by its first word. Only
    // refs/heads/ is cut from the branch, which leaves feature/x.
    const auto entries = WorktreeEntry::parsePorcelain(
        z({"worktree /a", "bare", "", "worktree /b", "branch refs/heads/feature/x", "locked agent busy",
           "prunable gitdir file points to non-existent location", ""}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isBare);
    EXPECT_EQ(entries[1].branch, QStringLiteral("feature/x"));
    EXPECT_TRUE(entries[1].isLocked);
    EXPECT_TRUE(entries[1].isPrunable);
    EXPECT_FALSE(entries[1].isBare);
}

TEST(WorktreeEntry, BranchOutsideHeadsGivesNone)
{
    const auto entries = WorktreeEntry::parsePorcelain(z({"worktree /a", "branch refs/remotes/origin/x", ""}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].branch);
}

TEST(WorktreeEntry, RecordsOutsideABlockAreIgnored)
{
    // The first locked comes before any worktree line, and prunable and detached follow the empty
    // record that closed /a, so none has an entry to mark.
    const auto entries = WorktreeEntry::parsePorcelain(
        z({"locked", "worktree /a", "", "prunable", "detached", "worktree /b", ""}));
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries)
        EXPECT_TRUE(!entry.isLocked && !entry.isPrunable && !entry.isDetached) << entry.path;
}

// Linux paths are bytes: one that is not UTF-8 stays itself rather than become the name with U+FFFD.
TEST(WorktreeEntry, PathsKeepTheirBytes)
{
    const auto entries = WorktreeEntry::parsePorcelain(
        z({"worktree /r/main", "branch refs/heads/main", "", "worktree /r/wt\xff\xfe\r\n x", "branch refs/heads/wt", ""}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].path.native(), "/r/wt\xff\xfe\r\n x");
    EXPECT_EQ(entries[1].branch, QStringLiteral("wt"));
}
