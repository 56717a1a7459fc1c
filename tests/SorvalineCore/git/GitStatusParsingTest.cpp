#include "sources/GitRunner.h"
#include "sources/GitStatus.h"
#include "sources/IntegrationCheck.h"

#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using test::FakeShell;

TEST(GitStatusParsing, PorcelainCountsAndIgnoredPaths)
{
    const auto p = GitStatus::parsePorcelain(
        " M a\nA  b\nR  old -> new\nUU c\n?? dir/\n!! build/\n!! \"caf\\303\\251\"\n!! \"x\\400\"\n!! ../x\n!! /etc\n!! a//b\n!! ./a\n");
    EXPECT_EQ(p.modified, 4);
    EXPECT_EQ(p.untracked, 1);
    EXPECT_EQ(p.ignored, (std::vector<std::string>{"build", "caf\xC3\xA9"}));
    EXPECT_EQ(p.unreadable, 5);
}

TEST(GitStatusParsing, UnquoteGitPath)
{
    EXPECT_EQ(unquoteGitPath("plain name"), "plain name");
    EXPECT_EQ(unquoteGitPath("\"a\\tb\\\\c\\\"d\""), "a\tb\\c\"d");
    EXPECT_EQ(unquoteGitPath("\"\\357\\200\""), std::nullopt); // not UTF-8
    for (const char* bad : {"\"", "\"abc", "\"a\\qb\"", "\"a\\\"", "\"a\"b\"", "\"\\12\""})
        EXPECT_EQ(unquoteGitPath(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(unquoteGitPath(QStringLiteral("bad\uFFFDname")), std::nullopt);
}

TEST(GitStatusParsing, APathWithANulIsUnreadable)
{
    const QChar nul(u'\0');
    for (const QString& text : {QStringLiteral("\"node_modules/..\\000x\""), QStringLiteral("\"\\000\""),
                                QStringLiteral("\"build\\000\""), QStringLiteral("node_modules/..") + nul + QStringLiteral("x")}) {
        EXPECT_EQ(unquoteGitPath(text), std::nullopt) << text.toStdString();
        const auto status = GitStatus::parsePorcelain(QStringLiteral("!! ") + text + QStringLiteral("\n"));
        EXPECT_EQ(status.ignored, std::vector<std::string>{}) << text.toStdString();
        EXPECT_EQ(status.unreadable, 1) << text.toStdString();
    }
}

TEST(GitStatusParsing, IndexGitlinks)
{
    const QChar nul(u'\0');
    EXPECT_FALSE(GitStatus::indexHasGitlinks(QStringLiteral("100644 abc 0\tfile") + nul + nul));
    EXPECT_TRUE(GitStatus::indexHasGitlinks(QStringLiteral("160000 abc 0\tsub") + nul));
    EXPECT_TRUE(GitStatus::indexHasGitlinks(QStringLiteral("100644 abc 0 file") + nul));
    EXPECT_TRUE(GitStatus::indexHasGitlinks(QStringLiteral("10064 abc 0\tfile") + nul));
    EXPECT_TRUE(GitStatus::indexHasGitlinks(QStringLiteral("100648 abc 0\tfile") + nul));
}

TEST(GitStatusParsing, HiddenEditsNeedAnExistingFile)
{
    test::TempDir dir;
    dir.writeFile("present");
    const QChar nul(u'\0');
    EXPECT_TRUE(GitStatus::detectHiddenEdits(QStringLiteral("S present") + nul, dir.path()));
    EXPECT_FALSE(GitStatus::detectHiddenEdits(QStringLiteral("S absent") + nul, dir.path()));
    EXPECT_TRUE(GitStatus::detectHiddenEdits(QStringLiteral("h present") + nul, dir.path()));
    EXPECT_FALSE(GitStatus::detectHiddenEdits(QStringLiteral("H present") + nul, dir.path()));
    EXPECT_TRUE(GitStatus::detectHiddenEdits(QStringLiteral("Hx") + nul, dir.path()));
}

TEST(GitStatusParsing, IgnoredSymlinkIsListedButNotMeasured)
{
    test::TempDir dir;
    dir.writeFile("target/big", std::string(50000, 'x'));
    std::filesystem::create_symlink(dir / "target", dir / "link");
    EXPECT_EQ(GitStatus::measureIgnored({dir / "link"}).allocatedBytes, 0);
    EXPECT_GT(GitStatus::measureIgnored({dir / "target"}).allocatedBytes, 0);
}

namespace {

QStringList configLine(const char* scope)
{
    return QStringList{"--no-optional-locks", "-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false", "-c",
                       "core.hooksPath=/dev/null", "-C", "/w", "config", scope, "--get-regexp",
                       "^(filter|diff|merge|include|includeif)\\..*|^core\\.(fsmonitor|sshcommand|pager|editor|askpass)$"};
}

} // namespace

TEST(GitStatusSettings, ExitStatusTable)
{
    struct Case {
        int local;
        QString localOut;
        int worktree;
        std::optional<GitError> expected;
        QString worktreeErr = {};
    };
    const std::vector<Case> cases = {
        {1, {}, 1, std::nullopt},
        {1, {}, 129, std::nullopt},
        {1, {}, 128, GitError::runsRepoCommands},
        {129, {}, 1, GitError::runsRepoCommands},
        {0, "filter.x.clean cat", 1, GitError::runsRepoCommands},
        {1, "stray", 1, GitError::runsRepoCommands},
        {127, {}, 1, GitError::notInstalled},
        {1, {}, 128, std::nullopt, "fatal: --worktree cannot be used with multiple working trees unless the config\nextension worktreeConfig is enabled."},
        {1, {}, 128, GitError::runsRepoCommands, "fatal: bad config line 1 in file config.worktree"},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.on(gitProgram, configLine("--local"), FakeShell::result(c.localOut, {}, c.local));
        shell.on(gitProgram, configLine("--worktree"), FakeShell::result({}, c.worktreeErr, c.worktree));
        const auto result = GitStatus::checkRepositorySettings("/w", shell);
        if (c.expected) {
            ASSERT_FALSE(result) << c.local << "/" << c.worktree;
            EXPECT_EQ(result.error(), *c.expected) << c.local << "/" << c.worktree;
        } else {
            EXPECT_TRUE(result) << c.local << "/" << c.worktree;
        }
    }
}

TEST(GitStatusSettings, TimeoutBecomesNotInstalledAndStopsTheInspection)
{
    FakeShell shell;
    shell.setFallback(std::unexpected(ShellError::timedOut(gitProgram)));
    const auto result = GitStatus::inspect("/w", QStringLiteral("main"), shell);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GitError::notInstalled);
    EXPECT_EQ(shell.callCount(), 1u);
}

namespace {

// Answers git by its arguments after the working folder.
void answerGit(FakeShell& shell, std::function<std::optional<ShellOutcome>(const QStringList&)> byCommand)
{
    shell.setHandler([byCommand](const test::ShellCall& call) -> std::optional<ShellOutcome> {
        return byCommand(call.arguments.mid(9));
    });
}

} // namespace

TEST(IntegrationCheckTest, DefaultBranch)
{
    struct Case {
        ShellOutcome symbolic;
        ShellOutcome refs;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {FakeShell::result("refs/remotes/origin/trunk\n"), FakeShell::result({}), QStringLiteral("trunk")},
        {FakeShell::result("refs/remotes/origin/HEAD\n"), FakeShell::result("refs/heads/master\n"), QStringLiteral("master")},
        {FakeShell::result({}, {}, 1), FakeShell::result("refs/heads/master\nrefs/heads/main\n"), QStringLiteral("main")},
        {FakeShell::result({}, {}, 1), FakeShell::result({}, {}, 128), std::nullopt},
        {FakeShell::result({}, {}, 1), FakeShell::result("refs/heads/dev\n"), std::nullopt},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        answerGit(shell, [&](const QStringList& args) -> std::optional<ShellOutcome> {
            return args.first() == u"symbolic-ref" ? c.symbolic : c.refs;
        });
        EXPECT_EQ(IntegrationCheck::defaultBranch("/r", shell), c.expected);
    }
}

TEST(IntegrationCheckTest, EvaluateTable)
{
    struct Case {
        const char* name;
        std::optional<QString> branch;
        std::optional<QString> defaultBranch;
        ShellOutcome refs;
        Integration expected;
    };
    const std::vector<Case> cases = {
        {"own main only", QStringLiteral("main"), QStringLiteral("main"), FakeShell::result("refs/heads/main\n"),
         Integration::notIntegrated()},
        {"feature in main", QStringLiteral("feature"), QStringLiteral("main"), FakeShell::result("refs/heads/main\n"),
         Integration::merged("main")},
        {"pushed", QStringLiteral("feature"), QStringLiteral("main"),
         FakeShell::result("refs/remotes/origin/feature\n"), Integration::pushed("origin/feature")},
        {"origin HEAD without default", QStringLiteral("feature"), std::nullopt,
         FakeShell::result("refs/remotes/origin/HEAD\n"), Integration::notIntegrated()},
        {"origin HEAD with default", QStringLiteral("feature"), QStringLiteral("main"),
         FakeShell::result("refs/remotes/origin/HEAD\n"), Integration::merged("main")},
        {"failing", QStringLiteral("feature"), QStringLiteral("main"), FakeShell::result({}, {}, 128),
         Integration::unknown()},
        {"missing git", QStringLiteral("feature"), QStringLiteral("main"), FakeShell::result({}, {}, 127),
         Integration::unknown()},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.setFallback(c.refs);
        EXPECT_EQ(IntegrationCheck::evaluate("/w", c.branch, c.defaultBranch, shell), c.expected) << c.name;
        const auto args = shell.calls().at(0).arguments.mid(9);
        EXPECT_EQ(args.last(), QStringLiteral("refs/remotes/")) << c.name;
        EXPECT_EQ(args.contains(QStringLiteral("refs/heads/main")), c.defaultBranch.has_value()) << c.name;
    }
}
