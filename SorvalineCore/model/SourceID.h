/*
 * Names the scan sources and declares their conversion to and from text. ScanReport keeps its
 * results in a map sorted by these values.
 */
#pragma once
// The eighteen scan sources; the declaration order fixes the order of a report's items.
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace sorvaline {

enum class SourceID {
    claudeCode,
    codex,
    claudeDesktop,
    cursor,
    localModels,
    worktrees,
    xcode,
    simulators,
    packageCaches,
    buildArtifacts,
    editors,
    android,
    docker,
    systemData,
    appCaches,
    browserCaches,
    logs,
    tempFiles,
};

// Kept by hand in step with the enum. A new source needs an entry here and a larger count; raising
// the count alone would fill the gap with claudeCode, the zero value.
inline constexpr std::array<SourceID, 18> allSourceIDs = {
    SourceID::claudeCode, SourceID::codex, SourceID::claudeDesktop, SourceID::cursor,
    SourceID::localModels, SourceID::worktrees, SourceID::xcode, SourceID::simulators,
    SourceID::packageCaches, SourceID::buildArtifacts, SourceID::editors, SourceID::android,
    SourceID::docker, SourceID::systemData, SourceID::appCaches, SourceID::browserCaches,
    SourceID::logs, SourceID::tempFiles,
};

QString rawValue(SourceID id);
std::optional<SourceID> sourceIDFromRaw(const QString& raw);

} // namespace sorvaline
