import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// Keeps the keys on the page when the control holding them goes away after it acted: it is disabled,
// hidden or removed (a card that starts cleaning, a button or row with nothing left to do), or a sheet
// closes over a control that can no longer take them. They go to the nearest control that remains on
// the same page, else in the window, so that the next Tab goes on from there instead of from the
// window's first control; the ring shows there only when the user last steered by the keys. It acts
// only when the keys fall to an enclosing scope or to nothing, or a closing sheet drops them somewhere
// else than where it was opened from; never when the user put them somewhere, such as a text they
// clicked into. The keys of a control whose whole page was replaced (another section opened) are left
// alone. One of these serves a whole window.
Item {
    id: keeper

    // The loader of the shown section's page.
    property Item page: null

    readonly property Item focusItem: Window.activeFocusItem
    readonly property Item overlay: Controls.Overlay.overlay
    // Read from the start, so that the watch sees every input from then on.
    readonly property bool byKeys: InputWatch.byKeys

    // The control that last held the keys, and the last place outside every sheet the keys were on:
    // where a sheet was opened from. For each: where it stood, and the page shown around it, to tell a
    // removed row from a replaced page.
    property bool hasHolder: false
    property Item holder: null
    property bool holderInSheet: false
    property rect holderArea
    property bool holderOnPage: false
    property Item holderPage: null
    // Hidden while it held the keys (a control that gets them while it is still turning into view
    // has not hidden).
    property bool holderHid: false
    // The user put the keys elsewhere since, on something that is no Tab stop (a text clicked into).
    property bool holderLeft: false
    property bool hasAnchor: false
    property Item anchor: null
    property rect anchorArea
    property bool anchorOnPage: false
    property Item anchorPage: null
    // Where a closing sheet left the keys, when not on the control it was opened from.
    property Item dropped: null
    property bool giving: false

    onFocusItemChanged: {
        const item = focusItem
        if (item && item.activeFocusOnTab) {
            // Qt hands a closing sheet's keys to whatever the window's content held last, which need
            // not be the control the sheet was opened from, nor on the page.
            if (!giving && hasHolder && holderInSheet && !inSheet(item) && item !== anchor) {
                dropped = item
                handOn.restart()
            } else {
                note(item)
            }
        } else if (hasHolder) {
            if (fell(item)) {
                handOn.restart()
            } else {
                holderLeft = true
                // A sheet opened from here gives the keys back here.
                if (!inSheet(item))
                    noteAnchor(item)
            }
        }
    }
    // Whether the keys fell from the holder rather than being put on `item`: to nothing, out of a
    // sheet that closed, to a scope around the holder, or away from a holder no longer in the window
    // while they were still on it.
    function fell(item) {
        return !item || (holderInSheet && !inSheet(item))
            || (!holderLeft && (!holder || !inScene(holder) || encloses(item, holder)))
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
        hasHolder = true
        holder = item
        holderHid = false
        holderLeft = false
        holderInSheet = inSheet(item)
        holderArea = areaOf(item)
        holderOnPage = page !== null && encloses(page, item)
        holderPage = holderOnPage ? page.item : null
        if (!holderInSheet)
            noteAnchor(item)
    }
    function noteAnchor(item) {
        hasAnchor = true
        anchor = item
        anchorArea = areaOf(item)
        anchorOnPage = page !== null && encloses(page, item)
        anchorPage = anchorOnPage ? page.item : null
    }
    function inSheet(item) {
        return overlay !== null && encloses(overlay, item)
    }
    function encloses(outer, inner) {
        for (let at = inner.parent; at; at = at.parent) {
            if (at === outer)
                return true
        }
        return false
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
    // The keys come with their ring only when the user last steered by the keys; a click's keys stay
    // without one, and nothing scrolls to them.
    function give(item) {
        giving = true
        item.forceActiveFocus(byKeys ? Qt.OtherFocusReason : Qt.MouseFocusReason)
        giving = false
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
        const wasDropped = dropped !== null && now === dropped
        dropped = null
        if (!handOnFrom(now, wasDropped) && wasDropped)
            note(now)
    }
    // Whether it moved the keys.
    function handOnFrom(now, wasDropped) {
        const hiddenHolder = holderHid && holder !== null && now === holder && !holder.visible
        if (now && now.activeFocusOnTab && !hiddenHolder && !wasDropped)
            return false
        // Still able to take them: the keys left it on purpose, or the window lost them.
        if (holder && canTakeKeys(holder))
            return false
        // A sheet still open keeps its keys to itself.
        if (holderInSheet && holder && holder.visible)
            return false
        const fromSheet = holderInSheet
        // Back where the sheet was opened from, a text the user had clicked into among others.
        if (fromSheet && (!hasAnchor || (now !== null && now === anchor)))
            return false
        // A control that went with its whole page: another section opened.
        const onPage = fromSheet ? anchorOnPage : holderOnPage
        const shownPage = page ? page.item : null
        if (onPage && (!shownPage || shownPage !== (fromSheet ? anchorPage : holderPage)))
            return false
        const lost = fromSheet ? anchor : holder
        let area
        if (lost && inScene(lost)) {
            // The place a sheet was opened from takes them back even when it is no Tab stop.
            if (canTakeKeys(lost) || (fromSheet && lost.visible && lost.enabled)) {
                give(lost)
                return true
            }
            area = areaOf(lost)
        } else {
            area = fromSheet ? anchorArea : holderArea
        }
        const next = (onPage ? nearestTo(area, shownPage) : null) ?? nearestTo(area, Window.contentItem)
        if (!next)
            return false
        give(next)
        return true
    }
    // The Tab stop nearest to a place in the window, among everything shown within `within`.
    function nearestTo(area, within) {
        const found = { item: null, distance: Infinity }
        visit(within, area, found)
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
