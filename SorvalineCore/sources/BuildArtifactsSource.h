#pragma once
// Scan source: idle build output inside the user's projects, offered only where the project shows it
// really is build output, and locked while a coding agent or editor works in the project.
#include "scan/SourceBase.h"
#include "sources/ArtifactKind.h"
#include "sources/ProjectWalk.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"

#include <QString>

#include <filesystem>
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
    static Outcome projectOutcome(const ProjectWalk::Project& project, AppActivity& activity,
                                  const ScanContext& context, bool gitReady);
    static std::optional<QString> projectLockReason(const std::filesystem::path& project, AppActivity& activity);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
