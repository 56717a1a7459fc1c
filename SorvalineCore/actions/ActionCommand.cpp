#include "actions/ActionCommand.h"

#include "actions/ManifestJson.h"
#include "files/PathRelations.h"
#include "model/DockerValues.h"
#include "model/FileURL.h"
#include "system/Snapshots.h"

#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

std::optional<ActionCommand> snapshotDeletion(const QStringList& rest)
{
    if (rest.size() != 2 || rest[0] != u"deletelocalsnapshots" || !Snapshots::isValidDate(rest[1]))
        return std::nullopt;
    const QString name = QStringLiteral("com.apple.TimeMachine.") + rest[1] + QStringLiteral(".local");
    return ActionCommand{ActionCommand::DeleteSnapshot{LocalSnapshot{name, std::nullopt}}};
}

std::optional<ActionCommand> simulatorCommand(const QStringList& rest)
{
    if (rest.isEmpty() || !ManifestJson::uuid(QJsonValue(rest.last())))
        return std::nullopt;
    const QStringList verb = rest.first(rest.size() - 1);
    if (verb != QStringList{u"simctl"_s, u"erase"_s} && verb != QStringList{u"simctl"_s, u"runtime"_s, u"delete"_s})
        return std::nullopt;
    return ActionCommand{ActionCommand::Simctl{rest}};
}

// Absolute, without a NUL (which would end it early) and without "." or "..", so that two texts name
// one folder exactly when their components are equal.
bool isPlainAbsolutePath(const QString& text)
{
    if (!text.startsWith(u'/') || containsNul(text.toStdString()))
        return false;
    const QStringList pieces = text.split(u'/');
    return !pieces.contains(u"."_s) && !pieces.contains(u".."_s);
}

std::optional<ActionCommand> gitCommand(const QStringList& arguments)
{
    if (arguments.size() == 6) {
        if (arguments[1] != u"-C" || arguments[3] != u"worktree" || arguments[4] != u"remove")
            return std::nullopt;
        const QString& repo = arguments[2];
        const QString& path = arguments[5];
        if (!isPlainAbsolutePath(repo) || !isPlainAbsolutePath(path))
            return std::nullopt;
        // Removing the repository itself, or a folder holding it, would take the repository along.
        if (pathIsSameOrInside(repo.toStdString(), path.toStdString()))
            return std::nullopt;
        return ActionCommand{ActionCommand::RemoveWorktree{repo, path}};
    }
    if (arguments.size() == 5) {
        if (arguments[1] != u"-C" || !isPlainAbsolutePath(arguments[2]) || arguments[3] != u"worktree"
            || arguments[4] != u"prune")
            return std::nullopt;
        return ActionCommand{ActionCommand::PruneWorktrees{arguments[2]}};
    }
    return std::nullopt;
}

// A tag named twice, in any of Docker's spellings, is not one image's list of tags.
bool namesEachTagOnce(const QStringList& tags)
{
    QSet<QString> seen;
    for (const QString& tag : tags) {
        const QString familiar = familiarDockerTag(tag);
        if (seen.contains(familiar))
            return false;
        seen.insert(familiar);
    }
    return true;
}

std::optional<ActionCommand> dockerCommand(const QString& executable, const QStringList& rest)
{
    if (rest.isEmpty())
        return std::nullopt;
    if (rest[0] == u"builder") {
        if (rest != QStringList{u"builder"_s, u"prune"_s, u"--all"_s, u"--force"_s})
            return std::nullopt;
    } else {
        if (rest.size() < 3 || rest[1] != u"rm")
            return std::nullopt;
        // One image by its id, or by every one of its tags when it has several: by id Docker refuses those.
        const QStringList targets = rest.mid(2);
        const bool image = rest[0] == u"image"
                           && ((targets.size() == 1 && isDockerImageReference(targets[0]))
                               || (targets.size() >= 2 && std::ranges::all_of(targets, isDockerTagReference)
                                   && namesEachTagOnce(targets)));
        const bool volume = rest[0] == u"volume" && targets.size() == 1 && isDockerVolumeName(targets[0]);
        if (!image && !volume)
            return std::nullopt;
    }
    return ActionCommand{ActionCommand::Docker{executable, rest}};
}

} // namespace

std::optional<ActionCommand> ActionCommand::parse(const QStringList& arguments,
                                                  const std::vector<std::filesystem::path>& dockerCandidates)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const QString& program = arguments[0];
    const QStringList rest = arguments.mid(1);
    if (program == u"tmutil")
        return snapshotDeletion(rest);
    if (program == u"xcrun")
        return simulatorCommand(rest);
    if (program == u"git")
        return gitCommand(arguments);
    for (const auto& candidate : dockerCandidates)
        if (program == pathText(candidate))
            return dockerCommand(program, rest);
    return std::nullopt;
}

} // namespace sorvaline
