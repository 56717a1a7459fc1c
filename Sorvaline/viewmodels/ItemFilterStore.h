#pragma once
// One item filter per sidebar section for as long as the application runs, and which items of a report
// those filters hide. GUI thread only; never saved.
#include "model/ScanReport.h"
#include "vocabulary/SidebarSection.h"
#include "viewmodels/ItemFilter.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>

namespace sorvaline {

class ItemFilterStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::map<SidebarSection, ItemFilter>& filters() const { return filters_; }
    // Notifies only when the dictionary really changes.
    void setFilters(std::map<SidebarSection, ItemFilter> filters);

    ItemFilter filter(SidebarSection section) const;
    void setFilter(const ItemFilter& filter, SidebarSection section);

    QSet<QString> hiddenItemIDs(const ScanReport& report, const QDateTime& date) const;

Q_SIGNALS:
    void filtersChanged();

private:
    std::map<SidebarSection, ItemFilter> filters_;
};

} // namespace sorvaline
