/*
 * Reorders sibling items by stacking each accepted one right after the one before it.
 */
#include "TabOrder.h"

#include <QQuickItem>

namespace sorvaline {

void TabOrder::arrange(const QVariantList& items) const
{
    QQuickItem* previous = nullptr;
    for (const QVariant& value : items) {
        auto* item = qobject_cast<QQuickItem*>(value.value<QObject*>());
        // A skipped value leaves previous as it was, so the next sibling still chains on.
        if (!item || item == previous || !item->parentItem() ||
            (previous && item->parentItem() != previous->parentItem()))
            continue;
        if (previous)
            item->stackAfter(previous);
        previous = item;
    }
}

} // namespace sorvaline
