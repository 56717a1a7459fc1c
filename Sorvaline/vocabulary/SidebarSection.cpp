#include "vocabulary/SidebarSection.h"

#include "vocabulary/AppText.h"

#include <algorithm>

namespace sorvaline {

namespace {

constexpr std::array<SourceID, 1> systemDataSources = {SourceID::systemData};
constexpr std::array<SourceID, 5> aiAppsSources = {
    SourceID::claudeDesktop, SourceID::cursor, SourceID::localModels, SourceID::claudeCode, SourceID::codex,
};
constexpr std::array<SourceID, 8> developerAgentsSources = {
    SourceID::xcode,   SourceID::simulators, SourceID::packageCaches, SourceID::buildArtifacts,
    SourceID::editors, SourceID::android,    SourceID::docker,        SourceID::worktrees,
};

} // namespace

bool SidebarSections::isDeveloperModeSource(SourceID source)
{
    return std::ranges::find(developerModeSources, source) != developerModeSources.end();
}

QString rawValue(SidebarSection section)
{
    switch (section) {
    case SidebarSection::overview: return QStringLiteral("overview");
    case SidebarSection::systemData: return QStringLiteral("systemData");
    case SidebarSection::aiApps: return QStringLiteral("aiApps");
    case SidebarSection::developerAgents: return QStringLiteral("developerAgents");
    case SidebarSection::quarantine: return QStringLiteral("quarantine");
    case SidebarSection::settings: return QStringLiteral("settings");
    }
    return {};
}

std::optional<SidebarSection> sidebarSectionFromRaw(const QString& raw)
{
    for (const SidebarSection section : SidebarSections::allCases) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString title(SidebarSection section)
{
    switch (section) {
    case SidebarSection::overview: return AppText::text(QStringLiteral("Overview"));
    case SidebarSection::systemData: return AppText::text(QStringLiteral("System Data"));
    case SidebarSection::aiApps: return AppText::text(QStringLiteral("Apps and AI"));
    case SidebarSection::developerAgents: return AppText::text(QStringLiteral("Developer tools"));
    case SidebarSection::quarantine: return AppText::text(QStringLiteral("Quarantine"));
    case SidebarSection::settings: return AppText::text(QStringLiteral("Settings"));
    }
    return {};
}

std::optional<SidebarGroup> group(SidebarSection section)
{
    switch (section) {
    case SidebarSection::overview:
    case SidebarSection::systemData: return SidebarGroup::storage;
    case SidebarSection::aiApps:
    case SidebarSection::developerAgents:
    case SidebarSection::quarantine: return SidebarGroup::cleanUp;
    case SidebarSection::settings: return std::nullopt;
    }
    return std::nullopt;
}

QString title(SidebarGroup group)
{
    switch (group) {
    case SidebarGroup::storage: return AppText::text(QStringLiteral("STORAGE"));
    case SidebarGroup::cleanUp: return AppText::text(QStringLiteral("CLEAN UP"));
    }
    return {};
}

std::span<const SourceID> sources(SidebarSection section)
{
    switch (section) {
    case SidebarSection::systemData: return systemDataSources;
    case SidebarSection::aiApps: return aiAppsSources;
    case SidebarSection::developerAgents: return developerAgentsSources;
    case SidebarSection::overview:
    case SidebarSection::quarantine:
    case SidebarSection::settings: return {};
    }
    return {};
}

std::vector<SourceID> sources(SidebarSection section, bool developerMode)
{
    std::vector<SourceID> result;
    for (const SourceID source : sources(section)) {
        if (developerMode || !SidebarSections::isDeveloperModeSource(source))
            result.push_back(source);
    }
    return result;
}

} // namespace sorvaline
