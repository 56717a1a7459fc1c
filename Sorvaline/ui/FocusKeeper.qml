import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// Keeps the keys on the page when the control holding them goes away after it acted: it is disabled,
// hidden or removed (a card that starts cleaning, a button or row with nothing left to do), or a sheet
// closes over a control that can no longer take them. They go to the nearest control that remains, the
// keyboard's way, so that its ring shows and the next Tab goes on from there instead of from the
// window's first control. Keys a click gave are left where they fall, and so are the keys of a control
// whose whole view was replaced (another section opened). One of these serves a whole window.
Item {
    id: keeper

    readonly property Item focusItem: Window.activeFocusItem
    readonly property Item overlay: Controls.Overlay.overlay

    // The control that last held the keys, and the last one outside every sheet: the one a sheet was
    // opened from. For each: whether the keys came by the keyboard or the program rather than a click,
    // where it stood, and the view loaded around it, to tell a removed row from a replaced page.
    property bool hasHolder: false
    property Item holder: null
    property bool holderByKeys: false
    property bool holderInSheet: false
    property rect holderArea
    property Item holderView: null
    property Item holderViewItem: null
    property bool holderInView: false
    // Hidden while it held the keys (a control that gets them while it is still turning into view
    // has not hidden).
    property bool holderHid: false
    property bool hasAnchor: false
    property Item anchor: null
    property bool anchorByKeys: false
    property rect anchorArea
    property Item anchorView: null
    property Item anchorViewItem: null
    property bool anchorInView: false

    onFocusItemChanged: {
        const item = focusItem
        if (item && item.activeFocusOnTab)
            note(item)
        else if (hasHolder)
            handOn.restart()
    }
    // Qt leaves the keys on a control that is hidden, where nobody sees them.
    Connections {
        target: keeper.holder
        function onVisibleChanged() {
            if (!keeper.holder.visible && keeper.focusItem === keeper.holder) {
                keeper.holderHid = true
                handOn.restart()
            }
        }
    }
    function note(item) {
        const reason = item.focusReason
        // A window coming back or a popup handing the keys back changes nothing about how they came.
        if (item !== holder || (reason !== Qt.ActiveWindowFocusReason && reason !== Qt.PopupFocusReason))
            holderByKeys = reason !== Qt.MouseFocusReason
        hasHolder = true
        holder = item
        holderHid = false
        holderInSheet = inSheet(item)
        holderArea = areaOf(item)
        holderView = viewAround(item)
        holderViewItem = holderView ? holderView.item : null
        holderInView = holderView !== null
        if (!holderInSheet) {
            hasAnchor = true
            anchor = item
            anchorByKeys = holderByKeys
            anchorArea = holderArea
            anchorView = holderView
            anchorViewItem = holderViewItem
            anchorInView = holderInView
        }
    }
    function inSheet(item) {
        for (let at = item.parent; at; at = at.parent) {
            if (at === overlay)
                return true
        }
        return false
    }
    // The nearest Loader around the item.
    function viewAround(item) {
        for (let at = item.parent; at; at = at.parent) {
            if (at.sourceComponent !== undefined && at.item !== undefined && at.status !== undefined)
                return at
        }
        return null
    }
    function areaOf(item) {
        return item.mapToItem(null, 0, 0, item.width, item.height)
    }
    function canTakeKeys(item) {
        return item !== null && item.visible && item.enabled && item.activeFocusOnTab && inScene(item)
    }
    // Whether the item still stands in the window, rather than in a list or view that let it go and
    // is about to destroy it.
    function inScene(item) {
        const root = Window.contentItem
        for (let at = item; at; at = at.parent) {
            if (at === root)
                return true
        }
        return false
    }

    // Two turns later, after whatever else the change set off in its own turn, such as a card handing
    // the keys to its other side.
    QtObject {
        id: handOn
        function restart() { Qt.callLater(handOn.later) }
        function later() { Qt.callLater(keeper.handOnKeys) }
    }
    function handOnKeys() {
        const now = Window.activeFocusItem
        const hiddenHolder = holderHid && holder !== null && now === holder && !holder.visible
        if (now && now.activeFocusOnTab && !hiddenHolder)
            return
        // Still able to take them: the keys left it on purpose, or the window lost them.
        if (holder && canTakeKeys(holder))
            return
        // A sheet still open keeps its keys to itself.
        if (holderInSheet && holder && holder.visible)
            return
        const fromSheet = holderInSheet
        if (fromSheet && !hasAnchor)
            return
        if (!(fromSheet ? anchorByKeys : holderByKeys))
            return
        const lost = fromSheet ? anchor : holder
        let area
        if (lost && inScene(lost)) {
            if (canTakeKeys(lost)) {
                lost.forceActiveFocus(Qt.OtherFocusReason)
                return
            }
            area = areaOf(lost)
        } else {
            const view = fromSheet ? anchorView : holderView
            const viewItem = fromSheet ? anchorViewItem : holderViewItem
            if ((fromSheet ? anchorInView : holderInView) && (!view || !viewItem || view.item !== viewItem))
                return
            area = fromSheet ? anchorArea : holderArea
        }
        const next = nearestTo(area)
        if (next)
            next.forceActiveFocus(Qt.OtherFocusReason)
    }
    // The Tab stop of the window nearest to a place in it, among everything shown.
    function nearestTo(area) {
        const found = { item: null, distance: Infinity }
        visit(Window.contentItem, area, found)
        return found.item
    }
    function visit(item, area, found) {
        if (!item || !item.visible)
            return
        if (canTakeKeys(item)) {
            const d = distance(area, areaOf(item))
            if (d < found.distance) {
                found.item = item
                found.distance = d
            }
        }
        for (let i = 0; i < item.children.length; ++i)
            visit(item.children[i], area, found)
    }
    // The gap between two areas, and a little of how far apart their middles are, so that of two
    // controls as near the one more in line wins.
    function distance(a, b) {
        const dx = Math.max(0, a.x - (b.x + b.width), b.x - (a.x + a.width))
        const dy = Math.max(0, a.y - (b.y + b.height), b.y - (a.y + a.height))
        const mx = (a.x + a.width / 2) - (b.x + b.width / 2)
        const my = (a.y + a.height / 2) - (b.y + b.height / 2)
        return Math.hypot(dx, dy) + 0.001 * Math.hypot(mx, my)
    }
}
