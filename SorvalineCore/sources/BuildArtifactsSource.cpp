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

namespace sorvaline {

using namespace Qt::StringLiterals;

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
    if (!project.isRepository)
        return out;
    for (const ArtifactKind& kind : project.artifacts) {
        if (kind.markers.isEmpty())
            continue;
        const bool marked = std::any_of(kind.markers.begin(), kind.markers.end(), [&](const QString& marker) {
            return entryKind(project.url / marker.toStdString()) == EntryKind::file;
        });
        if (marked && entryKind(project.url / kind.name.toStdString() / ".git") == EntryKind::missing)
            out.push_back(kind);
    }
    return out;
}

std::optional<QString> BuildArtifactsSource::projectLockReason(const std::filesystem::path& project,
                                                               AppActivity& activity)
{
    const auto& working = activity.workingDirectories();
    if (working.isUnknown())
        return Copy::couldNotCheckWhetherRunning();
    QStringList folders;
    for (const auto& folder : *working.value())
        folders.append(QString::fromStdString(folder.native()));
    if (WorktreeDiscovery::pathContainsComponent(WorktreeDiscovery::normalizedPath(project), folders))
        return Copy::runningCodingAgentEditor();
    return std::nullopt;
}

BuildArtifactsSource::Outcome BuildArtifactsSource::projectOutcome(const ProjectWalk::Project& project,
                                                                   AppActivity& activity, const ScanContext& context,
                                                                   bool gitReady)
{
    const std::vector<ArtifactKind> candidates = gitReady ? ignoreCandidates(project) : std::vector<ArtifactKind>{};
    QStringList names;
    for (const ArtifactKind& kind : candidates)
        names.append(kind.name);
    const IgnoredPaths answer = gitIgnoredPaths(names, project.url, *context.shell);

    std::vector<ArtifactKind> offered;
    for (const ArtifactKind& kind : project.artifacts)
        if (kind.markers.isEmpty())
            offered.push_back(kind);
    for (const ArtifactKind& kind : candidates)
        if (answer.ignored.contains(kind.name))
            offered.push_back(kind);

    ScanResult result = BuildArtifactItems::items(project, offered, context,
                                                  [&] { return projectLockReason(project.url, activity); });
    return Outcome{std::move(result), answer.failed};
}

ScanResult BuildArtifactsSource::scan(const ScanContext& context) const
{
    const ProjectWalk::Result walk = ProjectWalk::walkHome(context);
    const bool needsGit = std::any_of(walk.projects.begin(), walk.projects.end(),
                                      [](const ProjectWalk::Project& p) { return !ignoreCandidates(p).empty(); });
    // The layout decides what "git is ready" means on this platform.
    const bool gitReady = needsGit && commandLineToolsInstalled(*context.shell, context.layout);
    AppActivity activity(lockApp(), context.processes);

    std::vector<ScanResult> parts;
    bool gitFailed = false;
    for (const ProjectWalk::Project& project : walk.projects) {
        if (context.stopToken.stop_requested())
            break;
        Outcome outcome = projectOutcome(project, activity, context, gitReady);
        gitFailed = gitFailed || outcome.ignoreCheckFailed;
        parts.push_back(std::move(outcome.result));
    }
    ScanResult summary;
    if (walk.failed)
        summary.errors.push_back(someFoldersCouldNotBeRead);
    if (gitFailed)
        summary.errors.push_back(Copy::gitNotReportFolders());
    summary.partial = walk.failed || gitFailed || context.stopToken.stop_requested();
    parts.push_back(std::move(summary));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
