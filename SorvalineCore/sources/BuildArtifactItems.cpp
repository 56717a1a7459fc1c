/*
 * Measures a project's offered folders, keeps those idle for long enough and builds an item for
 * each. The rest of the project is measured once, and its newest date counts against every folder,
 * so output in a project under active work is passed over. Lock reason, titles and identifiers are
 * worked out after that filter, when something is left to show.
 */
#include "sources/BuildArtifactItems.h"

#include "model/FileURL.h"
#include "model/ByteCount.h"
#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/MeasurePath.h"
#include "sources/SourceHelpers.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyDeveloperSources.h"

namespace sorvaline::BuildArtifactItems {

using namespace Qt::StringLiterals;

namespace {

// A missing candidate leaves the current date as it is, and any date replaces a missing one.
void takeNewer(std::optional<QDateTime>& newest, const std::optional<QDateTime>& candidate)
{
    if (candidate && (!newest || *candidate > *newest))
        newest = candidate;
}

// The slash added to the home path keeps a sibling with the same beginning from matching: with
// home /home/a, /home/a/code/app becomes code/app, while /home/ab/app keeps its full path.
QString relativeToHome(const std::filesystem::path& project, const std::filesystem::path& home)
{
    const std::string path = project.string();
    std::string prefix = home.string();
    if (!prefix.ends_with('/'))
        prefix += '/';
    return pathIDText(path.starts_with(prefix) ? path.substr(prefix.size()) : path);
}

} // namespace

// Sums sizes and keeps the newest date over the direct children. leftOut applies to this level
// alone; further down, node_modules is the one name passed on to be skipped. A failed listing
// makes the total partial from the start.
DirectoryStats measureChildren(const std::filesystem::path& folder, const std::set<std::string, std::less<>>& leftOut,
                               const Measuring& measuring)
{
    const ChildNames listing = childNames(folder);
    DirectoryStats out;
    out.partial = listing.unreadable;
    for (const std::string& name : listing.names) {
        if (leftOut.contains(name))
            continue;
        const std::filesystem::path child = folder / name;
        const EntryKind kind = entryKind(child);
        // A link's target may lie outside the project, so neither its size nor its date may count
        // here.
        if (kind == EntryKind::symlink)
            continue;
        const DirectoryStats stats = kind == EntryKind::directory ? measurePath(child, measuring, {"node_modules"})
                                                                  : measurePath(child, measuring);
        // Saturating, so a huge total stops at the limit instead of wrapping round to a small or
        // negative one.
        out.allocatedBytes = saturatingAdd(out.allocatedBytes, stats.allocatedBytes);
        takeNewer(out.newestModification, stats.newestModification);
        out.partial = out.partial || stats.partial;
    }
    out.permissionDenied = false;
    return out;
}

// Kinds without markers get the package-folder wording, the others wording built from tool and
// project name. A note, such as the one on idle days, follows the first text after a space.
Explanation explanation(const ArtifactKind& kind, const QString& projectName, const std::optional<QString>& note)
{
    const bool byName = kind.markers.isEmpty();
    QString what = byName ? Copy::packagesNpmPnpmYarn() : Copy::buildOutputWhat(kind.tool, projectName);
    if (note)
        what += u' ' + *note;
    return Explanation{what, byName ? Copy::projectNotBuildRun() : Copy::nextBuildInstallRecreates(),
                       Copy::restoreWithin7Days()};
}

ScanResult items(const ProjectWalk::Project& project, const std::vector<ArtifactKind>& kinds,
                 const ScanContext& context, const LockReason& lockReason)
{
    if (kinds.empty())
        return ScanResult::empty();
    std::set<std::string, std::less<>> leftOut{"node_modules"};
    for (const ArtifactKind& kind : kinds)
        leftOut.insert(kind.name.toStdString());
    // Folders that are not offered still count as part of the project. If git does not ignore
    // dist, for example, a fresh file in it keeps an offered target folder from being judged idle.
    const DirectoryStats rest = measureChildren(project.url, leftOut, context);

    const double idleSeconds = double(context.options.idleDays) * 86400.0;
    std::vector<Idle> idle;
    for (const ArtifactKind& kind : kinds) {
        const std::filesystem::path folder = project.url / kind.name.toStdString();
        const DirectoryStats stats = measurePath(folder, context);
        std::optional<QDateTime> newest = stats.newestModification;
        takeNewer(newest, rest.newestModification);
        // Without a date from the folder or the project its age is unknown, so it is not offered.
        if (!newest)
            continue;
        const double elapsed = double(newest->msecsTo(context.now)) / 1000.0;
        // The limit itself counts as idle. With 30 idle days the limit is 2,592,000 seconds; a
        // folder untouched for 40 days in a project edited 5 days ago has 432,000 elapsed and is
        // skipped. A date in the future gives a negative value and is skipped too.
        if (idleSeconds > elapsed)
            continue;
        idle.push_back(Idle{kind, folder, DirectoryStats{stats.allocatedBytes, newest, stats.partial || rest.partial, false}});
    }
    if (idle.empty())
        return ScanResult::empty();

    const std::optional<QString> lock = lockReason();
    const QString projectName = QString::fromStdString(project.url.filename().string());
    const QString relative = relativeToHome(project.url, context.home);
    ScanResult result;
    for (const Idle& found : idle) {
        std::optional<QString> itemLock = lock;
        // This flag also covers the rest of the project: a newer file could sit in a part that was
        // not read, so the idle verdict is not certain enough to leave the item unlocked.
        if (!itemLock && found.stats.partial)
            itemLock = Copy::filesCouldNotRead();
        result.items.push_back(
            ScanItemBuilder(SourceID::buildArtifacts, u"buildArtifacts."_s + found.kind.name + u'.' + relative,
                            Copy::itemInPlaceTitle(found.kind.name, projectName))
                .urls({found.folder})
                .measured(found.stats)
                .safety(SafetyLevel::yellow)
                .action(ActionKind::quarantine())
                .explanation(explanation(found.kind, projectName,
                                         idleDaysNote(found.stats.newestModification, context.now,
                                                      context.options.idleDays)))
                .lockedBecause(std::move(itemLock))
                .build());
        result.partial = result.partial || found.stats.partial;
    }
    return result;
}

} // namespace sorvaline::BuildArtifactItems
