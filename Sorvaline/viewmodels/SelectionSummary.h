#pragma once
// What the action view model answers about the selection among one page's listed items: the selected
// ones, the headline that counts them, whether "Select recommended" has anything to add, and the notes
// that belong to the selection.
#include "model/ScanItem.h"
#include "viewmodels/SelectionHeadline.h"
#include "vocabulary/ItemSelection.h"

#include <QMetaType>
#include <QString>

#include <vector>

namespace sorvaline {

struct SelectionSummary {
    Q_GADGET
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(double bytes READ bytes)
    Q_PROPERTY(sorvaline::SelectionHeadline headline MEMBER headline)
    Q_PROPERTY(bool hasRecommendable MEMBER hasRecommendable)
    Q_PROPERTY(QString backupReminder MEMBER backupReminder)
    Q_PROPERTY(QString simulatorNote MEMBER simulatorNote)

public:
    // The listed items the selection holds and that can act, in list order.
    std::vector<ScanItem> selected;
    SelectionHeadline headline = SelectionHeadline::forItems({});
    bool hasRecommendable = false;
    // Empty when there is none.
    QString backupReminder;
    QString simulatorNote;

    // Everything but the backup reminder, which needs the loaded backup status.
    static SelectionSummary of(const std::vector<ScanItem>& listed, const ItemSelection& selection);

    int count() const { return int(selected.size()); }
    // Actionable bytes of the selected items.
    double bytes() const;

    bool operator==(const SelectionSummary&) const = default;
};

} // namespace sorvaline

Q_DECLARE_METATYPE(sorvaline::SelectionSummary)
