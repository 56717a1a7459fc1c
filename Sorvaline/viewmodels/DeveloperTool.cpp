/*
 * Lists the tools of a sidebar section, one for each source group that still has items once those
 * of other card groups are dropped. toolCardGroup decides which sections have tools at all; the
 * rest give an empty list. itemsOfTools flattens the result again, in the same order.
 */
#include "viewmodels/DeveloperTool.h"

#include "viewmodels/CardKey.h"
#include "viewmodels/CardSummary.h"
#include "viewmodels/SourceGroup.h"

#include <algorithm>

namespace sorvaline {

std::optional<CardGroup> toolCardGroup(SidebarSection section)
{
    switch (section) {
    case SidebarSection::aiApps:
        return CardGroup::appsAndAI;
    case SidebarSection::developerAgents:
        return CardGroup::developerTools;
    default:
        return std::nullopt;
    }
}

std::vector<DeveloperTool> developerTools(const ScanReport& report, SidebarSection section,
                                          const std::optional<ItemFilter>& filter, const QDateTime& date)
{
    std::vector<DeveloperTool> tools;
    const std::optional<CardGroup> cardGroup = toolCardGroup(section);
    if (!cardGroup)
        return tools;
    // Copied into a vector, the form passed on to makeSourceGroups.
    const auto listed = sources(section);
    const std::vector<SourceID> sectionSources(listed.begin(), listed.end());
    for (const SourceGroup& group :
         makeSourceGroups(report, sectionSources, filter.value_or(ItemFilter::all()), date)) {
        // Items of one source can fall into different card groups, so the size and the cleanable
        // items below are worked out from this subset, not from the whole source group.
        std::vector<ScanItem> kept;
        std::copy_if(group.items.begin(), group.items.end(), std::back_inserter(kept),
                     [&](const ScanItem& item) { return cardGroupForItem(item) == *cardGroup; });
        if (kept.empty())
            continue;
        const CardSummary summary = CardSummary::build(*cardGroup, kept, {});
        DeveloperTool tool;
        tool.group = {group.source, summary.totalBytes, cleanableItems(kept, CardKey::group(*cardGroup))};
        // Moved only after the summary and the cleanable items have read it.
        tool.items = std::move(kept);
        tool.cardGroup = *cardGroup;
        tools.push_back(std::move(tool));
    }
    return tools;
}

std::vector<ScanItem> itemsOfTools(const std::vector<DeveloperTool>& tools)
{
    std::vector<ScanItem> items;
    for (const DeveloperTool& tool : tools)
        items.insert(items.end(), tool.items.begin(), tool.items.end());
    return items;
}

} // namespace sorvaline
