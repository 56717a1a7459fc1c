/*
 * Answers which of a batch of paths git ignores with a single check-ignore call. The query is
 * passed through runGit, which puts the fixed options and the folder ahead of the caller's
 * arguments. The exit status is judged before any output is read, so an empty answer and a failure
 * stay apart.
 */
#include "sources/GitIgnoredPaths.h"

#include <QRegularExpression>

namespace sorvaline {

using namespace Qt::StringLiterals;

ShellOutcome runGit(const ShellRunning& shell, const std::filesystem::path& folder, const QStringList& arguments)
{
    QStringList all{u"--no-optional-locks"_s, u"-c"_s, u"core.fsmonitor=false"_s, u"-c"_s,
                    u"core.untrackedCache=false"_s, u"-c"_s, u"core.hooksPath=/dev/null"_s, u"-C"_s,
                    QString::fromStdString(folder.string())};
    all += arguments;
    return shell.run(u"/usr/bin/git"_s, all);
}

GitIgnoredPaths gitIgnoredPaths(const QStringList& paths, const std::filesystem::path& repository,
                                const ShellRunning& shell)
{
    if (paths.isEmpty())
        return {};
    const QString folder = QString::fromStdString(repository.string());
    QStringList arguments{u"--git-dir="_s + folder + u"/.git"_s, u"--work-tree="_s + folder, u"check-ignore"_s, u"--"_s};
    // The paths come after "--", so one that starts with a dash is not taken for an option.
    arguments += paths;
    const ShellOutcome outcome = runGit(shell, repository, arguments);
    if (!outcome)
        return GitIgnoredPaths{{}, true};
    // check-ignore exits with 1 when none of the paths is ignored, which is a valid answer, not a
    // failure.
    if (outcome->status == 1)
        return {};
    if (outcome->status != 0)
        return GitIgnoredPaths{{}, true};
    static const QRegularExpression lineBreaks(u"\\r\\n|[\\n\\r]"_s);
    GitIgnoredPaths out;
    for (const QString& line : outcome->stdout_.split(lineBreaks, Qt::SkipEmptyParts))
        if (paths.contains(line))
            out.ignored.insert(line);
    return out;
}

} // namespace sorvaline
