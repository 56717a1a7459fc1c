import QtQuick
import QtTest
import Sorvaline
import "../../quick"

Item {
    id: root
    width: 1000
    height: 700

    Screenshot { id: shot }

    ListModel {
        id: elements
        ListElement { name: "1" }
        ListElement { name: "2" }
        ListElement { name: "3" }
        ListElement { name: "4" }
        ListElement { name: "5" }
    }

    Component {
        id: gridComponent
        ExpandingCardGrid {
            width: 904
            model: elements
            card: Rectangle {
                readonly property string elementId: model.name
                objectName: "card" + model.name
                implicitHeight: 80
                color: Theme.surface
                border.color: Theme.border
                radius: 14
                ThemedText { anchors.centerIn: parent; text: parent.elementId }
            }
            panel: Rectangle {
                objectName: "openPanel"
                implicitHeight: 60
                color: Theme.accentTint
                radius: 8
            }
        }
    }
    // Cleanup cards whose rows arrive after the grid laid them out, as a scan's report does.
    property var cardRows: []
    function cleanContent(rows) {
        return { key: "group:developer", group: "developer", detailsSection: 2, title: "Developer tools",
                 bytes: 3600000000, sizeUnknown: false, status: "Your call", note: "", showsTrash: true,
                 tone: "safe", rows: rows, fractions: rows.map(() => 1 / rows.length) }
    }
    Component {
        id: cleanGridComponent
        ExpandingCardGrid {
            width: 472
            model: elements
            card: CleanCard {
                readonly property string elementId: model.name
                objectName: "card" + model.name
                offersDetails: true
                content: root.cleanContent(root.cardRows)
            }
        }
    }
    Component {
        id: highlightComponent
        Item {
            x: 40; y: 40; width: 200; height: 30
            property alias flash: flash
            property alias mark: focusMark
            FlashHighlight { id: flash; tint: Theme.green }
            FocusHighlight { id: focusMark; anchors.fill: parent }
        }
    }

    TestCase {
        name: "ExpandingCardGrid"
        when: windowShown

        // How long a state may take to come about on a machine busy with other work.
        readonly property int bound: 20000

        function init() { Motion.reduceMotion = false; Appearance.schemeOverride = Appearance.Light }
        // The grid lays its cards out after a change: waits until it has, from where `ready` says.
        function laidOut(ready, what) { tryVerify(ready, bound, what) }
        // Colour changes animate; a picture shows where they end.
        function save(item, name) {
            tryVerify(() => shot.settled(item), bound)
            shot.save(item, name)
            tryVerify(() => shot.saved, bound)
        }
        function cleanupTestCase() { Appearance.schemeOverride = Appearance.FollowDesktop }
        function card(grid, n) { return findChild(grid, "card" + n) }

        function test_the_panel_follows_the_row_of_its_card() {
            const grid = createTemporaryObject(gridComponent, root, { expanded: "4" })
            compare(grid.columns, 3)
            const panel = findChild(grid, "panel")
            laidOut(() => panel.visible && card(grid, 4).y > card(grid, 1).y, "the panel and the second row are not placed")
            // Rows (1 2 3), (4 5) and the panel under the second row; short rows keep the card width.
            compare(card(grid, 4).y, card(grid, 5).y)
            compare(card(grid, 4).width, card(grid, 1).width)
            verify(panel.visible)
            compare(panel.y, card(grid, 4).y + 80 + 16)
            const first4 = card(grid, 4)
            save(root, "grid-three-columns-light")
            grid.width = 700
            compare(grid.columns, 2)
            laidOut(() => card(grid, 3).y === card(grid, 4).y, "the third and fourth cards stand in different rows")
            // Rows (1 2), (3 4), panel, (5): the same card item and panel moved.
            compare(card(grid, 4), first4)
            compare(card(grid, 3).y, card(grid, 4).y)
            compare(panel.y, card(grid, 4).y + 96)
            compare(card(grid, 5).y, panel.y + 60 + 16)
            Appearance.schemeOverride = Appearance.Dark
            save(root, "grid-two-columns-dark")
        }

        // The lowest bucket row's bottom and the Details link's top, in the card's points.
        function rowsAndDetails(card) {
            let lowest = 0
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "bucketRow" && child.visible)
                        lowest = Math.max(lowest, child.mapToItem(card, 0, child.height).y)
                    walk(child)
                }
            }
            walk(card)
            const details = findChild(card, "detailsLink")
            return { lowest: lowest, details: details.mapToItem(card, 0, 0).y, detailsBottom: details.mapToItem(card, 0, details.height).y }
        }

        function test_every_drawn_card_holds_its_rows_when_they_arrive_after_a_resize() {
            root.cardRows = [{ part: "yourCall", title: "Your call", bytes: 2010000000 }]
            const grid = createTemporaryObject(cleanGridComponent, root)
            const first = card(grid, 1)
            tryVerify(() => first.height > 0 && first.height === first.implicitHeight)
            // Each frame the window draws, checked as it is drawn.
            const faults = []
            let frames = 0
            const check = () => {
                ++frames
                for (let n = 1; n <= elements.count; ++n) {
                    const drawn = card(grid, n)
                    const parts = rowsAndDetails(drawn)
                    if (drawn.height < drawn.implicitHeight || parts.details < parts.lowest
                            || parts.detailsBottom > drawn.height)
                        faults.push("card " + n + " at frame " + frames + ": " + drawn.height + " points for "
                                    + drawn.implicitHeight + ", rows end at " + parts.lowest
                                    + ", Details at " + parts.details)
                }
            }
            root.Window.window.frameSwapped.connect(check)
            try {
                grid.width = 992
                root.cardRows = [{ part: "yourCall", title: "Your call", bytes: 2010000000 },
                                 { part: "comesBack", title: "Comes back", bytes: 120000000 },
                                 { part: "inUse", title: "In use \u00b7 Worktrees, Docker", bytes: 1610000000 }]
                const after = frames
                tryVerify(() => frames > after + 2 && first.height === first.implicitHeight)
            } finally {
                root.Window.window.frameSwapped.disconnect(check)
            }
            compare(faults, [])
            for (const dark of [false, true]) {
                Appearance.schemeOverride = dark ? Appearance.Dark : Appearance.Light
                save(grid, "grid-cards-rows-after-resize-" + (dark ? "dark" : "light"))
            }
        }

        function test_an_unknown_expanded_element_opens_no_panel() {
            const grid = createTemporaryObject(gridComponent, root, { expanded: "9" })
            laidOut(() => grid.implicitHeight > 0, "the grid has no height")
            verify(!findChild(grid, "panel").visible)
            compare(grid.implicitHeight, 80 + 16 + 80)
        }

        function test_before_a_width_one_card_per_row() {
            compare(CardLook.columnCount(0, 16), 1)
            compare(CardLook.columnCount(607.9, 16), 1)
            compare(CardLook.columnCount(608, 16), 2)
        }

        function test_highlights() {
            const item = createTemporaryObject(highlightComponent, root)
            compare(item.flash.width, 216)
            compare(item.flash.height, 30)
            compare(item.flash.x, -8)
            compare(item.flash.color.a, 0)
            item.flash.isOn = true
            tryCompare(item.flash.color, "a", 1, bound)
            compare(item.mark.color.a, 0)
            item.mark.isFocused = true
            verify(Math.abs(item.mark.color.a - 0.09) < 0.01)
            Appearance.schemeOverride = Appearance.Dark
            verify(Math.abs(item.mark.color.a - 0.14) < 0.01)
        }
    }
}
