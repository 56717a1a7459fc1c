/*
 * Builds git command lines from one shared option prefix and one shared environment change, and
 * hands them to the shell runner. General calls go through runGit, which turns a git that could
 * not be started into an error but leaves other exit statuses to the caller. The two worktree
 * commands return the runner's raw outcome instead, and the ignore query is built on top of
 * runGit.
 */
#include "sources/GitRunner.h"

#include "model/FileURL.h"

#include <QRegularExpression>

#include <algorithm>
#include <thread>

namespace sorvaline {

namespace {

// Git reads its global options before the subcommand, so the prefix and -C come first and
// `arguments` begins with the subcommand or with further global options such as --git-dir.
QStringList commandLine(const QString& directory, const QStringList& arguments)
{
    QStringList line = safeGitPrefix();
    line << QStringLiteral("-C") << directory << arguments;
    return line;
}

} // namespace

const QStringList& safeGitPrefix()
{
    static const QStringList prefix = {
        QStringLiteral("--no-optional-locks"), QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
        QStringLiteral("-c"), QStringLiteral("core.untrackedCache=false"), QStringLiteral("-c"),
        QStringLiteral("core.hooksPath=/dev/null")};
    return prefix;
}

const EnvironmentChange& gitEnvironment()
{
    static const EnvironmentChange change{
        {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR"},
        {"GIT_CONFIG"},
        {{"GIT_TERMINAL_PROMPT", "0"}}};
    return change;
}

std::expected<ShellResult, GitError> runGit(const std::filesystem::path& directory, const QStringList& arguments,
                                            const ShellRunning& shell)
{
    // Arguments travel as text: a folder whose path is not UTF-8 would reach git as another folder, so
    // such a folder is git's working folder instead, which reaches it as bytes.
    const auto directoryText = exactPathText(directory);
    auto outcome = directoryText
                       ? shell.runWithEnvironment(gitProgram, commandLine(*directoryText, arguments), gitEnvironment())
                       : shell.runWithEnvironmentIn(gitProgram, safeGitPrefix() + arguments, gitEnvironment(), directory);
    // 127 is the status a shell conventionally gives for a command it cannot find, so it counts as
    // git missing.
    if (!outcome || outcome->status == 127)
        return std::unexpected(GitError::notInstalled);
    return std::move(*outcome);
}

ShellOutcome gitWorktreePrune(const QString& repositoryPath, const ShellRunning& shell)
{
    return shell.runWithEnvironment(
        gitProgram, commandLine(repositoryPath, {QStringLiteral("worktree"), QStringLiteral("prune")}), gitEnvironment());
}

ShellOutcome gitWorktreeRemove(const std::filesystem::path& worktree, const ShellRunning& shell)
{
    // This copies the shared static prefix, so appending to it does not alter the list other calls
    // use.
    QStringList line = safeGitPrefix();
    line << QStringLiteral("worktree") << QStringLiteral("remove") << QStringLiteral(".");
    return shell.runWithEnvironmentIn(gitProgram, line, gitEnvironment(), worktree);
}

IgnoredPaths gitIgnoredPaths(const QStringList& paths, const std::filesystem::path& repository, const ShellRunning& shell)
{
    if (paths.isEmpty())
        return {};
    // The repository is named in the arguments too, which only a UTF-8 path survives.
    const auto exactRoot = exactPathText(repository);
    if (!exactRoot)
        return {{}, true};
    const QString root = *exactRoot;
    // Naming both folders makes git use exactly this repository; otherwise it would search upwards
    // from the folder for one.
    QStringList arguments = {QStringLiteral("--git-dir=") + root + QStringLiteral("/.git"),
                             QStringLiteral("--work-tree=") + root, QStringLiteral("check-ignore"), QStringLiteral("--")};
    arguments << paths;
    const auto outcome = runGit(repository, arguments, shell);
    if (!outcome)
        return {{}, true};
    // Status 1 from check-ignore means no path matched, so the result is empty with `failed` left
    // false.
    if (outcome->status == 1)
        return {};
    if (outcome->status != 0)
        return {{}, true};
    // Only output lines equal to an asked path are kept; the set spares a scan of the whole list
    // for each line.
    const QSet<QString> asked(paths.begin(), paths.end());
    IgnoredPaths result;
    static const QRegularExpression newline(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]"));
    for (const QString& line : outcome->stdout_.split(newline, Qt::SkipEmptyParts))
        if (asked.contains(line))
            result.ignored.insert(line);
    return result;
}

QString trimSpacesAndTabs(const QString& line)
{
    // `end` is one past the last kept character. For "\t a b " the loops stop at start 2 and end
    // 5, giving "a b"; a line of blanks alone ends with start equal to end and gives an empty
    // string.
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start);
}

std::ptrdiff_t GitSlots::atOnce()
{
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 2. Six threads
    // give 6 slots, sixteen give 8.
    return std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 2, 8);
}

} // namespace sorvaline
