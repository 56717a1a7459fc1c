/*
 * Gives each overview card its stable text name and sorts scan items into cards. An item's kind
 * and bucket are looked at before its source, so the source decides only for what is left.
 */
#include "viewmodels/CardGroup.h"

namespace sorvaline {

QString rawValue(CardGroup group)
{
    switch (group) {
    case CardGroup::appCaches: return QStringLiteral("appCaches");
    case CardGroup::browserCaches: return QStringLiteral("browserCaches");
    case CardGroup::logs: return QStringLiteral("logs");
    case CardGroup::tempFiles: return QStringLiteral("tempFiles");
    case CardGroup::appsAndAI: return QStringLiteral("appsAndAI");
    case CardGroup::developerTools: return QStringLiteral("developerTools");
    case CardGroup::snapshots: return QStringLiteral("snapshots");
    case CardGroup::macNeeds: return QStringLiteral("macNeeds");
    }
    return {};
}

CardGroup cardGroupForItem(const ScanItem& item)
{
    // The order of the tests matters: a snapshot goes to its own card even when its bucket is
    // needs.
    if (item.isLocalSnapshot())
        return CardGroup::snapshots;
    // An Xcode item in the needs bucket lands here, not under developerTools.
    if (item.bucket() == Bucket::needs)
        return CardGroup::macNeeds;
    switch (item.source) {
    case SourceID::claudeCode:
    case SourceID::codex:
    case SourceID::claudeDesktop:
    case SourceID::cursor:
    case SourceID::localModels:
        return CardGroup::appsAndAI;
    case SourceID::worktrees:
    case SourceID::xcode:
    case SourceID::simulators:
    case SourceID::packageCaches:
    case SourceID::buildArtifacts:
    case SourceID::editors:
    case SourceID::android:
    case SourceID::docker:
        return CardGroup::developerTools;
    case SourceID::systemData: return CardGroup::macNeeds;
    case SourceID::appCaches: return CardGroup::appCaches;
    case SourceID::browserCaches: return CardGroup::browserCaches;
    case SourceID::logs: return CardGroup::logs;
    case SourceID::tempFiles: return CardGroup::tempFiles;
    }
    // Reached only by a value outside the listed sources; the switch has no default, so a compiler
    // can warn when a new source is left out.
    return CardGroup::macNeeds;
}

} // namespace sorvaline
