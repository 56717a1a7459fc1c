import QtQuick
import QtTest
import Sorvaline

// A group of choices is one Tab stop: Tab lands on the chosen member (the first while none is), the
// arrow keys along the group choose the neighbour and take the keys with them, and the ends stay put.
Rectangle {
    id: root
    width: 420
    height: 200
    color: Theme.bg

    // A stop before the group, the group and a stop after it. `owner` makes the choices the group asks
    // for, as a page model does; it may refuse them.
    Component {
        id: scene
        Item {
            id: owner
            property int chosen: 1
            property bool vertical: false
            property bool refuses: false
            property var asked: []
            property alias group: keys
            anchors.fill: parent
            Rectangle { objectName: "before"; width: 20; height: 20; activeFocusOnTab: true }
            Grid {
                id: members
                y: 30
                columns: owner.vertical ? 1 : 4
                KeyGroup {
                    id: keys
                    memberAt: index => rows.itemAt(index)
                    count: 4
                    chosen: owner.chosen
                    vertical: owner.vertical
                    onChoose: index => {
                        owner.asked = owner.asked.concat([index])
                        if (!owner.refuses)
                            owner.chosen = index
                    }
                }
                Repeater {
                    id: rows
                    model: 4
                    Rectangle {
                        required property int index
                        objectName: "member" + index
                        width: 40
                        height: 20
                        activeFocusOnTab: keys.isTabStop(index, activeFocus)
                        Keys.onPressed: event => keys.keyPressed(event, index)
                    }
                }
            }
            Rectangle { objectName: "after"; y: 150; width: 20; height: 20; activeFocusOnTab: true }
        }
    }

    TestCase {
        name: "KeyGroup"
        when: windowShown

        function focusName() { return root.Window.activeFocusItem ? root.Window.activeFocusItem.objectName : "" }
        function make(properties) {
            const owner = createTemporaryObject(scene, root, properties)
            findChild(owner, "before").forceActiveFocus(Qt.TabFocusReason)
            return owner
        }

        function test_tabLandsOnTheChosenMemberAndLeavesAfterIt_data() {
            return [{ tag: "second chosen", chosen: 1, stop: "member1" },
                    { tag: "last chosen", chosen: 3, stop: "member3" },
                    { tag: "none chosen", chosen: -1, stop: "member0" }]
        }
        function test_tabLandsOnTheChosenMemberAndLeavesAfterIt(data) {
            make({ chosen: data.chosen })
            keyClick(Qt.Key_Tab)
            compare(focusName(), data.stop)
            keyClick(Qt.Key_Tab)
            compare(focusName(), "after")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), data.stop)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "before")
        }

        // Each press chooses the neighbour and the keys go with the choice; past an end nothing moves.
        function test_arrowsAlongTheGroupChoose_data() {
            return [{ tag: "across", vertical: false, back: Qt.Key_Left, on: Qt.Key_Right, across: Qt.Key_Down },
                    { tag: "down", vertical: true, back: Qt.Key_Up, on: Qt.Key_Down, across: Qt.Key_Right }]
        }
        function test_arrowsAlongTheGroupChoose(data) {
            const owner = make({ vertical: data.vertical })
            keyClick(Qt.Key_Tab)
            keyClick(data.on)
            compare(owner.chosen, 2)
            compare(focusName(), "member2")
            keyClick(data.on)
            compare(focusName(), "member3")
            keyClick(data.on)
            compare(owner.chosen, 3)
            compare(focusName(), "member3")
            for (let press = 0; press < 4; ++press)
                keyClick(data.back)
            compare(owner.chosen, 0)
            compare(focusName(), "member0")
            compare(owner.asked, [2, 3, 2, 1, 0])
            // The other direction and a held Ctrl are not the group's.
            keyClick(data.across)
            keyClick(data.on, Qt.ControlModifier)
            compare(owner.chosen, 0)
            compare(owner.asked.length, 5)
            // And Tab still leaves the group at once.
            keyClick(Qt.Key_Tab)
            compare(focusName(), "after")
        }

        // A choice the owner refuses leaves the keys on the chosen member, the group's one stop.
        function test_aRefusedChoiceKeepsTheKeysWhereTheyWere() {
            const owner = make({ refuses: true })
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Right)
            compare(owner.asked, [2])
            compare(owner.chosen, 1)
            compare(focusName(), "member1")
        }

        // A choice made another way (a click, a shortcut) takes the keys along while the group has them,
        // and leaves them where they are when it has not; the old member is no stop any more.
        function test_theKeysFollowAChoiceMadeElsewhere() {
            const owner = make({})
            keyClick(Qt.Key_Tab)
            owner.chosen = 3
            compare(focusName(), "member3")
            verify(!findChild(owner, "member1").activeFocusOnTab)
            keyClick(Qt.Key_Tab)
            compare(focusName(), "after")
            owner.chosen = 0
            compare(focusName(), "after")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "member0")
        }

        // None chosen: the first member is the stop, and Down from it chooses the second.
        function test_fromNoChoiceTheArrowsStartAtTheFirst() {
            const owner = make({ chosen: -1, vertical: true })
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            compare(owner.chosen, 1)
            compare(focusName(), "member1")
        }
    }
}
