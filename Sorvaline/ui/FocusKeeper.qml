import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// Keeps the keys on the page when the control holding them goes away after it acted: it is disabled,
// hidden or removed (a card that starts cleaning, a button or row with nothing left to do), or a sheet
// closes over a control that can no longer take them. They go to the nearest control that remains in
// its own group (its row, its bar, its card), else in the groups around it on the same page, else in
// the window, so that the next Tab goes on from there instead of from the window's first control;
// the ring shows there only when the user steers by the keys. It acts only when the keys fall to an
// enclosing scope or to nothing, or to the row a list around them made current, or when a sheet
// closes; never when the user or the program put them somewhere, such as a text the user clicked
// into. When the control's whole page was replaced (another section opened), `pageReplaced` tells the
// window, which knows where the keys go with the new section. One of these serves a whole window.
Item {
    id: keeper

    // The loader of the shown section's page.
    property Item page: null
    // Whether an act the window started runs (an apply, a restore): its controls are disabled meanwhile.
    property bool acting: false
    // The keys fell with the whole page they were on, which another section's replaced.
    signal pageReplaced()

    readonly property Item focusItem: Window.activeFocusItem
    readonly property Item overlay: Controls.Overlay.overlay
    // Whether a sheet, alert or menu has the keys, over which nothing of the window behind acts.
    readonly property bool keysInSheet: focusItem !== null && inSheet(focusItem)
    // A hand-on waits for the window's next frame, put right before it is drawn: by then whatever else
    // the change that dropped the keys set off (a card handing them to its other side, a list laying out
    // its rows) has happened, and no frame shows them lost.
    property bool waiting: false

    // Where the keys were: the control, where it stood, and the section page shown around it, which
    // tells a removed control from a replaced page.
    component Place: QtObject {
        property bool known: false
        property Item item: null
        property rect area
        property bool inPage: false
        property Item page: null
        property bool inSheet: false
        // The items around the control when it held the keys, nearest first: where it stood after
        // it went.
        property var groups: []
    }
    // The control that last held the keys. `hid`: hidden while it held them; `left`: the user put the
    // keys elsewhere since, on something that is no Tab stop (a text clicked into).
    Place { id: holder; property bool hid: false; property bool left: false }
    // The last place outside every sheet the keys were on: where a sheet was opened from.
    Place { id: anchor }
    // The sheet the keys are in; when it closes they go back to the anchor.
    property Controls.Popup sheet: null
    // A control disabled while it held the keys, as Apply is while it prepares the sheet it opens: the
    // keys wait beside it, and a sheet that opens before anyone moves them on was opened by it.
    property Item opener: null
    // The control a closed sheet's keys go back to once it is enabled again, while they wait beside it.
    property Item returning: null
    // Where the keeper last put the keys: keys found anywhere else were moved by someone else.
    property Item given: null
    // The list row the keys were last on: its list, where the row and the control stood in the window.
    property var lastRow: null
    // The row an act that disabled the keys' control started from: when the act ends, they go to the row
    // that stands there then, not to whatever was nearest while everything was disabled.
    property var actedRow: null
    property bool settling: false
    onActingChanged: {
        if (!acting && actedRow) {
            settling = true
            if (Window.window)
                Window.window.update()
        }
    }

    onFocusItemChanged: {
        const item = focusItem
        // Qt hands a closing sheet's keys to whatever the window's content held last, which need not be
        // where it was opened from; the sheet's `closed` puts them right.
        if (sheet && !sheet.opened && !inSheet(item))
            return
        if (item && item.activeFocusOnTab) {
            // Qt hands the keys back to a control enabled again while hidden, before they were handed on.
            const backWhileHidden = waiting && item === holder.item && !item.visible
            note(item)
            holder.hid = backWhileHidden
        } else if (holder.known) {
            if (fell(item)) {
                later()
            } else {
                holder.left = true
                // A sheet opened from here gives the keys back here.
                if (!inSheet(item))
                    take(anchor, item)
            }
        }
    }
    // A control that becomes a Tab stop only as it takes the keys (a row of the sidebar or a segment of a
    // picker, whose group makes the member it moves the keys to its stop once they are there) holds
    // them as any Tab stop does: else a row rebuilt under them later would drop them for good.
    Connections {
        target: keeper.focusItem
        function onActiveFocusOnTabChanged() {
            const item = keeper.focusItem
            const closingSheet = keeper.sheet !== null && !keeper.sheet.opened
            if (item && item.activeFocusOnTab && item !== holder.item && !(closingSheet && !keeper.inSheet(item)))
                keeper.note(item)
        }
    }
    // Whether the keys fell from the holder rather than being put on `item`: to nothing, out of a
    // menu that closed, to a scope around the holder, away from a holder no longer in the window, or to
    // the row a list around the holder made current.
    function fell(item) {
        return !item || (holder.inSheet && !inSheet(item))
            || (!holder.left && (!holder.item || !inScene(holder.item) || ItemTree.encloses(item, holder.item)
                                 || madeCurrent(item)))
    }
    // A list whose current row is removed with the keys in it gives them to the row it makes current
    // instead, which is no Tab stop.
    function madeCurrent(item) {
        const view = item && item.parent ? item.parent.parent : null
        return view !== null && view.currentItem === item && holder.groups.includes(view)
    }
    // Qt leaves the keys on a control that is hidden, where nobody sees them.
    Connections {
        target: holder.item
        function onVisibleChanged() {
            if (!holder.item.visible && keeper.focusItem === holder.item) {
                holder.hid = true
                keeper.later()
            }
        }
    }
    Connections {
        target: keeper.sheet
        function onClosed() { keeper.sheetClosed() }
    }
    // Enabled again before any sheet opened: it acted without one. Followed by its own signal: a
    // binding on it that the change clears would loop.
    property Item watchedOpener: null
    onOpenerChanged: {
        try {
            watchedOpener?.enabledChanged.disconnect(letOpenerGo)
        } catch (gone) {}
        watchedOpener = opener
        opener?.enabledChanged.connect(letOpenerGo)
    }
    function letOpenerGo() {
        if (opener && opener.enabled)
            opener = null
    }
    readonly property bool returningReady: returning !== null && returning.enabled && returning.visible
    // Later, not inside the change: the hand-back clears what the change is read from.
    onReturningReadyChanged: {
        if (returningReady)
            Qt.callLater(keeper.giveBack)
    }
    Connections {
        target: keeper.waiting || keeper.settling ? keeper.Window.window : null
        function onAfterAnimating() {
            if (keeper.waiting)
                keeper.handOn()
            if (keeper.settling && !keeper.acting)
                keeper.actEnded()
        }
    }
    function note(item) {
        lastRow = rowOf(item) ?? lastRow
        if (item !== given)
            actedRow = null
        take(holder, item)
        holder.hid = false
        holder.left = false
        if (!holder.inSheet) {
            take(anchor, item)
            if (item !== given) {
                opener = null
                returning = null
            }
        } else {
            sheet = sheetOf(item) ?? sheet
            if (opener && inScene(opener))
                take(anchor, opener)
            opener = null
            returning = null
        }
    }
    function take(place, item) {
        place.known = true
        place.item = item
        place.area = areaOf(item)
        place.inPage = page !== null && ItemTree.encloses(page, item)
        place.page = place.inPage ? page.item : null
        place.inSheet = inSheet(item)
        place.groups = ancestorsOf(item)
    }
    function ancestorsOf(item) {
        const found = []
        for (let at = item.parent; at; at = at.parent)
            found.push(at)
        return found
    }
    function inSheet(item) {
        return overlay !== null && ItemTree.encloses(overlay, item)
    }
    // The modal sheet around an item, which says so (a menu is none).
    function sheetOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.modalSheet !== undefined)
                return at.modalSheet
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
        return item === Window.contentItem || ItemTree.encloses(Window.contentItem, item)
    }
    function give(item) {
        const already = focusItem === item
        given = item
        item.forceActiveFocus(Qt.OtherFocusReason)
        // Keys given back to where they already were (a text a menu left them on) change nothing Qt
        // reports, yet the keeper must know them there: else the next menu opening would look to it
        // like keys falling out of the one closed, and it would take them back from that menu.
        if (already)
            note(item)
    }

    function later() {
        if (waiting)
            return
        waiting = true
        // A frame, even where nothing else changes.
        if (Window.window)
            Window.window.update()
    }
    function handOn() {
        waiting = false
        const now = focusItem
        const hiddenHolder = holder.hid && holder.item !== null && now === holder.item && !holder.item.visible
        if (now && now.activeFocusOnTab && !hiddenHolder)
            return
        if (holder.item && canTakeKeys(holder.item)) {
            // A list took them for the row it made current when another row went: they go back.
            if (now && madeCurrent(now))
                give(holder.item)
            // Else the keys left it on purpose, or the window lost them.
            return
        }
        // A menu still open keeps its keys to itself.
        if (holder.inSheet && holder.item && holder.item.visible)
            return
        returning = null
        const left = holder.item
        const disabled = !holder.inSheet && left !== null && inScene(left) && left.visible && !left.enabled
        const acted = disabled ? actedRowOf(left) : null
        moveNear(holder.inSheet ? anchor : holder, holder.inSheet)
        opener = disabled ? left : null
        actedRow = acted
    }
    // A sheet closed: the keys go back where it was opened from, or next to it.
    function sheetClosed() {
        sheet = null
        const now = focusItem
        // Another sheet under it has them.
        if (now && inSheet(now)) {
            note(now)
            sheet = sheetOf(now)
            return
        }
        if (!anchor.known)
            return
        const opened = anchor.item
        const acted = opened && inScene(opened) && !opened.enabled ? actedRowOf(opened) : null
        if (now !== opened && moveNear(anchor, true)) {
            // The control it was opened from, disabled until the model has taken the answer in.
            if (focusItem !== opened && opened && inScene(opened) && !opened.enabled) {
                returning = opened
                actedRow = acted
            }
            return
        }
        if (now && now.activeFocusOnTab)
            note(now)
    }
    // The keys a closed sheet left beside its opener go back to it, unless someone moved them on.
    function giveBack() {
        const back = returning
        if (!back || !back.enabled || !back.visible)
            return
        returning = null
        if (focusItem === given && inScene(back) && !inSheet(focusItem))
            give(back)
    }
    // The list row around an item: the item of a list's body (a list view's content or the parent of a
    // repeater) that holds it.
    function rowOf(item) {
        for (let at = item; at && at.parent; at = at.parent) {
            const body = at.parent
            const view = body.parent
            let listed = view && view.contentItem === body && typeof view.itemAtIndex === "function"
            for (let i = 0; !listed && i < body.children.length; ++i) {
                const c = body.children[i]
                listed = c !== at && typeof c.itemAt === "function" && c.delegate !== undefined
            }
            if (listed)
                return { body: body, row: areaOf(at), control: areaOf(item), page: page ? page.item : null }
        }
        return null
    }
    // The control that acted and was disabled for it: its own row, or, for a control outside the list
    // (Apply under it), the row the keys were last on in the same page.
    function actedRowOf(control) {
        const own = control && inScene(control) ? rowOf(control) : null
        const shownPage = page ? page.item : null
        const row = own ?? lastRow
        return row && row.page === shownPage && inScene(row.body) ? Object.assign({ apply: own ? null : control }, row)
                                                                  : null
    }
    // The act ended: keys nobody moved since go to the row now standing where the acted row stood, the
    // last row when none stands there or after it, else the list's Apply.
    function actEnded() {
        settling = false
        const acted = actedRow
        actedRow = null
        if (!acted || focusItem !== given || (page ? page.item : null) !== acted.page)
            return
        const rows = []
        if (inScene(acted.body) && acted.body.visible) {
            for (let i = 0; i < acted.body.children.length; ++i) {
                const row = acted.body.children[i]
                if (row.visible && nearestTo(areaOf(row), row))
                    rows.push(row)
            }
        }
        rows.sort((a, b) => areaOf(a).y - areaOf(b).y)
        const at = rows.find(r => { const a = areaOf(r); return a.y + a.height > acted.row.y + 1 }) ?? rows[rows.length - 1]
        if (at) {
            const a = areaOf(at)
            // The same control of the row, where the row has one at the same place.
            const target = nearestTo(Qt.rect(acted.control.x, a.y + acted.control.y - acted.row.y,
                                             acted.control.width, acted.control.height), at)
            if (target && target !== focusItem)
                give(target)
            return
        }
        if (acted.apply && canTakeKeys(acted.apply))
            give(acted.apply)
    }
    // Gives the keys to the place, or to the control nearest to where it stood; whether it did.
    function moveNear(place, fromSheet) {
        // A control that went with its whole page: another section opened.
        const shownPage = page ? page.item : null
        if (place.inPage && (!shownPage || shownPage !== place.page)) {
            pageReplaced()
            return focusItem !== null && focusItem.activeFocusOnTab
        }
        let area = place.area
        const lost = place.item
        if (lost && inScene(lost)) {
            // The place a sheet was opened from takes them back even when it is no Tab stop.
            if (canTakeKeys(lost) || (fromSheet && lost.visible && lost.enabled)) {
                give(lost)
                return true
            }
            area = areaOf(lost)
        }
        const groups = lost && inScene(lost) ? ancestorsOf(lost) : place.groups
        const next = nearestAround(groups, area, place.inPage ? shownPage : Window.contentItem)
            ?? (place.inPage ? nearestTo(area, shownPage) : null) ?? nearestTo(area, Window.contentItem)
        if (!next)
            return false
        give(next)
        return true
    }
    // The Tab stop nearest to where a control stood, among its own group first (the row of a
    // disabled checkbox, the bar of a spent button, the card whose list went), then the groups around
    // it up to `within`: a nearer control elsewhere on the page is often out of view, or its last stop.
    function nearestAround(groups, area, within) {
        for (const group of groups) {
            if (group === within)
                break
            if (!inScene(group))
                continue
            const found = nearestTo(area, group)
            if (found)
                return found
        }
        return null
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
