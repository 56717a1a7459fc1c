import QtQuick
import Sorvaline

// Keeps the control that takes the keys in view, in every page and sheet of its window: when the
// focus moves, each list around the new focus item scrolls just enough to show it whole with its
// ring, the innermost list first. One of these serves a whole window.
Item {
    id: scroller

    // Room kept around the control, for its focus ring.
    property real margin: 8
    readonly property Item focusItem: Window.activeFocusItem

    onFocusItemChanged: reveal(focusItem)

    // Flickable and the views built on it.
    function isList(item) {
        return item.flickableDirection !== undefined && item.contentY !== undefined && item.contentItem !== undefined
    }
    function reveal(item) {
        if (!item)
            return
        for (let list = item.parent; list; list = list.parent) {
            if (isList(list) && list.contentItem)
                revealIn(list, item)
        }
    }
    function revealIn(list, item) {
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
