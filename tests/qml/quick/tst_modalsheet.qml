import QtQuick
import QtQuick.Controls as Controls
import QtTest
import Sorvaline

// Every sheet and alert stands on the one modal layer: it opens with the keys on its cancel button,
// Tab and Shift+Tab stay inside it, Escape dismisses it, and the page behind takes no key meanwhile.
Rectangle {
    id: root
    width: 480
    height: 320
    color: Theme.bg

    Screenshot { id: shot }

    PressButton {
        id: behind
        objectName: "behind"
        x: 20
        y: 20
        text: "Restore"
        property int presses: 0
        onClicked: presses += 1
    }
    Component {
        id: sheetComponent
        ModalSheet {
            id: sheet
            property int dismissals: 0
            // As the model does: a dismissed question is no longer wanted.
            onDismissed: {
                dismissals += 1
                shown = false
            }
            FocusScope {
                objectName: "sheetContent"
                anchors.fill: parent
                focus: true
                implicitWidth: 260
                implicitHeight: 80
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    PressButton { objectName: "cancel"; focus: true; text: "Cancel" }
                    PressButton { objectName: "other"; text: "Empty Now"; kind: PressButton.Kind.Primary }
                }
            }
        }
    }
    Component { id: scrollerComponent; FocusScroller {} }
    // A menu command of the window behind, as the menu bar holds them: in a closed menu.
    Controls.Menu {
        Controls.Action {
            id: command
            shortcut: "Ctrl+1"
            property int activations: 0
            onTriggered: activations += 1
        }
    }

    TestCase {
        name: "ModalSheet"
        when: windowShown

        function init() {
            behind.presses = 0
            behind.forceActiveFocus(Qt.TabFocusReason)
        }
        function openSheet() {
            const sheet = createTemporaryObject(sheetComponent, root)
            verify(sheet)
            sheet.shown = true
            tryCompare(sheet, "opened", true)
            return sheet
        }
        function isInside(item, sheet) {
            for (let at = item; at; at = at.parent) {
                if (at === sheet.contentItem)
                    return true
            }
            return false
        }

        function test_opensOnItsCancelButton() {
            const sheet = openSheet()
            compare(root.Window.activeFocusItem.objectName, "cancel")
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                wait(30)
                shot.save(root.Window.contentItem, "modal-sheet-opened-" + (scheme === Appearance.Dark ? "dark" : "light"))
                tryCompare(shot, "saved", true)
            }
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function test_tabAndShiftTabStayInside_data() {
            return [{ tag: "Tab", modifiers: Qt.NoModifier }, { tag: "Shift+Tab", modifiers: Qt.ShiftModifier }]
        }
        function test_tabAndShiftTabStayInside(data) {
            const sheet = openSheet()
            const seen = []
            for (let press = 0; press < 6; ++press) {
                keyClick(Qt.Key_Tab, data.modifiers)
                const focus = root.Window.activeFocusItem
                verify(isInside(focus, sheet), "Tab " + (press + 1) + " left the sheet for " + focus)
                if (!seen.includes(focus.objectName))
                    seen.push(focus.objectName)
            }
            compare(seen.sort(), ["cancel", "other"])
        }

        function test_keysNeverReachThePageBehind() {
            const sheet = openSheet()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            compare(behind.presses, 0)
            verify(!behind.activeFocus)
            command.activations = 0
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(command.activations, 0)
            sheet.shown = false
            tryCompare(sheet, "opened", false)
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(command.activations, 1)
        }

        function test_escapeDismissesIt() {
            const sheet = openSheet()
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
            compare(sheet.dismissals, 1)
            // Closed because it is no longer wanted: that is no dismissal.
            sheet.shown = true
            tryCompare(sheet, "opened", true)
            sheet.shown = false
            tryCompare(sheet, "opened", false)
            compare(sheet.dismissals, 1)
        }
    }

    // A list scrolls whatever takes the keys wholly into view, also inside a list in a list.
    Flickable {
        id: outer
        x: 260
        y: 20
        width: 200
        height: 120
        clip: true
        contentHeight: column.height
        Column {
            id: column
            width: outer.width
            Repeater {
                model: 6
                PressButton { objectName: "outer" + index; width: 120; height: 40; text: "Outer " + index }
            }
            Flickable {
                id: inner
                width: outer.width
                height: 90
                clip: true
                contentHeight: innerColumn.height
                Column {
                    id: innerColumn
                    Repeater {
                        model: 5
                        PressButton { objectName: "inner" + index; width: 120; height: 40; text: "Inner " + index }
                    }
                }
            }
        }
    }

    // Stock controls take the keys on a press; the last shows only its top half.
    Flickable {
        id: clickList
        x: 20
        y: 180
        width: 200
        height: 100
        clip: true
        contentHeight: clickColumn.height
        Column {
            id: clickColumn
            width: clickList.width
            Repeater {
                model: 4
                Controls.Button {
                    id: stock
                    objectName: "stock" + index
                    width: 160
                    height: 40
                    text: "Stock " + index
                    property int clicks: 0
                    onClicked: clicks += 1
                    FocusRing { control: stock }
                }
            }
            // Focus that falls back to a scope when the control in it goes: taller than the list.
            FocusScope {
                id: fallback
                width: clickList.width
                height: 240
                PressButton { id: leaving; objectName: "leaving"; y: 200; text: "Remove" }
            }
        }
    }

    TestCase {
        name: "FocusScroller"
        when: windowShown

        function wholeIn(item, list) {
            const area = item.mapToItem(list, 0, 0, item.width, item.height)
            return area.y >= 0 && area.y + area.height <= list.height
        }

        function test_theFocusedControlIsScrolledWhollyIntoView_data() {
            return [{ tag: "Tab", modifiers: Qt.NoModifier }, { tag: "Shift+Tab", modifiers: Qt.ShiftModifier }]
        }
        function test_theFocusedControlIsScrolledWhollyIntoView(data) {
            const scroller = createTemporaryObject(scrollerComponent, root)
            verify(scroller)
            outer.contentY = 0
            inner.contentY = 0
            const start = data.modifiers === Qt.ShiftModifier ? "inner4" : "outer0"
            const first = findChild(outer, start)
            first.forceActiveFocus(Qt.TabFocusReason)
            let reached = 0
            for (let press = 0; press < 12; ++press) {
                const focus = root.Window.activeFocusItem
                const name = focus.objectName
                if (name.startsWith("inner")) {
                    verify(wholeIn(focus, inner), name + " is cut by the inner list")
                    verify(wholeIn(focus, outer), name + " is cut by the outer list")
                    reached += 1
                } else if (name.startsWith("outer")) {
                    verify(wholeIn(focus, outer), name + " is cut by the list")
                    reached += 1
                }
                keyClick(Qt.Key_Tab, data.modifiers)
            }
            verify(reached >= 10)
        }

        // A press on a half-hidden control moves nothing under the pointer, so the control keeps its click.
        function test_aClickScrollsNothing() {
            const scroller = createTemporaryObject(scrollerComponent, root)
            verify(scroller)
            clickList.contentY = 0
            const half = findChild(clickList, "stock2")
            verify(!wholeIn(half, clickList), "the fixture's control is wholly in view")
            // Where the press lands, a scroll that showed the whole control would leave the pointer off it.
            mouseClick(half, half.width / 2, 16)
            verify(half.activeFocus, "a press gives a stock button no keys")
            compare(clickList.contentY, 0)
            compare(half.clicks, 1)
            // Tab onward still scrolls what it reaches into view.
            keyClick(Qt.Key_Tab)
            const next = root.Window.activeFocusItem
            compare(next.objectName, "stock3")
            verify(wholeIn(next, clickList))
        }

        // Keys a click gave come back to their control from a sheet and scroll nothing: the user may have
        // scrolled away meanwhile. Keys Tab gave come back into view.
        function test_keysComingBackScrollOnlyWhereTheRingShows_data() {
            return [{ tag: "a click's", byClick: true }, { tag: "Tab's", byClick: false }]
        }
        function test_keysComingBackScrollOnlyWhereTheRingShows(data) {
            const scroller = createTemporaryObject(scrollerComponent, root)
            verify(scroller)
            clickList.contentY = 0
            const control = findChild(clickList, "stock0")
            if (data.byClick) {
                mouseClick(control)
            } else {
                findChild(clickList, "stock1").forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            }
            verify(control.activeFocus)
            // The wheel, away from the control.
            clickList.contentY = 200
            verify(!wholeIn(control, clickList))
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.shown = true
            tryCompare(sheet, "opened", true)
            // Answered as the keys came: by a click, or by a key.
            if (data.byClick)
                mouseClick(findChild(sheet.contentItem, "cancel"))
            else
                keyClick(Qt.Key_Space)
            sheet.shown = false
            tryCompare(sheet, "visible", false)
            // As the window's content, a focus scope this test has not, hands them back.
            control.forceActiveFocus(Qt.PopupFocusReason)
            if (data.byClick)
                compare(clickList.contentY, 200)
            else
                verify(wholeIn(control, clickList), "the control Tab reached stays out of view")
        }

        // Keys that fall back to an enclosing scope, because the control holding them went, move no list:
        // straight from the control, or out of a sheet answered by the keys meanwhile. No Tab reaches
        // the scope and no ring shows on it.
        function test_focusFallingBackScrollsNothing_data() {
            return [{ tag: "from the control", sheet: false }, { tag: "out of a closing sheet", sheet: true }]
        }
        function test_focusFallingBackScrollsNothing(data) {
            const scroller = createTemporaryObject(scrollerComponent, root)
            verify(scroller)
            leaving.enabled = true
            leaving.forceActiveFocus(Qt.TabFocusReason)
            verify(wholeIn(leaving, clickList))
            verify(!wholeIn(fallback, clickList), "the fixture's scope is wholly in view")
            const at = clickList.contentY
            if (data.sheet) {
                const sheet = createTemporaryObject(sheetComponent, root)
                sheet.shown = true
                tryCompare(sheet, "opened", true)
                leaving.enabled = false
                keyClick(Qt.Key_Escape)
                tryCompare(sheet, "visible", false)
                // As the window's content hands them back.
                fallback.forceActiveFocus(Qt.PopupFocusReason)
            } else {
                leaving.enabled = false
            }
            compare(root.Window.activeFocusItem, fallback)
            compare(clickList.contentY, at)
            leaving.enabled = true
        }
    }
}
