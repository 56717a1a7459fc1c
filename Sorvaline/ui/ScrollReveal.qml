pragma Singleton
import QtQuick

// Scrolls each list around an item just enough to show it whole, with room around it, the innermost
// list first; a taller item shows from its top.
QtObject {
    // Flickable and the views built on it.
    function isList(item) {
        return item.flickableDirection !== undefined && item.contentY !== undefined && item.contentItem !== undefined
    }
    function show(item, margin) {
        if (!item)
            return
        for (let list = item.parent; list; list = list.parent) {
            if (isList(list) && list.contentItem)
                showIn(list, item, margin)
        }
    }
    function showIn(list, item, margin) {
        const area = item.mapToItem(list.contentItem, 0, 0, item.width, item.height)
        const top = area.y - margin
        const bottom = area.y + area.height + margin
        const lowest = list.originY + Math.max(0, list.contentHeight - list.height)
        let y = list.contentY
        if (bottom - top > list.height || top < y)
            y = top
        else if (bottom > y + list.height)
            y = bottom - list.height
        y = Math.max(list.originY, Math.min(lowest, y))
        if (y !== list.contentY)
            list.contentY = y
    }
}
