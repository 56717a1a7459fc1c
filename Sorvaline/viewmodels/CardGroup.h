#pragma once
// The eight overview cards, in the order they are built, and which card an item belongs to.
#include "model/ScanItem.h"

#include <QString>

#include <array>

namespace sorvaline {

enum class CardGroup { appCaches, browserCaches, logs, tempFiles, appsAndAI, developerTools, snapshots, macNeeds };

inline constexpr std::array<CardGroup, 8> allCardGroups = {
    CardGroup::appCaches,      CardGroup::browserCaches, CardGroup::logs,      CardGroup::tempFiles,
    CardGroup::appsAndAI,      CardGroup::developerTools, CardGroup::snapshots, CardGroup::macNeeds,
};

QString rawValue(CardGroup group);
// Snapshots first, then what macOS needs, then by source.
CardGroup cardGroupForItem(const ScanItem& item);

} // namespace sorvaline
