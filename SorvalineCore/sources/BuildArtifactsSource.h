#pragma once
// Scan source: idle build output inside the user's projects, offered only where the project shows it
// really is build output, and locked while a coding agent or editor works in the project.
#include "scan/SourceBase.h"
#include "sources/ArtifactKind.h"
#include "sources/BuildArtifactItems.h"
#include "sources/GitRunner.h"
#include "sources/ProjectWalk.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvaline {

class BuildArtifactsSource final : public SourceBase {
public:
    struct Outcome {
        ScanResult result;
        bool ignoreCheckFailed = false; // git did not say which folders it ignores
    };

    BuildArtifactsSource() : BuildArtifactsSource(SourceID::buildArtifacts, true) {}
    BuildArtifactsSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Coding agents followed by editors.
    static const AgentApp& lockApp();
    // The kinds with markers that only git can confirm: in a repository's top folder, a marker file
    // present, and no ".git" of their own.
    static std::vector<ArtifactKind> ignoreCandidates(const ProjectWalk::Project& project);
    // Which of `names` git ignores in `repository`.
    using IgnoreCheck = std::function<IgnoredPaths(const QStringList& names, const std::filesystem::path& repository)>;
    // `candidates`: the project's kinds that git is asked about (none when git is not ready).
    static Outcome projectOutcome(const ProjectWalk::Project& project, const std::vector<ArtifactKind>& candidates,
                                  const ScanContext& context, const IgnoreCheck& ignoreCheck,
                                  const BuildArtifactItems::LockReason& lockReason);
    static std::optional<QString> projectLockReason(const std::filesystem::path& project, AppActivity& activity);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
