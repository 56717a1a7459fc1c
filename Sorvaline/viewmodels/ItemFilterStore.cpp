/*
 * Keeps the filters by section and works out which items they hide. Both setters end in
 * setFilters, the one place that compares, stores and notifies.
 */
#include "viewmodels/ItemFilterStore.h"

namespace sorvaline {

void ItemFilterStore::setFilters(std::map<SidebarSection, ItemFilter> filters)
{
    if (filters == filters_)
        return;
    filters_ = std::move(filters);
    Q_EMIT filtersChanged();
}

ItemFilter ItemFilterStore::filter(SidebarSection section) const
{
    const auto found = filters_.find(section);
    return found == filters_.end() ? ItemFilter::all() : found->second;
}

void ItemFilterStore::setFilter(const ItemFilter& filter, SidebarSection section)
{
    // Edits a copy, so that setFilters can still compare the new map with the old one.
    auto merged = filters_;
    merged[section] = filter;
    setFilters(std::move(merged));
}

QSet<QString> ItemFilterStore::hiddenItemIDs(const ScanReport& report, const QDateTime& date) const
{
    QSet<QString> hidden;
    for (const SidebarSection section : SidebarSections::allCases) {
        const ItemFilter sectionFilter = filter(section);
        if (!sectionFilter.isActive())
            continue;
        std::vector<ScanItem> items;
        for (const SourceID source : sources(section)) {
            // A source without a result in the report adds no items.
            const auto result = report.results.find(source);
            if (result != report.results.end())
                items.insert(items.end(), result->second.items.begin(), result->second.items.end());
        }
        QSet<QString> kept;
        // Hidden is what the section's filter leaves out of its items. The sections' results are
        // united, so an ID hidden by one section stays hidden whatever another keeps.
        for (const ScanItem& item : sectionFilter.apply(items, date))
            kept.insert(item.id);
        for (const ScanItem& item : items)
            if (!kept.contains(item.id))
                hidden.insert(item.id);
    }
    return hidden;
}

} // namespace sorvaline
