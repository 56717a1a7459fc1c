/*
 * Bridges QML's untyped values to the selection code: each public method unpacks items with
 * scanItemsOf, hands them on and packs the answer in a type QML can read. Nothing is kept between
 * calls, so the caller passes items and ids each time.
 */
#include "SelectionFunctions.h"

#include "viewmodels/ScanItemList.h"
#include "SelectionHeadline.h"
#include "vocabulary/ItemSelection.h"

namespace sorvaline {

namespace {

// Repeated ids collapse in the set, so order and duplicates in the QML list have no effect.
QSet<QString> idsOf(const QVariant& ids)
{
    const QStringList list = ids.toStringList();
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

QVariant SelectionFunctions::selectedItems(const QVariant& items, const QVariant& ids) const
{
    return QVariant::fromValue(ScanItemList{ItemSelection{idsOf(ids)}.selectedItems(scanItemsOf(items))});
}

QVariantMap SelectionFunctions::headline(const QVariant& selected) const
{
    const SelectionHeadline headline = SelectionHeadline::forItems(scanItemsOf(selected));
    return {{QStringLiteral("kind"), headline.kind == SelectionHeadline::Kind::counted ? QStringLiteral("counted")
                                                                                         : QStringLiteral("text")},
            {QStringLiteral("text"), headline.text},
            {QStringLiteral("bytes"), qint64(headline.bytes)}};
}

bool SelectionFunctions::hasRecommendable(const QVariant& items) const
{
    const std::vector<ScanItem> list = scanItemsOf(items);
    return std::any_of(list.begin(), list.end(), isRecommendable);
}

QStringList SelectionFunctions::selectRecommended(const QVariant& items, const QVariant& ids) const
{
    const QSet<QString> result = ItemSelection{idsOf(ids)}.selectRecommended(scanItemsOf(items)).ids;
    // A QSet iterates in no fixed order; sorting gives equal selections equal lists.
    QStringList sorted(result.begin(), result.end());
    sorted.sort();
    return sorted;
}

double SelectionFunctions::actionableBytes(const QVariant& items) const
{
    // The qualified name reaches the free function; unqualified, the lookup would stop at this
    // method. A double holds whole bytes exactly up to 2^53.
    return double(sorvaline::actionableBytes(scanItemsOf(items)));
}

int SelectionFunctions::count(const QVariant& items) const
{
    return int(scanItemsOf(items).size());
}

} // namespace sorvaline
