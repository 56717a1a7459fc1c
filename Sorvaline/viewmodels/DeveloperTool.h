#pragma once
// The tool cards of a sidebar section: one per source with something a card can show.
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "model/SourceID.h"
#include "vocabulary/SidebarSection.h"
#include "viewmodels/CardGroup.h"
#include "viewmodels/ItemFilter.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

struct DeveloperGroup {
    SourceID source = SourceID::claudeCode;
    std::int64_t total = 0;
    std::vector<ScanItem> cleanable;

    bool operator==(const DeveloperGroup&) const = default;
};

struct DeveloperTool {
    DeveloperGroup group;
    std::vector<ScanItem> items; // never empty
    CardGroup cardGroup = CardGroup::developerTools;

    SourceID id() const { return group.source; }
    bool operator==(const DeveloperTool&) const = default;
};

// The card group of a section's tool cards; none for sections without tool cards.
std::optional<CardGroup> toolCardGroup(SidebarSection section);

// No filter means the one that constrains nothing.
std::vector<DeveloperTool> developerTools(const ScanReport& report, SidebarSection section,
                                          const std::optional<ItemFilter>& filter, const QDateTime& date);

// Every tool's items, tool after tool.
std::vector<ScanItem> itemsOfTools(const std::vector<DeveloperTool>& tools);

} // namespace sorvaline
