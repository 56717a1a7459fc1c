#pragma once
// The six places of the main window's sidebar, the two groups it lists them in, and which sources
// each content section shows.
#include "model/SourceID.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace sorvaline {

enum class SidebarGroup { storage, cleanUp };

enum class SidebarSection { overview, systemData, aiApps, developerAgents, quarantine, settings };

namespace SidebarSections {

inline constexpr std::array<SidebarSection, 6> allCases = {
    SidebarSection::overview,        SidebarSection::systemData, SidebarSection::aiApps,
    SidebarSection::developerAgents, SidebarSection::quarantine, SidebarSection::settings,
};

// Every section but settings, in declaration order: the menu numbers its commands by this order
// and the navigator searches it in this order.
inline constexpr std::array<SidebarSection, 5> contentSections = {
    SidebarSection::overview,        SidebarSection::systemData, SidebarSection::aiApps,
    SidebarSection::developerAgents, SidebarSection::quarantine,
};

inline constexpr std::array<SidebarGroup, 2> allGroups = {SidebarGroup::storage, SidebarGroup::cleanUp};

// The sources that exist only in developer mode.
inline constexpr std::array<SourceID, 10> developerModeSources = {
    SourceID::claudeCode,     SourceID::codex,   SourceID::xcode,  SourceID::simulators,
    SourceID::packageCaches,  SourceID::buildArtifacts, SourceID::editors, SourceID::android,
    SourceID::docker,         SourceID::worktrees,
};

bool isDeveloperModeSource(SourceID source);

} // namespace SidebarSections

QString rawValue(SidebarSection section);
// Exactly the six raw values, case-sensitive.
std::optional<SidebarSection> sidebarSectionFromRaw(const QString& raw);

QString title(SidebarSection section);
std::optional<SidebarGroup> group(SidebarSection section);
QString title(SidebarGroup group);

// The sources a content section lists, in its order; without developer mode the developer-mode
// sources are left out.
std::span<const SourceID> sources(SidebarSection section);
std::vector<SourceID> sources(SidebarSection section, bool developerMode);

} // namespace sorvaline
