#include "sources/GitRunner.h"

#include "FakeShell.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using test::FakeShell;

namespace {

QStringList gitLine(const QString& dir, QStringList rest)
{
    QStringList line = {"--no-optional-locks", "-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false",
                        "-c", "core.hooksPath=/dev/null", "-C", dir};
    return line + rest;
}

} // namespace

TEST(GitRunner, RunsTheFixedProgramWithTheSafetyPrefixAndACleanEnvironment)
{
    FakeShell shell;
    shell.setFallback(FakeShell::result("ok"));
    ASSERT_TRUE(runGit("/p/repo", {"status"}, shell));
    const auto calls = shell.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, QStringLiteral("/usr/bin/git"));
    EXPECT_EQ(calls[0].arguments, gitLine("/p/repo", {"status"}));
    EXPECT_FALSE(calls[0].workingDirectory);
    ASSERT_TRUE(calls[0].environment);
    const auto& env = *calls[0].environment;
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR"})
        EXPECT_NE(std::ranges::find(env.removedNames, std::string(name)), env.removedNames.end()) << name;
    EXPECT_NE(std::ranges::find(env.removedPrefixes, std::string("GIT_CONFIG")), env.removedPrefixes.end());
    EXPECT_NE(std::ranges::find(env.setVariables, std::pair<std::string, std::string>("GIT_TERMINAL_PROMPT", "0")),
              env.setVariables.end());
}

// A folder whose path is not UTF-8 would arrive as another folder in an argument's text: it is git's
// working folder instead, by its bytes, and named in no argument.
TEST(GitRunner, AFolderThatIsNotUtf8IsNeverHandedToGitAsText)
{
    FakeShell shell;
    shell.setFallback(FakeShell::result("ok"));
    ASSERT_TRUE(runGit("/p/wt\xff", {"status"}, shell));
    ASSERT_EQ(shell.callCount(), 1u);
    QStringList line = gitLine("/p", {"status"});
    line.remove(line.indexOf("-C"), 2);
    EXPECT_EQ(shell.calls().at(0).arguments, line);
    EXPECT_EQ(shell.calls().at(0).workingDirectory, std::filesystem::path("/p/wt\xff"));
    // A check-ignore, which names the repository in its arguments, is not run for it.
    EXPECT_TRUE(gitIgnoredPaths({"/p/wt\xff/x"}, "/p/wt\xff", shell).failed);
    EXPECT_EQ(shell.callCount(), 1u);
    // Any folder that is UTF-8 is handed over as it is.
    FakeShell utf8;
    utf8.setFallback(FakeShell::result("ok"));
    ASSERT_TRUE(runGit("/p/caf\xc3\xa9 \t\r\n", {"status"}, utf8));
    EXPECT_EQ(utf8.calls().at(0).arguments, gitLine(QStringLiteral("/p/caf\u00e9 \t\r\n"), {"status"}));
}

TEST(GitRunner, FailuresOfTheRunnerAndExit127MeanNotInstalled)
{
    struct Case {
        const char* name;
        ShellOutcome outcome;
        std::optional<int> status; // none: notInstalled
    };
    const std::vector<Case> cases = {
        {"127", FakeShell::result({}, "not found", 127), std::nullopt},
        {"launch", std::unexpected(ShellError::launchFailed("git: no")), std::nullopt},
        {"timeout", std::unexpected(ShellError::timedOut("/usr/bin/git")), std::nullopt},
        {"128", FakeShell::result({}, "fatal", 128), 128},
        {"129", FakeShell::result({}, "usage", 129), 129},
        {"1", FakeShell::result({}, {}, 1), 1},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.setFallback(c.outcome);
        const auto result = runGit("/r", {"status"}, shell);
        if (c.status) {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->status, *c.status) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), GitError::notInstalled) << c.name;
        }
    }
}

TEST(GitRunner, PruneAndRemoveReturnWhatTheRunnerGives)
{
    FakeShell shell;
    shell.setFallback(FakeShell::result({}, "gone", 127));
    // The worktree is named by its bytes as git's working folder: a name that is not UTF-8 stays itself.
    const std::filesystem::path worktree = "/r/caf\xE8";
    const auto removed = gitWorktreeRemove(worktree, shell);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 127);
    QStringList line = gitLine("/r", {"worktree", "remove", "."});
    line.remove(line.indexOf("-C"), 2);
    EXPECT_EQ(shell.calls()[0].arguments, line);
    EXPECT_EQ(shell.calls()[0].workingDirectory, worktree);
    EXPECT_TRUE(shell.calls()[0].environment);

    FakeShell slow;
    slow.setFallback(std::unexpected(ShellError::timedOut("/usr/bin/git")));
    const auto pruned = gitWorktreePrune("/r", slow);
    ASSERT_FALSE(pruned);
    EXPECT_EQ(pruned.error(), ShellError::timedOut("/usr/bin/git"));
    EXPECT_EQ(slow.calls()[0].arguments, gitLine("/r", {"worktree", "prune"}));
    EXPECT_TRUE(slow.calls()[0].environment);
}

TEST(GitRunner, IgnoredPathsWithNoPathsRunNothing)
{
    FakeShell shell;
    EXPECT_EQ(gitIgnoredPaths({}, "/r", shell), IgnoredPaths{});
    EXPECT_EQ(shell.callCount(), 0u);
}

TEST(GitRunner, IgnoredPathsKeepOnlyAskedPaths)
{
    FakeShell shell;
    shell.setFallback(FakeShell::result("/r/build\n/r/other\n./r/dist\n\n"));
    const auto result = gitIgnoredPaths({"/r/build", "/r/dist"}, "/r", shell);
    EXPECT_EQ(result, (IgnoredPaths{{"/r/build"}, false}));
    EXPECT_EQ(shell.calls()[0].arguments,
              gitLine("/r", {"--git-dir=/r/.git", "--work-tree=/r", "check-ignore", "--", "/r/build", "/r/dist"}));
}

TEST(GitRunner, IgnoredPathsByExitStatus)
{
    const std::vector<std::pair<ShellOutcome, IgnoredPaths>> cases = {
        {FakeShell::result({}, {}, 1), IgnoredPaths{}},
        {FakeShell::result("/r/build\n", {}, 128), IgnoredPaths{{}, true}},
        {FakeShell::result({}, {}, 127), IgnoredPaths{{}, true}},
        {std::unexpected(ShellError::timedOut("git")), IgnoredPaths{{}, true}},
    };
    for (const auto& [outcome, expected] : cases) {
        FakeShell shell;
        shell.setFallback(outcome);
        EXPECT_EQ(gitIgnoredPaths({"/r/build"}, "/r", shell), expected);
    }
}
