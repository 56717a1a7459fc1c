/*
 * Finds projects below the home folder and offers their idle build output, working on several
 * projects at once. A first pass learns whether git is needed at all; a second asks git about
 * marked folders and passes the confirmed ones to BuildArtifactItems. Kinds without markers skip
 * git. The parallel work shares one process activity, guarded by a mutex, and one set of git
 * slots, while results go to separate places and are merged at the end.
 */
#include "sources/BuildArtifactsSource.h"

#include "sources/BuildArtifactItems.h"
#include "sources/EditorCacheSource.h"
#include "sources/EntryKind.h"
#include "sources/GitRunner.h"
#include "sources/ListingFailure.h"
#include "sources/WorktreeDiscovery.h"
#include "sources/WorktreeSource.h"
#include "system/ToolLocator.h"
#include "texts/CopyDeveloperSources.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace sorvaline {

using namespace Qt::StringLiterals;

// Joined into one app so that a single AppActivity answers for agents and editors together.
const AgentApp& BuildArtifactsSource::lockApp()
{
    static const AgentApp app{u"Coding agents and editors"_s,
                              WorktreeSource::codingAgentsApp().processFragments +
                                  EditorCacheSource::processSignatures(),
                              {}};
    return app;
}

std::vector<ArtifactKind> BuildArtifactsSource::ignoreCandidates(const ProjectWalk::Project& project)
{
    std::vector<ArtifactKind> out;
    // Outside a repository's top folder git is not asked, so kinds with markers are dropped there.
    if (!project.isRepository)
        return out;
    for (const ArtifactKind& kind : project.artifacts) {
        if (kind.markers.isEmpty())
            continue;
        // The marker must be a file directly in the project; a folder or a link of that name does
        // not count.
        const bool marked = std::any_of(kind.markers.begin(), kind.markers.end(), [&](const QString& marker) {
            return entryKind(project.url / marker.toStdString()) == EntryKind::file;
        });
        // A ".git" inside the folder means it is a checkout of its own, whose contents need not be
        // reproducible by a build. Any entry of that name rules the folder out, not just a
        // directory.
        if (marked && entryKind(project.url / kind.name.toStdString() / ".git") == EntryKind::missing)
            out.push_back(kind);
    }
    return out;
}

// Compares the project with the working directories of the running agents and editors. The caller
// must not run this for two projects at once on the same activity.
std::optional<QString> BuildArtifactsSource::projectLockReason(const std::filesystem::path& project,
                                                               AppActivity& activity)
{
    const auto& working = activity.workingDirectories();
    // When the directories could not be found out, the project is locked: an unknown answer must
    // not pass for nobody working there.
    if (working.isUnknown())
        return Copy::couldNotCheckWhetherRunning();
    QStringList folders;
    for (const auto& folder : *working.value())
        folders.append(QString::fromStdString(folder.native()));
    if (WorktreeDiscovery::pathContainsComponent(WorktreeDiscovery::normalizedPath(project), folders))
        return Copy::runningCodingAgentEditor();
    return std::nullopt;
}

// Decides which folders to offer, then lets BuildArtifactItems measure them. Marker-less kinds
// come first, followed by the candidates git says it ignores. With dist tracked and target
// ignored, target is offered and dist is not. A failed check is passed up beside the result, so
// folders that needed no confirmation are still listed.
BuildArtifactsSource::Outcome BuildArtifactsSource::projectOutcome(const ProjectWalk::Project& project,
                                                                   const std::vector<ArtifactKind>& candidates,
                                                                   const ScanContext& context,
                                                                   const IgnoreCheck& ignoreCheck,
                                                                   const BuildArtifactItems::LockReason& lockReason)
{
    QStringList names;
    for (const ArtifactKind& kind : candidates)
        names.append(kind.name);
    // With no names there is nothing to ask, which spares starting git for this project.
    const IgnoredPaths answer = names.isEmpty() ? IgnoredPaths{} : ignoreCheck(names, project.url);

    std::vector<ArtifactKind> offered;
    for (const ArtifactKind& kind : project.artifacts)
        if (kind.markers.isEmpty())
            offered.push_back(kind);
    for (const ArtifactKind& kind : candidates)
        if (answer.ignored.contains(kind.name))
            offered.push_back(kind);

    ScanResult result = BuildArtifactItems::items(project, offered, context, lockReason);
    return Outcome{std::move(result), answer.failed};
}

ScanResult BuildArtifactsSource::scan(const ScanContext& context) const
{
    const ProjectWalk::Result walk = ProjectWalk::walkHome(context);
    const std::vector<ProjectWalk::Project>& projects = walk.projects;
    const Measuring measuring(context);

    // Projects are handled side by side on the scan's threads: each one's checks and measurements are
    // small, and one after another they leave the other threads idle.
    std::atomic<bool> needsGit{false};
    // Checking for candidates first avoids looking for git when no project needs it. The flag only
    // ever turns true, so a thread that reads an old false merely does one check too many.
    measureEach(projects.size(), measuring, [&](std::size_t i) {
        if (!needsGit.load(std::memory_order_relaxed) && !ignoreCandidates(projects[i]).empty())
            needsGit = true;
    });
    // The layout decides what "git is ready" means on this platform.
    const bool gitReady = needsGit && commandLineToolsInstalled(*context.shell, context.layout);

    // The process table is asked once, by whichever project needs it first.
    std::mutex activityMutex;
    // Must outlive the second pass, whose lambdas hold it by reference.
    AppActivity activity(lockApp(), context.processes);
    GitSlots gitSlots;
    const IgnoreCheck ignoreCheck = [&](const QStringList& names, const std::filesystem::path& repository) {
        return gitSlots.run([&] { return gitIgnoredPaths(names, repository, *context.shell); });
    };

    // One place per project and a last one for the summary. The vector keeps its size during the
    // pass and each task writes to its own index, so no lock is needed and the order follows the
    // walk, not which project finishes first.
    std::vector<ScanResult> parts(projects.size() + 1);
    std::atomic<bool> gitFailed{false};
    measureEach(projects.size(), measuring, [&](std::size_t i) {
        // Leaves this project's part empty; the summary below marks the whole scan partial.
        if (context.stopToken.stop_requested())
            return;
        const ProjectWalk::Project& project = projects[i];
        // Without a ready git there are no candidates, so kinds recognised by name alone are what
        // remains.
        const std::vector<ArtifactKind> candidates = gitReady ? ignoreCandidates(project) : std::vector<ArtifactKind>{};
        Outcome outcome = projectOutcome(project, candidates, context, ignoreCheck, [&] {
            // Projects on different threads share the activity, so one waits here while another
            // asks it.
            std::lock_guard lock(activityMutex);
            return projectLockReason(project.url, activity);
        });
        if (outcome.ignoreCheckFailed)
            gitFailed = true;
        parts[i] = std::move(outcome.result);
    });
    ScanResult& summary = parts.back();
    if (walk.failed)
        summary.errors.push_back(someFoldersCouldNotBeRead);
    if (gitFailed)
        summary.errors.push_back(Copy::gitNotReportFolders());
    // Failures and a stop are gathered here once, so many failing projects give one git message
    // instead of one each.
    summary.partial = walk.failed || gitFailed || context.stopToken.stop_requested();
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
