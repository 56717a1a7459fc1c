/*
 * Asks git which refs contain a worktree's HEAD and turns the answer into an Integration.
 * remoteDefaultBranch supplies the preferred name to defaultBranch, whose result has the form that
 * evaluate takes as its default branch. Each git call goes through runGit, and a missing result or
 * non-zero status becomes an empty or unknown answer.
 */
#include "sources/IntegrationCheck.h"

#include "sources/GitRunner.h"

namespace sorvaline::IntegrationCheck {

namespace {

const QString heads = QStringLiteral("refs/heads/");
const QString remotes = QStringLiteral("refs/remotes/");
const QString originPrefix = QStringLiteral("refs/remotes/origin/");

} // namespace

QStringList refLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = trimSpacesAndTabs(line);
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

std::optional<QString> remoteDefaultBranch(const std::filesystem::path& repository, const ShellRunning& shell)
{
    const auto result = runGit(repository, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"),
                                            QStringLiteral("refs/remotes/origin/HEAD")}, shell);
    if (!result || result->status != 0)
        return std::nullopt;
    const QString text = result->stdout_.trimmed();
    // Only the prefix is cut, so a branch name with slashes survives:
    // "refs/remotes/origin/release/2" gives "release/2".
    if (!text.startsWith(originPrefix))
        return std::nullopt;
    const QString name = text.mid(originPrefix.size());
    if (name.isEmpty() || name == u"HEAD")
        return std::nullopt;
    return name;
}

std::optional<QString> defaultBranch(const std::filesystem::path& repository, const ShellRunning& shell)
{
    if (auto remote = remoteDefaultBranch(repository, shell))
        return remote;
    const QStringList candidates = {QStringLiteral("main"), QStringLiteral("master")};
    const auto result = runGit(repository, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                                            heads + candidates[0], heads + candidates[1]}, shell);
    if (!result || result->status != 0)
        return std::nullopt;
    const QStringList lines = refLines(result->stdout_);
    // The candidate order decides, not git's output order, so main wins when both exist. The exact
    // match also matters because the pattern "refs/heads/main" would list a branch such as
    // "main/x" too.
    for (const QString& candidate : candidates)
        if (lines.contains(heads + candidate))
            return candidate;
    return std::nullopt;
}

bool containsDefaultBranch(const QStringList& lines, const std::optional<QString>& branch, const QString& defaultBranch)
{
    // A worktree on the default branch trivially contains its own HEAD there.
    if ((!branch || *branch != defaultBranch) && lines.contains(heads + defaultBranch))
        return true;
    return lines.contains(originPrefix + defaultBranch) || lines.contains(QStringLiteral("refs/remotes/origin/HEAD"));
}

Integration evaluate(const std::filesystem::path& worktree, const std::optional<QString>& branch,
                     const std::optional<QString>& defaultBranch, const ShellRunning& shell)
{
    QStringList arguments = {QStringLiteral("for-each-ref"), QStringLiteral("--contains"), QStringLiteral("HEAD"),
                             QStringLiteral("--format=%(refname)")};
    // Other local branches are not asked about, so a commit held only by one of them counts as not
    // integrated.
    if (defaultBranch)
        arguments << heads + *defaultBranch;
    arguments << remotes;
    const auto result = runGit(worktree, arguments, shell);
    if (!result || result->status != 0)
        return Integration::unknown();
    const QStringList lines = refLines(result->stdout_);
    // This must come before the loop below, which would otherwise report
    // "refs/remotes/origin/main" as merely pushed to "origin/main".
    if (defaultBranch && containsDefaultBranch(lines, branch, *defaultBranch))
        return Integration::merged(*defaultBranch);
    // The first remote branch listed wins, and its remote name is kept:
    // "refs/remotes/origin/topic" gives "origin/topic". A remote's HEAD is skipped because it is
    // only an alias.
    for (const QString& line : lines)
        if (line.startsWith(remotes) && !line.endsWith(QStringLiteral("/HEAD")))
            return Integration::pushed(line.mid(remotes.size()));
    return Integration::notIntegrated();
}

} // namespace sorvaline::IntegrationCheck
