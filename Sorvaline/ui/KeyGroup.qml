import QtQuick

// Makes a row or a column of choices one Tab stop, as the desktop's segmented pickers and lists are:
// Tab lands on the chosen member (the first while none is chosen), the arrow keys along the group
// choose the neighbour, and the keys go along with the choice. The ends do not wrap.
//
// Each member binds `activeFocusOnTab` (a control its `focusPolicy`) to `isTabStop(index)` and hands
// its key presses to `keyPressed(event, index)`; `members` holds them and no other Tab stop.
// `choose(index)` asks for a choice; the owner makes it and tells `chosen`.
QtObject {
    id: group

    required property Item members
    property int count: 0
    // The chosen member's index; -1 while none is.
    property int chosen: -1
    property bool vertical: false
    signal choose(int index)

    readonly property int tabStop: chosen >= 0 && chosen < count ? chosen : 0
    function isTabStop(index) { return index === tabStop }

    function keyPressed(event, index) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        const step = event.key === (vertical ? Qt.Key_Up : Qt.Key_Left) ? -1
                   : event.key === (vertical ? Qt.Key_Down : Qt.Key_Right) ? 1 : 0
        if (step === 0)
            return
        event.accepted = true
        const next = index + step
        if (next < 0 || next >= count)
            return
        group.choose(next)
        // Whatever the owner made of the request, the keys stay on the group's one stop.
        const stop = stopWithin(group.members)
        if (stop)
            stop.forceActiveFocus(Qt.OtherFocusReason)
    }
    function stopWithin(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.activeFocusOnTab)
                return child
            const found = stopWithin(child)
            if (found)
                return found
        }
        return null
    }
}
