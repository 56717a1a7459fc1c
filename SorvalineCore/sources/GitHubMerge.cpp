/*
 * Finds out whether a branch's exact head commit went into a merged pull request, using git for
 * the local facts and the gh tool for GitHub's. GitHubAvailability decides per repository whether
 * gh can be used and remembers the answer under a mutex; the functions in the GitHubMerge
 * namespace then read the head commit and query the pull requests. Both sides rely on
 * originRepositoryPath to reduce the origin remote to an owner and a repository name. Failures
 * along the way come back as an empty optional, so callers cannot tell "not merged" from "could
 * not check".
 */
#include "sources/GitHubMerge.h"

#include "sources/GitRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <chrono>

namespace sorvaline {

namespace {

// Applies to each gh call on its own, not to a whole check.
constexpr std::chrono::seconds ghLimit{5};

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

} // namespace

GitHubAvailability::GitHubAvailability(bool githubMergeCheck, std::shared_ptr<const ShellRunning> shell, ToolLocator locator)
    : githubMergeCheck_(githubMergeCheck), shell_(std::move(shell)), locator_(std::move(locator))
{
}

// Returns the path of gh only if the check is enabled, gh is found, origin points at GitHub and gh
// reports a login there.
std::optional<std::filesystem::path> GitHubAvailability::executable(const std::filesystem::path& repository)
{
    const QString key = pathText(repository);
    {
        // An empty answer is stored too, so a repository that failed once is not checked again by
        // this object, even after a later login.
        std::lock_guard lock(mutex_);
        if (const auto found = resolved_.constFind(key); found != resolved_.constEnd())
            return *found;
    }
    // The checks run unlocked: two lookups of one repository may both run them, and both store the same answer.
    std::optional<std::filesystem::path> answer;
    if (githubMergeCheck_) {
        // The cheaper tests come first: without gh or a GitHub origin, the login is not asked for.
        if (const auto gh = locator_.locate(); gh && originRepositoryPath(repository, *shell_)) {
            const auto login = shell_->runWithLimit(pathText(*gh),
                                                    {QStringLiteral("auth"), QStringLiteral("status"),
                                                     QStringLiteral("--hostname"), gitHubHost},
                                                    std::nullopt, ghLimit);
            if (login && login->status == 0)
                answer = *gh;
        }
    }
    std::lock_guard lock(mutex_);
    resolved_.insert(key, answer);
    return answer;
}

std::optional<QString> GitHubAvailability::originRepositoryPath(const std::filesystem::path& folder, const ShellRunning& shell)
{
    const auto result = runGit(folder, {QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}, shell);
    if (!result || result->status != 0)
        return std::nullopt;
    return repositoryPath(result->stdout_);
}

std::optional<QString> GitHubAvailability::repositoryPath(const QString& remoteURL)
{
    // Escaped so that a dot in the host matches only a dot.
    const QString host = QRegularExpression::escape(gitHubHost);
    static const QRegularExpression scpLike(
        QStringLiteral("^(?:[A-Za-z0-9._-]+@)?") + host + QStringLiteral(":(?<path>.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression withScheme(
        QStringLiteral("^(?:https?|ssh|git)://(?:[^/@]+@)?") + host + QStringLiteral("(?::\\d+)?/(?<path>.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9_.][A-Za-z0-9_.-]*$"));

    // The output of git ends in a line break, which must go before matching.
    const QString text = remoteURL.trimmed();
    auto match = scpLike.match(text);
    if (!match.hasMatch())
        match = withScheme.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString path = match.captured(QStringLiteral("path"));
    // The slash goes first so that the suffix behind it is seen: "owner/repo.git/" becomes
    // "owner/repo.git", then "owner/repo".
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.endsWith(QStringLiteral(".git")))
        path.chop(4);
    // Empty parts are kept so that "owner//repo" counts as three and is refused.
    const QStringList parts = path.split(u'/', Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    // The pattern bars a leading hyphen but lets "." and ".." through, hence the separate test.
    for (const QString& p : parts)
        if (!part.match(p).hasMatch() || p == u"." || p == u"..")
            return std::nullopt;
    return path;
}

namespace GitHubMerge {

std::optional<QString> headCommit(const std::filesystem::path& worktree, const ShellRunning& shell)
{
    // Covers full SHA-1 ids of 40 hex digits and SHA-256 ids of 64; an abbreviated id is refused,
    // as it could not equal the full one GitHub reports.
    static const QRegularExpression objectID(QStringLiteral("^[0-9A-Fa-f]{40,64}$"));
    const auto result = runGit(worktree, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, shell);
    if (!result || result->status != 0)
        return std::nullopt;
    const QString head = result->stdout_.trimmed();
    if (!objectID.match(head).hasMatch())
        return std::nullopt;
    return head;
}

std::optional<qint64> mergedPullRequest(const std::filesystem::path& repository, const QString& branch, const QString& head,
                                        const std::filesystem::path& gh, const ShellRunning& shell)
{
    // A branch starting with a hyphen could be read by gh as an option, and an empty head names no
    // commit to compare.
    if (branch.startsWith(u'-') || head.isEmpty())
        return std::nullopt;
    const auto repositoryName = GitHubAvailability::originRepositoryPath(repository, shell);
    if (!repositoryName)
        return std::nullopt;
    // Asks for at most five merged pull requests from a branch of this name; the commit is
    // compared below.
    const auto result = shell.runWithLimit(
        pathText(gh),
        {QStringLiteral("pr"), QStringLiteral("list"), QStringLiteral("--repo"), *repositoryName, QStringLiteral("--head"), branch,
         QStringLiteral("--state"), QStringLiteral("merged"), QStringLiteral("--json"), QStringLiteral("number,headRefOid"),
         QStringLiteral("--limit"), QStringLiteral("5")},
        std::nullopt, ghLimit);
    if (!result || result->status != 0)
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(result->stdout_.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    // Every record must decode, as a strict decoder would; only then is the first match taken.
    std::vector<std::pair<qint64, QString>> records;
    for (const QJsonValue& value : document.array()) {
        // A value that is no object becomes an empty one here, and the isObject test below refuses
        // it.
        const QJsonObject record = value.toObject();
        const QJsonValue number = record.value(QStringLiteral("number"));
        const QJsonValue headRefOid = record.value(QStringLiteral("headRefOid"));
        if (!value.isObject() || !number.isDouble() || !headRefOid.isString())
            return std::nullopt;
        const double n = number.toDouble();
        // JSON numbers arrive as doubles: 12 survives the round trip through an integer, 12.5 does
        // not and voids the whole answer.
        if (n != static_cast<double>(static_cast<qint64>(n)))
            return std::nullopt;
        records.emplace_back(static_cast<qint64>(n), headRefOid.toString());
    }
    // Hex digits may differ in case. Comparing commits, not just branch names, keeps a reused
    // branch name or commits added after the merge from passing as merged.
    const QString wanted = head.toLower();
    for (const auto& [number, oid] : records)
        if (oid.toLower() == wanted)
            return number;
    return std::nullopt;
}

} // namespace GitHubMerge

} // namespace sorvaline
