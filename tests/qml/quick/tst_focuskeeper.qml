import QtQuick
import QtQuick.Controls as Controls
import QtTest
import Sorvaline

// The keys stay on the page when the control holding them goes away after it acted: they go to the
// nearest control that remains, with its ring, and the next Tab goes on from there. Keys a click gave
// and a control removed with its page are left alone; a sheet's own keys come back to where it was
// opened from, or next to it when that control can no longer take them.
Rectangle {
    id: root
    width: 520
    height: 300
    color: Theme.bg

    Screenshot { id: shot }

    Component {
        id: pageComponent
        FocusScope {
            id: page
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias first: first
            property alias middle: middle
            property alias last: last
            property alias stock: stock
            property alias gone: gone
            property alias sheet: sheet
            property int confirmations: 0
            FocusKeeper {}
            // Placed, not laid out, so that nothing moves when one hides: the last is the nearer.
            PressButton { id: first; objectName: "first"; x: 20; y: 20; width: 80; text: "Restore" }
            // What acts and then can no longer take the keys: a disabled, hidden or removed control.
            PressButton { id: middle; objectName: "middle"; x: 140; y: 20; width: 100; text: "Empty Now…"; kind: PressButton.Kind.Primary }
            PressButton { id: last; objectName: "last"; x: 250; y: 20; width: 110; text: "Show in Folder" }
            // A stock control, which a click gives the keys.
            Controls.Button { id: stock; objectName: "stock"; x: 20; y: 80; text: "Stock" }
            Loader {
                id: gone
                x: 20
                y: 140
                sourceComponent: PressButton { objectName: "removable"; text: "Removable" }
            }
            PressButton { objectName: "far"; x: 400; y: 250; text: "Far" }
            // Rows a list removes once they acted, such as restored entries.
            property int rows: 3
            Column {
                x: 300
                y: 80
                spacing: 4
                Repeater {
                    model: page.rows
                    PressButton { objectName: "row" + index; text: "Restore " + index }
                }
            }
            ModalSheet {
                id: sheet
                onDismissed: shown = false
                FocusScope {
                    anchors.fill: parent
                    focus: true
                    implicitWidth: 240
                    implicitHeight: 70
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        PressButton { objectName: "sheetCancel"; focus: true; text: "Cancel"; onClicked: sheet.shown = false }
                        PressButton {
                            objectName: "sheetConfirm"
                            text: "I understand, delete"
                            kind: PressButton.Kind.Primary
                            onClicked: {
                                page.confirmations += 1
                                sheet.shown = false
                            }
                        }
                    }
                }
            }
        }
    }

    TestCase {
        name: "FocusKeeper"
        when: windowShown

        // A page goes a little after its test; until then its controls would stand where the next
        // test's do.
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            for (let i = 0; i < root.children.length; ++i) {
                if (root.children[i].objectName === "keeperPage")
                    root.children[i].visible = false
            }
        }

        function focusName() {
            const item = root.Window.activeFocusItem
            return item ? item.objectName : ""
        }
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            return ring !== null && ring.visible
        }
        function makePage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        // Disabled or hidden after it acted, the control hands the keys to its nearest neighbour, which
        // shows its ring; Tab goes on from there.
        function test_keysGoToTheNearestControl_data() {
            return [{ tag: "disabled", leave: item => item.enabled = false },
                    { tag: "hidden", leave: item => item.visible = false }]
        }
        function test_keysGoToTheNearestControl(data) {
            const page = makePage()
            page.middle.forceActiveFocus(Qt.TabFocusReason)
            data.leave(page.middle)
            tryVerify(() => focusName() === "last", 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem), "the control the keys went to shows no ring")
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                wait(30)
                shot.save(root, "focus-keeper-" + data.tag + (scheme === Appearance.Dark ? "-dark" : "-light"))
                tryCompare(shot, "saved", true)
            }
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "first")
        }

        // A row removed from its list hands the keys to the nearest row left.
        function test_aRemovedRowHandsTheKeysOn() {
            const page = makePage()
            findChild(page, "row1").forceActiveFocus(Qt.TabFocusReason)
            page.rows = 1
            tryVerify(() => focusName() === "row0", 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem))
        }

        // Keys a click gave stay where they fall; so do the keys of a control removed with its page.
        function test_nothingIsHandedOnAfterAClickOrARemoval() {
            const page = makePage()
            mouseClick(page.stock)
            verify(page.stock.activeFocus, "a click gives a stock button no keys")
            page.stock.enabled = false
            wait(50)
            verify(!root.Window.activeFocusItem || !root.Window.activeFocusItem.activeFocusOnTab,
                   "the keys a click gave went on to " + focusName())

            const removable = findChild(page.gone, "removable")
            removable.forceActiveFocus(Qt.TabFocusReason)
            page.gone.active = false
            wait(50)
            verify(!root.Window.activeFocusItem || !root.Window.activeFocusItem.activeFocusOnTab,
                   "the keys of a removed control went on to " + focusName())
        }

        // A sheet confirmed by the keys closes; its keys go back to where it was opened from, or, when
        // that control acted and can no longer take them, to its nearest neighbour.
        function test_aClosedSheetsKeysComeBack_data() {
            return [{ tag: "opener still there", disables: false, expected: "middle" },
                    { tag: "opener disabled", disables: true, expected: "last" }]
        }
        function test_aClosedSheetsKeysComeBack(data) {
            const page = makePage()
            page.middle.forceActiveFocus(Qt.TabFocusReason)
            page.sheet.shown = true
            tryCompare(page.sheet, "opened", true)
            compare(focusName(), "sheetCancel")
            keyClick(Qt.Key_Tab)
            compare(focusName(), "sheetConfirm")
            if (data.disables)
                page.middle.enabled = false
            keyClick(Qt.Key_Space)
            compare(page.confirmations, 1)
            tryCompare(page.sheet, "visible", false)
            tryVerify(() => focusName() === data.expected, 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem))
        }
    }
}
