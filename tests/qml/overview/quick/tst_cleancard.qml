import QtQuick
import QtTest
import Sorvaline
import "../../quick"

Item {
    id: root
    width: 360
    height: 260

    Screenshot { id: shot }
    // A Tab stop ahead of the card, so that Tab's order through the card shows, not its wrapping.
    Item { id: stopBefore; objectName: "stopBefore"; width: 1; height: 1; activeFocusOnTab: true }

    readonly property var logs: ({
        key: "group:logs", group: "logs", detailsSection: 1, title: "Logs", bytes: 2400000000,
        sizeUnknown: false, status: "Safe to remove", note: "", showsTrash: true, tone: "safe",
        rows: [{ part: "safe", title: "Safe to remove", bytes: 1800000000 },
               { part: "inUse", title: "In use · Slack", bytes: 600000000 }],
        fractions: [0.75, 0.25]
    })
    readonly property var snapshots: ({
        key: "group:snapshots", group: "snapshots", detailsSection: 1, title: "Local snapshots", bytes: 0,
        sizeUnknown: true, status: "macOS clears this itself when space runs low. If you remove it now, it comes back right away.",
        note: "3 snapshots · part of 5 GB purgeable space", showsTrash: true, tone: "safe", rows: [], fractions: []
    })

    Component {
        id: cardComponent
        CleanCard { x: 20; y: 20; width: 320; offersDetails: true }
    }
    Component { id: spyComponent; SignalSpy {} }
    // A card far down a list, under a page of something else, and a control beside it.
    Component {
        id: listComponent
        Flickable {
            property alias card: listedCard
            property alias neighbour: neighbour
            anchors.fill: parent
            clip: true
            contentHeight: column.height
            FocusKeeper {}
            Column {
                id: column
                width: parent.width
                spacing: 12
                Item { width: 1; height: 600 }
                PressButton { id: neighbour; objectName: "neighbour"; x: 20; text: "Items (3)" }
                CleanCard { id: listedCard; x: 20; width: 320; offersDetails: true }
                Item { width: 1; height: 600 }
            }
        }
    }

    TestCase {
        name: "CleanCard"
        when: windowShown

        function init() {
            Motion.reduceMotion = false
            Appearance.schemeOverride = Appearance.Light
        }
        function cleanupTestCase() { Appearance.schemeOverride = Appearance.FollowDesktop }

        // How long a state may take to come about on a machine busy with other work.
        readonly property int bound: 20000
        // Until nothing under `item` moves by itself: a card turned, a colour changed.
        function settle(item) { tryVerify(() => shot.settled(item), bound, "still moving") }

        function spy(target, signalName) { return spyComponent.createObject(root, { target: target, signalName: signalName }) }
        function find(item, name) { return findChild(item, name) }

        function snap(card, name) {
            for (const dark of [false, true]) {
                Appearance.schemeOverride = dark ? Appearance.Dark : Appearance.Light
                settle(root)
                shot.save(root, "card-" + name + "-" + (dark ? "dark" : "light"))
                tryVerify(() => shot.saved, bound)
            }
            Appearance.schemeOverride = Appearance.Light
        }

        function test_phases_data() {
            return [
                { tag: "idle", content: root.logs, phase: { kind: "idle" } },
                { tag: "lifted", content: root.logs, phase: { kind: "lifted" } },
                { tag: "confirming-regular", content: root.logs,
                  phase: { kind: "confirming", plan: { kind: "regular", bytes: 1800000000, undoDays: 7 } } },
                { tag: "confirming-snapshots", content: root.snapshots,
                  phase: { kind: "confirming", plan: { kind: "hold", bytes: 0, undoDays: -1, onlySnapshots: true } } },
                { tag: "cleaning", content: root.logs, phase: { kind: "cleaning", done: 600000000, total: 1800000000, toGo: 1200000000 } },
                { tag: "finished", content: root.logs,
                  phase: { kind: "finished", undoable: true, lines: ["Moved to Quarantine · space returns in 7 days or with Empty Now"] } },
                { tag: "failed", content: root.logs, phase: { kind: "failed", message: "A scan is running. Nothing was removed. Try again when it finishes." } },
                { tag: "snapshots-idle", content: root.snapshots, phase: { kind: "idle" } },
            ]
        }
        function test_phases(data) {
            const card = createTemporaryObject(cardComponent, root, { content: data.content, phase: data.phase, reminder: "" })
            const details = find(card, "detailsLink")
            compare(details.visible, data.phase.kind === "idle")
            const back = find(card, "back")
            compare(back.isActive, data.phase.kind === "confirming")
            snap(card, data.tag)
        }

        function test_the_size_counts_down_while_cleaning() {
            const card = createTemporaryObject(cardComponent, root,
                { content: root.logs, phase: { kind: "cleaning", done: 1, total: 3, toGo: 2 } })
            const figure = find(card, "figure")
            compare(figure.value + " " + figure.unit, ByteText.format(2))
        }

        function test_the_back_answers_only_while_confirming() {
            const card = createTemporaryObject(cardComponent, root,
                { content: root.logs, phase: { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } } })
            const confirms = spy(card, "confirm")
            const cancels = spy(card, "cancel")
            settle(card)
            mouseClick(find(card, "removeButton"))
            compare(confirms.count, 1)
            compare(confirms.signalArguments[0][0], "group:logs")
            compare(confirms.signalArguments[0][1].bytes, 5)
            keyClick(Qt.Key_Escape)
            compare(cancels.count, 1)
            // After the card turns away, the back keeps its plan but takes no key and no click.
            card.phase = { kind: "idle" }
            settle(card)
            compare(find(card, "back").plan.bytes, 5)
            keyClick(Qt.Key_Escape)
            compare(cancels.count, 1)
            mouseClick(find(card, "removeButton"))
            compare(confirms.count, 1)
        }

        function test_only_the_active_back_takes_escape() {
            const active = createTemporaryObject(cardComponent, root,
                { content: root.logs, phase: { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: -1 } } })
            const idle = createTemporaryObject(cardComponent, root, { content: root.snapshots, phase: { kind: "idle" } })
            const activeCancels = spy(active, "cancel")
            const idleCancels = spy(idle, "cancel")
            keyClick(Qt.Key_Escape)
            compare(activeCancels.count, 1)
            compare(idleCancels.count, 0)
        }

        function test_a_snapshot_plan_holds_and_names_the_password() {
            const card = createTemporaryObject(cardComponent, root,
                { content: root.snapshots, phase: { kind: "confirming", plan: { kind: "hold", bytes: 0, undoDays: -1, onlySnapshots: true } } })
            const back = find(card, "back")
            verify(find(back, "sizeUnknown").visible)
            verify(find(back, "holdButton").visible)
            verify(!find(back, "removeButton").visible)
            compare(find(back, "firstLine").text, "Removing a snapshot asks for your administrator password each time.")
            card.phase = { kind: "confirming", plan: { kind: "hold", bytes: 10, undoDays: -1, onlySnapshots: false } }
            compare(find(back, "firstLine").text, "Removes these files from their folders.")
            compare(find(back, "secondLine").text, "This action does not go through Quarantine and cannot be undone.")
        }

        function test_finishing_squashes_and_flashes_and_failing_shakes() {
            const card = createTemporaryObject(cardComponent, root, { content: root.logs, phase: { kind: "cleaning", toGo: 3 } })
            card.phase = { kind: "finished", undoable: false, lines: ["Cleaned"] }
            compare(card.squashes, 1)
            verify(card.flashing)
            tryCompare(card, "flashing", false, 2000)
            card.phase = { kind: "failed", message: "No." }
            compare(card.shakes, 1)
            card.phase = { kind: "finished", undoable: false, lines: ["Cleaned"] }
            compare(card.squashes, 2)
        }

        function test_the_freed_label_belongs_to_the_flying_card() {
            const card = createTemporaryObject(cardComponent, root,
                { content: root.logs, phase: { kind: "finished", undoable: false, lines: ["Cleaned"] },
                  hasFlight: true, flightKey: "group:logs", flightBytes: 5000000, flightLanded: false })
            verify(find(card, "freedLabel").visible)
            compare(find(card, "freedLabel").text, "+" + ByteText.format(5000000))
            card.flightLanded = true
            verify(!find(card, "freedLabel").visible)
            card.flightLanded = false
            card.flightKey = "group:appCaches"
            verify(!find(card, "freedLabel").visible)
        }

        function test_trash_and_details() {
            const card = createTemporaryObject(cardComponent, root, { content: root.logs, phase: { kind: "idle" } })
            const trashes = spy(card, "trash")
            const details = spy(card, "details")
            waitForRendering(card)
            mouseClick(find(card, "detailsLink"))
            compare(details.count, 1)
            compare(details.signalArguments[0][0], 1)
            const trash = find(card, "trashControl")
            mouseClick(trash)
            compare(trashes.count, 1)
            compare(trashes.signalArguments[0][0], "group:logs")
            // While the card works, the trash shows but cannot be pressed.
            card.phase = { kind: "cleaning", toGo: 1 }
            verify(trash.visible && !trash.enabled)
            mouseClick(trash)
            compare(trashes.count, 1)
        }

        // The trash, "Details" and the confirm side are Tab stops that Space presses, in the order the
        // eye reads the card: the trash at the top before "Details" at the bottom. A card turned by the
        // keys puts them on its Cancel, and gives them back to the trash when it turns back.
        function test_the_keys_reach_details_trash_and_the_confirm_side() {
            const card = createTemporaryObject(cardComponent, root, { content: root.logs, phase: { kind: "idle" } })
            const trashes = spy(card, "trash")
            const details = spy(card, "details")
            const confirms = spy(card, "confirm")
            waitForRendering(card)
            const link = find(card, "detailsLink")
            const trash = find(card, "trashControl")
            verify(link.activeFocusOnTab && trash.activeFocusOnTab)
            stopBefore.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, trash)
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, link)
            keyClick(Qt.Key_Space)
            compare(details.count, 1)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(root.Window.activeFocusItem, trash)
            snap(card, "trash-focused")
            keyClick(Qt.Key_Space)
            compare(trashes.count, 1)
            // The view model turns the card.
            card.phase = { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } }
            tryCompare(root.Window, "activeFocusItem", find(card, "cancelButton"))
            snap(card, "turned-by-keys")
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, find(card, "removeButton"))
            keyClick(Qt.Key_Space)
            compare(confirms.count, 1)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            card.phase = { kind: "idle" }
            tryCompare(root.Window, "activeFocusItem", trash)
            // While it works, the trash takes no keys.
            card.phase = { kind: "cleaning", toGo: 1 }
            verify(!trash.activeFocusOnTab)
        }

        // A click gives the trash the keys, as a click on any control does, with no ring until the next
        // key; the card it turns takes them on its Cancel.
        function test_a_clicked_trash_takes_the_keys() {
            const card = createTemporaryObject(cardComponent, root, { content: root.logs, phase: { kind: "idle" } })
            const trash = find(card, "trashControl")
            tryVerify(() => trash.visible && trash.enabled)
            stopBefore.forceActiveFocus(Qt.TabFocusReason)
            mouseClick(trash)
            compare(root.Window.activeFocusItem, trash)
            card.phase = { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } }
            const cancel = find(card, "cancelButton")
            tryCompare(root.Window, "activeFocusItem", cancel)
            verify(!find(cancel, "focusRing").visible)
            card.phase = { kind: "idle" }
            tryCompare(root.Window, "activeFocusItem", trash)
        }

        // The ring around Cancel on a turned card, which is drawn a little larger: each side of it is
        // one unbroken line, its straight part in the column where its rounded ends meet it.
        function test_the_ring_on_a_turned_card_is_unbroken() {
            const card = createTemporaryObject(cardComponent, root, { content: root.logs, phase: { kind: "idle" } })
            waitForRendering(card)
            find(card, "trashControl").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            card.phase = { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } }
            const cancel = find(card, "cancelButton")
            tryCompare(root.Window, "activeFocusItem", cancel)
            tryVerify(() => card.flip === 180 && card.grow === card.pose.scale, bound)
            verify(card.grow !== 1, "the fixture's card is not scaled")
            const ring = find(cancel, "ring")
            verify(ring.visible)
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                settle(root)
                const image = grabImage(root)
                const area = ring.mapToItem(root, 0, 0, ring.width, ring.height)
                const radius = ring.radius * card.grow
                const ground = image.pixel(Math.floor(area.x) - 3, Math.floor(area.y + area.height / 2))
                const isRing = (x, y) => {
                    const c = image.pixel(x, y)
                    const d = (a, b) => Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b)
                    return d(c, Theme.focusRing) < d(ground, Theme.focusRing) / 2
                }
                // The outermost ring pixel of a row, from the left or from the right.
                const outer = (y, fromLeft) => {
                    for (let k = 0; k < 6; ++k) {
                        const x = fromLeft ? Math.floor(area.x) - 2 + k : Math.ceil(area.x + area.width) + 1 - k
                        if (isRing(x, y))
                            return x
                    }
                    return NaN
                }
                // A row of each rounded end just before it turns straight, which a circle leaves in the
                // straight part's column, and one in the middle.
                const rows = [Math.floor(area.y + radius) - 1, Math.round(area.y + area.height / 2),
                              Math.ceil(area.y + area.height - radius)]
                for (const fromLeft of [true, false]) {
                    const columns = rows.map(y => outer(y, fromLeft))
                    const side = (fromLeft ? "left" : "right") + (scheme === Appearance.Dark ? ", dark" : ", light")
                    verify(!columns.some(isNaN), "the " + side + " side has a gap: " + columns)
                    compare(columns[0], columns[1], "the " + side + " side steps where its top end meets it")
                    compare(columns[2], columns[1], "the " + side + " side steps where its bottom end meets it")
                }
            }
            Appearance.schemeOverride = Appearance.Light
        }

        // However it was turned, even out of sight, a card that turns comes wholly into view: the
        // rest of the page waits on it.
        function test_a_card_that_turns_comes_into_view_data() {
            return [{ tag: "from above", at: 0 }, { tag: "from below", at: 1e6 }]
        }
        function test_a_card_that_turns_comes_into_view(data) {
            const list = createTemporaryObject(listComponent, root)
            list.card.content = root.logs
            list.contentY = Math.min(data.at, list.contentHeight - list.height)
            waitForRendering(list)
            const shown = () => {
                const area = list.card.mapToItem(list, 0, 0, list.card.width, list.card.height)
                return area.y >= 0 && area.y + area.height <= list.height
            }
            verify(!shown(), "the fixture's card is in view")
            list.card.phase = { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } }
            tryVerify(shown, bound, "the turned card stays out of view")
            verify(!find(list.card, "cancelButton").activeFocus, "a card turned from elsewhere takes the keys")
        }

        // Remove pressed by the keys starts the cleanup, which leaves neither side able to take the
        // keys: they go to the nearest control on the page, with its ring.
        function test_remove_by_the_keys_leaves_the_keys_on_the_page() {
            const list = createTemporaryObject(listComponent, root)
            const card = list.card
            card.content = root.logs
            const confirms = spy(card, "confirm")
            list.contentY = list.neighbour.y - 20
            waitForRendering(list)
            find(card, "trashControl").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            card.phase = { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } }
            tryCompare(root.Window, "activeFocusItem", find(card, "cancelButton"))
            // Remove takes the keys once the card has turned far enough to show it.
            tryVerify(() => find(card, "removeButton").activeFocusOnTab)
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, find(card, "removeButton"))
            keyClick(Qt.Key_Space)
            compare(confirms.count, 1)
            card.phase = { kind: "cleaning", toGo: 1 }
            tryCompare(root.Window, "activeFocusItem", list.neighbour)
            verify(find(list.neighbour, "focusRing").visible)
            snap(list, "remove-by-keys-hands-on")
        }

        function test_reduce_motion_cross_fades_and_keeps_bits_off() {
            Motion.reduceMotion = true
            const card = createTemporaryObject(cardComponent, root,
                { content: root.logs, phase: { kind: "confirming", plan: { kind: "regular", bytes: 5, undoDays: 7 } } })
            compare(card.pose.flipDegrees, 0)
            compare(card.pose.scale, 1)
            compare(card.pose.shadowRadius, 18)
            tryCompare(find(card, "front"), "opacity", 0)
            tryCompare(find(card, "back"), "opacity", 1)
            card.phase = { kind: "cleaning", toGo: 1 }
            verify(!find(card, "fallingBits").visible)
            Motion.reduceMotion = false
        }
    }
}
