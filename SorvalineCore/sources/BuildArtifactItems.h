#pragma once
// Turns one project's offered build-output folders into items: measured, judged idle against the
// rest of the project, and locked together when a coding tool works there.
#include "model/Explanation.h"
#include "scan/ScanContext.h"
#include "model/ScanResult.h"
#include "sources/ArtifactKind.h"
#include "sources/ProjectWalk.h"
#include "system/DirectoryStats.h"
#include "sources/MeasurePath.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvaline::BuildArtifactItems {

struct Idle {
    ArtifactKind kind;
    std::filesystem::path folder;
    DirectoryStats stats; // the folder's bytes; the newest date of folder and project; partial of either
};

using LockReason = std::function<std::optional<QString>()>;

// Called at most once, and only when some folder is idle.
ScanResult items(const ProjectWalk::Project& project, const std::vector<ArtifactKind>& kinds,
                 const ScanContext& context, const LockReason& lockReason);
// The folder's direct children but the left-out names and links; nested node_modules never count.
DirectoryStats measureChildren(const std::filesystem::path& folder, const std::set<std::string, std::less<>>& leftOut,
                               const Measuring& measuring = {});
Explanation explanation(const ArtifactKind& kind, const QString& projectName, const std::optional<QString>& note);

} // namespace sorvaline::BuildArtifactItems
