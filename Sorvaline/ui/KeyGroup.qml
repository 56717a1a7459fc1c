import QtQuick

// Makes a row or a column of choices one Tab stop, as the desktop's segmented pickers and lists are:
// Tab lands on the chosen member (the first while none is chosen), the arrow keys along the group
// choose the neighbour, and the keys go along with the choice, however it was made. The ends do not
// wrap.
//
// Each member binds `activeFocusOnTab` (a control its `focusPolicy`) to `isTabStop(index, activeFocus)`
// and hands its key presses to `keyPressed(event, index)`; `memberAt(index)` gives the member.
// `choose(index)` asks for a choice; the owner makes it and tells `chosen`.
QtObject {
    id: group

    property var memberAt: index => null
    property int count: 0
    // The chosen member's index; -1 while none is.
    property int chosen: -1
    property bool vertical: false
    // Whether the keys go along to the first member when the choice falls to none; a group whose none
    // is a choice shown elsewhere (the sidebar's rows while Settings shows) leaves them to its owner.
    property bool keysFollowNone: true
    signal choose(int index)

    readonly property int tabStop: stopFor(chosen)
    function stopFor(choice) { return choice >= 0 && choice < count ? choice : 0 }
    // The member that has the keys stays a stop until they leave it: the window refuses to take the
    // stop from the focus item.
    function isTabStop(index, focused) { return focused || index === tabStop }

    function keyPressed(event, index) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        const step = event.key === (vertical ? Qt.Key_Up : Qt.Key_Left) ? -1
                   : event.key === (vertical ? Qt.Key_Down : Qt.Key_Right) ? 1 : 0
        if (step === 0)
            return
        event.accepted = true
        const next = index + step
        if (next >= 0 && next < count)
            group.choose(next)
    }

    onChosenChanged: {
        if (chosen < 0 && !keysFollowNone)
            return
        const stop = memberAt(stopFor(chosen))
        if (!stop || stop.activeFocus)
            return
        for (let i = 0; i < count; ++i) {
            const member = memberAt(i)
            if (member && member.activeFocus) {
                stop.forceActiveFocus(Qt.OtherFocusReason)
                return
            }
        }
    }
}
