#include "sources/GitHubMerge.h"
#include "sources/GitRunner.h"

#include "FakeShell.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using test::FakeShell;

TEST(GitHubMerge, RepositoryPathKeepsOnlyOwnerAndName)
{
    const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
        {"git@github.com:owner/name.git\n", QStringLiteral("owner/name")},
        {"https://user:secret-token@github.com:443/owner/name.git/", QStringLiteral("owner/name")},
        {"ssh://git@github.com/owner/name", QStringLiteral("owner/name")},
        {"HTTPS://GitHub.COM/owner/name", QStringLiteral("owner/name")},
        {"https://github.com/owner/name/extra", std::nullopt},
        {"https://github.com/owner//name", std::nullopt},
        {"https://github.com/owner/..", std::nullopt},
        {"https://gitlab.com/owner/name", std::nullopt},
        {"https://github.com.evil.example/owner/name", std::nullopt},
        {"git@github.com:-owner/name", std::nullopt},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(GitHubAvailability::repositoryPath(QString::fromUtf8(url)), expected) << url;
}

TEST(GitHubMerge, HeadCommitMustBeAWholeObjectId)
{
    const QString sha1(40, u'a');
    const QString sha256(64, u'B');
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {sha1 + u'\n', sha1}, {sha256, sha256}, {QString(39, u'a'), std::nullopt}, {QStringLiteral("x") + sha1, std::nullopt}};
    for (const auto& [out, expected] : cases) {
        FakeShell shell;
        shell.setFallback(FakeShell::result(out));
        EXPECT_EQ(GitHubMerge::headCommit("/w", shell), expected);
    }
}

namespace {

const QString head = QString(40, u'a');

void originIs(FakeShell& shell, const QString& url)
{
    shell.setHandler([url](const test::ShellCall& call) -> std::optional<ShellOutcome> {
        if (call.program == gitProgram && call.arguments.mid(9) == QStringList{"remote", "get-url", "origin"})
            return FakeShell::result(url + u'\n');
        return std::nullopt;
    });
}

} // namespace

TEST(GitHubMerge, MergedPullRequestMatchesHeadIgnoringCase)
{
    FakeShell shell;
    originIs(shell, QStringLiteral("https://token@github.com/o/n.git"));
    shell.onProgram("/gh", FakeShell::result(
                               QStringLiteral(R"([{"number":3,"headRefOid":"%1"},{"number":7,"headRefOid":"%2"}])")
                                   .arg(QString(40, u'b'), QString(40, u'A'))));
    EXPECT_EQ(GitHubMerge::mergedPullRequest("/r", "feature", head, "/gh", shell), 7);
    const auto calls = shell.calls();
    const auto gh = std::ranges::find_if(calls, [](const auto& c) { return c.program == u"/gh"; });
    ASSERT_NE(gh, calls.end());
    EXPECT_EQ(gh->arguments, (QStringList{"pr", "list", "--repo", "o/n", "--head", "feature", "--state", "merged", "--json",
                                          "number,headRefOid", "--limit", "5"}));
    EXPECT_EQ(gh->limitSeconds, 5.0);
}

TEST(GitHubMerge, MergedPullRequestFailures)
{
    const std::vector<std::pair<const char*, ShellOutcome>> answers = {
        {"missing field", FakeShell::result(QStringLiteral(R"([{"number":7,"headRefOid":"%1"},{"number":8}])").arg(head))},
        {"not json", FakeShell::result(QStringLiteral("oops"))},
        {"exit 1", FakeShell::result({}, {}, 1)},
        {"timeout", std::unexpected(ShellError::timedOut("/gh"))},
    };
    for (const auto& [name, answer] : answers) {
        FakeShell shell;
        originIs(shell, QStringLiteral("git@github.com:o/n"));
        shell.onProgram("/gh", answer);
        EXPECT_EQ(GitHubMerge::mergedPullRequest("/r", "feature", head, "/gh", shell), std::nullopt) << name;
    }
    FakeShell shell;
    originIs(shell, QStringLiteral("git@github.com:o/n"));
    EXPECT_EQ(GitHubMerge::mergedPullRequest("/r", "-feature", head, "/gh", shell), std::nullopt);
    EXPECT_EQ(shell.callCount(), 0u);
}

TEST(GitHubMerge, AvailabilityIsCachedAndOffMeansNoTool)
{
    auto shell = std::make_shared<FakeShell>();
    originIs(*shell, QStringLiteral("git@github.com:o/n"));
    shell->onProgram("/gh", FakeShell::result({}));
    int tested = 0;
    ToolLocator locator{{"/gh"}, [&](const std::filesystem::path&) { ++tested; return true; }};

    GitHubAvailability off(false, shell, locator);
    EXPECT_EQ(off.executable("/r"), std::nullopt);
    EXPECT_EQ(off.executable("/r"), std::nullopt);
    EXPECT_EQ(shell->callCount(), 0u);
    EXPECT_EQ(tested, 0);

    GitHubAvailability on(true, shell, locator);
    EXPECT_EQ(on.executable("/r"), std::filesystem::path("/gh"));
    EXPECT_EQ(on.executable("/r"), std::filesystem::path("/gh"));
    EXPECT_EQ(tested, 1);
    EXPECT_EQ(shell->callCount(), 2u); // one origin lookup, one login check
}
