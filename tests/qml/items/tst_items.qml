import QtQuick
import QtTest
import Sorvaline
import "../quick"

// The item pages in each state the user meets, their rows and the confirmation sheet, with
// screenshots in light and dark.
Item {
    id: root
    width: 1100
    height: 760

    Screenshot { id: shot }

    Component {
        id: agentsPage
        AgentsView {
            width: root.width
            height: root.height
            section: "aiApps"
            filters: harness.filters
            title: "Apps and AI"
            systemImage: "rodaruzs"
            scan: harness.scan
            actions: harness.actions
            focusItemID: ""
            focusSerial: 0
        }
    }
    Component {
        id: developerPage
        DeveloperToolsView {
            width: root.width
            height: root.height
            scan: harness.scan
            actions: harness.actions
            focusItemID: ""
            focusSerial: 0
        }
    }
    // The row draws no background of its own: it sits on the page's colour, as in a list.
    Component {
        id: rowComponent
        Rectangle {
            property alias row: itemRow
            color: Theme.bg
            width: 900
            height: itemRow.height
            ItemRow { id: itemRow; width: 900 }
        }
    }
    // Calls `probe` on every tick, to follow an animation frame by frame.
    Component {
        id: sampler
        Timer {
            property var probe
            interval: 1
            repeat: true
            running: true
            onTriggered: probe()
        }
    }
    Component { id: scrollerComponent; FocusScroller {} }
    Component {
        id: sheetComponent
        ConfirmActionSheet { parent: root }
    }
    // The sheet as a window of a given width shows it: over the window's ground, centred.
    Component {
        id: sheetInWindowComponent
        Rectangle {
            property alias sheet: windowSheet
            property var request: ({})
            height: windowSheet.height + 80
            color: Theme.bg
            ConfirmActionSheet {
                id: windowSheet
                anchors.centerIn: parent
                request: parent.request
            }
        }
    }

    readonly property var aiItems: [
        { id: "desk-cache", source: "claudeDesktop", title: "Claude Desktop cache", size: 1200000000, days: 3,
          paths: [Qt.resolvedUrl(".").toString().replace("file://", "") + "Cache"] },
        { id: "desk-logs", source: "claudeDesktop", title: "Old conversations export", size: 300000000, days: 200,
          action: "quarantine" },
        { id: "cursor-index", source: "cursor", title: "Cursor index", size: 800000000, days: 40 },
        { id: "code-session", source: "claudeCode", title: "Session history", size: 90000000, days: 1,
          locked: true, lockReason: "Claude Code is running." }
    ]
    readonly property var developerItems: [
        { id: "derived", source: "xcode", title: "DerivedData", size: 5300000000, days: 12 },
        { id: "image", source: "docker", title: "postgres:14", size: 0, action: "command", irreversible: true },
        { id: "wt-a", source: "worktrees", title: "feature-login", size: 200000000, origin: "cursor", action: "quarantine" },
        { id: "wt-b", source: "worktrees", title: "fix-crash", size: 100000000, origin: "claudeCode", action: "quarantine" },
        { id: "wt-c", source: "worktrees", title: "spike", size: 50000000, action: "quarantine" }
    ]

    // One tool of each kind of cleanup: a regular one (Xcode), one that must be held because it cannot
    // be undone (Docker) and one whose items sit under origin headers (worktrees).
    readonly property var toolItems: developerItems.concat([
        { id: "build-cache", source: "docker", title: "Build cache", size: 2100000000, days: 30, irreversible: true }
    ])

    // Enough rows in one card that the list must scroll to show the last.
    readonly property var moreAiItems: [0, 1, 2, 3, 4, 5, 6, 7].map(i => (
        { id: "cursor-" + i, source: "cursor", title: "Cursor workspace " + i, size: 70000000 - i * 1000000, days: 50 }))
        .concat([{ id: "cursor-old", source: "cursor", title: "Cursor old workspace", size: 1000, days: 2 }])

    function scanWith(items) {
        harness.setItems(items)
        harness.startScan()
        tests.tryVerify(() => !harness.isScanning(), 5000)
    }

    TestCase {
        id: tests
        name: "ItemPages"
        when: windowShown

        function init() { Appearance.schemeOverride = Appearance.Light }
        function cleanupTestCase() { Appearance.schemeOverride = Appearance.FollowDesktop }

        function snap(item, name) {
            for (const scheme of [["light", Appearance.Light], ["dark", Appearance.Dark]]) {
                Appearance.schemeOverride = scheme[1]
                tryVerify(() => shot.settled(item), 5000)
                verify(shot.save(item, name + "-" + scheme[0]))
                tryVerify(() => shot.saved, 3000)
            }
            Appearance.schemeOverride = Appearance.Light
        }

        // WCAG contrast of a colour drawn over an opaque ground.
        function contrast(colour, ground) {
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
            const a = colour.a
            const drawn = Qt.rgba(colour.r * a + ground.r * (1 - a), colour.g * a + ground.g * (1 - a),
                                  colour.b * a + ground.b * (1 - a), 1)
            const l1 = luminance(drawn), l2 = luminance(ground)
            return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
        }

        function test_1_agentsPageStates() {
            const page = createTemporaryObject(agentsPage, root)
            verify(page)
            const empty = findChild(page, "emptyView")
            verify(empty.visible)
            compare(findChild(empty, "description").text, "Items appear here after a scan.")
            verify(!findChild(page, "filterBar").visible)
            verify(!findChild(page, "selectionBar").visible)
            snap(page, "agents-no-report")

            harness.setItems([])
            harness.hold(true)
            harness.startScan()
            tryVerify(() => harness.isScanning())
            compare(findChild(empty, "description").text, "Scanning. Items appear when the scan finishes.")
            snap(page, "agents-scanning")
            harness.hold(false)
            tryVerify(() => !harness.isScanning(), 5000)
            compare(findChild(empty, "description").text, "Nothing found here in the last scan.")
            snap(page, "agents-nothing-found")

            scanWith(root.aiItems)
            verify(!empty.visible)
            verify(findChild(page, "filterBar").visible)
            verify(findChild(page, "totals").visible)
            verify(findChild(page, "selectionBar").visible)
            page.model.toggleCard("claudeDesktop")
            tryVerify(() => findChild(page, "row:desk-cache") !== null)
            // The figures roll to their values and the chevron turns before the picture is taken.
            snap(page, "agents-full")

            harness.select(["desk-cache", "cursor-index"])
            page.model.setAgeFilter(180)
            compare(harness.selection(), [])
            page.model.setAgeFilter(365)
            tryVerify(() => findChild(page, "filteredEmpty").visible)
            verify(findChild(page, "filterBar").visible)
            snap(page, "agents-filtered-empty")
            // The bar's "Clear filters" reads as a link, not as disabled text.
            const clear = findChild(page, "clearFilters")
            verify(clear.visible && clear.enabled)
            verify(clear.contentItem.font.underline)
            mouseClick(findChild(page, "clearFiltersButton"))
            verify(!findChild(page, "filteredEmpty").visible)
            compare(page.model.filterActive, false)
        }

        function test_2_developerPage() {
            harness.setDeveloperMode(false)
            scanWith([])
            const page = createTemporaryObject(developerPage, root)
            const empty = findChild(page, "emptyView")
            compare(findChild(empty, "description").text,
                    "Developer mode is off. Turn it on in Settings to include these tools in the next scan.")
            snap(page, "developer-mode-off")
            harness.setDeveloperMode(true)
            compare(findChild(empty, "description").text, "Nothing found here in the last scan.")
            verify(!findChild(page, "sourceNotes").visible)

            // A report Docker printed but nobody can read: said where Docker's card would be, with or
            // without cards, above them.
            harness.setNotes("docker", ["Docker's disk usage report could not be read."])
            scanWith([])
            const note = findChild(page, "sourceNote:docker")
            verify(note && note.visible)
            compare(note.text, "Docker: Docker's disk usage report could not be read.")
            verify(empty.visible)
            snap(page, "developer-docker-note")
            scanWith(root.developerItems.filter(item => item.source !== "docker"))
            verify(findChild(page, "sourceNotes").visible)
            const shown = findChild(page, "sourceNote:docker")
            const firstCard = findChild(page, "toolCard:xcode")
            verify(shown && firstCard)
            verify(shown.mapToItem(page, 0, shown.height).y <= firstCard.mapToItem(page, 0, 0).y)
            snap(page, "developer-docker-note-with-cards")
            harness.setNotes("docker", [])

            scanWith(root.developerItems)
            page.model.toggleCard("worktrees")
            const names = ["row:wt-b", "row:wt-a", "row:wt-c"]
            tryVerify(() => names.every(name => findChild(page, name) !== null))
            const rows = names.map(name => findChild(page, name))
            tryVerify(() => rows[0].mapToItem(page, 0, 0).y < rows[1].mapToItem(page, 0, 0).y
                            && rows[1].mapToItem(page, 0, 0).y < rows[2].mapToItem(page, 0, 0).y, 3000)
            snap(page, "developer-worktrees-open")
        }

        function test_3_focusOpensAndCentresTheRow() {
            scanWith(root.aiItems.concat(root.moreAiItems))
            const page = createTemporaryObject(agentsPage, root)
            page.height = 420
            page.model.setAgeFilter(90)
            page.focusItemID = "cursor-3"
            page.focusSerial = 1
            compare(page.model.filterActive, false)
            compare(page.model.expanded, "cursor")
            const list = findChild(page, "list")
            verifyCentred(page, list, "row:cursor-3", true)
            snap(page, "agents-focused")

            // Another section's item leaves the open card and the scroll position as they were.
            const before = list.contentY
            const requests = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'scrollRequested' }", root)
            requests.target = page.model
            page.focusItemID = "derived"
            page.focusSerial = 2
            // The request is handled as it comes: no scroll was asked for, so none follows.
            compare(requests.count, 0)
            compare(page.model.expanded, "cursor")
            compare(list.contentY, before)

            // The same item asked for again after the user scrolled away is brought back.
            list.contentY = 0
            page.focusItemID = "cursor-3"
            page.focusSerial = 3
            verifyCentred(page, list, "row:cursor-3", true)

            // The last row cannot reach the middle: the list stops at its end.
            page.focusItemID = "cursor-old"
            page.focusSerial = 4
            verifyCentred(page, list, "row:cursor-old", false)
            tryCompare(list, "contentY", list.contentHeight - list.height)
        }

        function test_3b_aRequestPendingWhenThePageOpensIsHonoured() {
            scanWith(root.aiItems.concat(root.moreAiItems))
            const page = createTemporaryObject(agentsPage, root, { focusItemID: "cursor-3", focusSerial: 5 })
            page.height = 420
            compare(page.model.expanded, "cursor")
            verifyCentred(page, findChild(page, "list"), "row:cursor-3", true)
        }

        function verifyCentred(page, list, rowName, middle) {
            tryVerify(() => list.contentY > 0, 3000)
            const row = findChild(page, rowName)
            verify(row)
            // Once the scroll settles the row's middle is the list's middle, or the list stands at its end.
            tryVerify(() => {
                const centre = row.mapToItem(list, 0, row.height / 2).y
                return middle ? Math.abs(centre - list.height / 2) < 2
                              : Math.abs(list.contentY - (list.contentHeight - list.height)) < 1
            }, 3000)
            const centre = row.mapToItem(list, 0, row.height / 2).y
            verify(centre > 0 && centre < list.height)
        }

        function test_4_rowParts() {
            const paths = ["/opt/a", "/opt/b", "/opt/c"]
            const holder = createTemporaryObject(rowComponent, root)
            const row = holder.row
            Object.assign(row, {
                item: { title: "Cache", symbol: "cpu", pathText: "/opt/a and 2 more", sizeText: "Size unknown",
                        actionable: true, splitPart: "safe", showsBucketTag: true, showsBadge: true, stripeColor: "#34C27A",
                        what: "w", ifRemoved: "r", hasHowToRegain: false },
                isEnabled: false })
            verify(findChild(row, "bucketTag").visible)
            row.width = 620
            verify(findChild(row, "bucketTag").visible)
            row.width = 619.5
            verify(!findChild(row, "bucketTag").visible)
            row.width = 900
            compare(findChild(row, "path").text, "/opt/a and 2 more")
            verify(!findChild(row, "lastUsed").visible)
            let toggles = 0
            row.toggled.connect(() => ++toggles)
            mouseClick(findChild(row, "checkbox"))
            compare(toggles, 0)
            row.isEnabled = true
            mouseClick(findChild(row, "checkbox"))
            compare(toggles, 1)
            verify(!row.isSelected)
            // The empty box's outline stands out from the grounds rows sit on, in both appearances.
            const box = findChild(row, "checkbox").indicator
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                for (const ground of [Theme.bg, Theme.surface, Theme.inset]) {
                    const ratio = contrast(box.border.color, ground)
                    verify(ratio >= 3, "outline " + box.border.color + " on " + ground + ": " + ratio.toFixed(2))
                }
            }
            Appearance.schemeOverride = Appearance.Light
            mouseClick(findChild(row, "details"))
            verify(findChild(row, "explanation").visible)
            compare(findChild(row, "details").isExpanded, true)
            snap(holder, "item-row-expanded")
        }

        // A row refused for the reason its lock line gives says it once; another reason shows beside the lock.
        function test_4b_aRefusalForTheLockReasonShowsOnce() {
            const lock = "Containers use this image. Remove those containers first to make it available."
            const holder = createTemporaryObject(rowComponent, root)
            const row = holder.row
            Object.assign(row, {
                item: { title: "Docker image run:1, run:latest", symbol: "cube.box", pathText: "", sizeText: "800 MB",
                        actionable: false, hasLockReason: true, lockReason: lock, showsBadge: true,
                        what: "w", ifRemoved: "r", hasHowToRegain: false },
                status: { kind: "failed", message: lock } })
            verify(findChild(row, "lockReason").visible)
            verify(!findChild(row, "rowStatus").visible)
            snap(holder, "item-row-locked-refusal")
            const kept = "Docker removed the tag run:1. Docker kept run:latest: a container uses it."
            row.status = { kind: "failed", message: kept }
            verify(findChild(row, "rowStatus").visible)
            compare(findChild(row, "statusText").text, kept)
            verify(findChild(row, "lockReason").visible)
            snap(holder, "item-row-locked-docker-kept")
        }

        function test_5_confirmationSheet() {
            harness.requestConfirmation(3, true)
            const request = ItemTexts.confirmRequest(harness.actions)
            compare(request.title.indexOf("Apply to 4 items"), 0)
            const sheet = createTemporaryObject(sheetComponent, root, { request: request })
            let confirms = 0, cancels = 0
            sheet.confirmed.connect(() => ++confirms)
            sheet.cancelled.connect(() => ++cancels)
            sheet.forceActiveFocus()
            verify(sheet.activeFocus)
            // The keys start on "Cancel", and it shows that it has them once the window shows where the
            // keys are, as the modal layer does when it opens.
            InputWatch.showFocus()
            const cancel = findChild(sheet, "cancel")
            verify(cancel.activeFocus)
            verify(findChild(cancel, "focusRing").visible)
            verify(!findChild(findChild(sheet, "confirm"), "focusRing").visible)
            compare(sheet.width, 520)
            verify(!findChild(sheet, "listScroller").interactive)
            verify(findChild(sheet, "reminder").visible)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(confirms, 0)
            keyClick(Qt.Key_Escape)
            compare(cancels, 1)
            snap(sheet, "confirm-sheet-three")

            harness.requestConfirmation(6, false)
            sheet.request = ItemTexts.confirmRequest(harness.actions)
            tryVerify(() => findChild(sheet, "listScroller").interactive)
            verify(findChild(sheet, "irreversibleList").height <= 280)
            verify(!findChild(sheet, "reminder").visible)
            mouseClick(findChild(sheet, "confirm"))
            compare(confirms, 1)
            mouseClick(findChild(sheet, "cancel"))
            compare(cancels, 2)
            snap(sheet, "confirm-sheet-scrolling")
            harness.actions.cancelConfirm()
            compare(ItemTexts.confirmRequest(harness.actions).title, undefined)
        }

        // Long titles are cut with an ellipsis; the badge and the size beside them stay whole and apart.
        function test_5b_longTitlesLeaveTheBadgeAndSizeWhole() {
            const many = []
            for (let i = 1; i <= 30; ++i)
                many.push("many:" + i)
            const row = (title, size) => ({ title: title, sizeText: size, ifRemoved: "docker image rm deletes this image directly.",
                                            hasHowToRegain: false, howToRegain: "" })
            const request = { title: "Apply to 4 items, 1.56 GB", irreversible: [
                row("Docker image localhost:5000/team/app:1.0-rc_1, localhost:5000/team/app:stable", "1.2 GB"),
                row("Docker image " + many.join(", "), "0 bytes"),
                row("Docker image registry.internal.example-company.com:5000/platform/backend/payments-service:2024.05.1", "357.2 MB"),
                row("Docker image alpine:3.19", "7.8 MB") ] }
            for (const width of [1280, 760]) {
                const host = createTemporaryObject(sheetInWindowComponent, root, { width: width, request: request })
                const lines = findAllChildren(host.sheet, "titleLine")
                compare(lines.length, 4)
                for (let i = 0; i < lines.length; ++i) {
                    const line = lines[i]
                    const title = findChild(line, "itemTitle"), badge = findChild(line, "badge"), size = findChild(line, "size")
                    verify(line.width > 0)
                    // The size is all there, at the line's end, and the badge sits whole between title and size.
                    compare(size.width, size.implicitWidth)
                    fuzzyCompare(size.x + size.width, line.width, 0.5)
                    verify(badge.visible && badge.width > 0)
                    verify(badge.x >= title.x + title.width, "the badge overlaps the title of row " + i)
                    verify(badge.x + badge.width <= size.x, "the badge runs under the size of row " + i + " at " + width)
                    verify(title.x + title.width <= size.x)
                    compare(title.truncated, i < 3, "row " + i + " is cut: " + title.truncated)
                }
                snap(host, "confirm-sheet-long-titles-" + width)
            }
        }

        function findAllChildren(item, name) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    found.push(child)
                found = found.concat(findAllChildren(child, name))
            }
            return found
        }

        function toolRow(page, source) { return findChild(page, "toolCard:" + source) }
        function cardOf(page, source) { return findChild(toolRow(page, source), "card") }
        function bottomOf(item, page) { return item.mapToItem(page, 0, item.height).y }

        function test_6_toolCardsOpenAndClose() {
            harness.setDeveloperMode(true)
            scanWith(root.toolItems)
            const page = createTemporaryObject(developerPage, root)
            const grid = findChild(page, "toolCards")
            tryCompare(grid, "count", 3)
            // The grid places its cards a turn after they come.
            tryVerify(() => grid.laidOutHeight > 0)
            // Each tool is the overview's cleanup card, keyed and titled by its source.
            const xcode = cardOf(page, "xcode")
            compare(xcode.content.key, "source:xcode")
            compare(xcode.content.title, "Xcode")
            compare(xcode.offersDetails, false)
            verify(findChild(xcode, "trashControl").visible)
            compare(findChild(toolRow(page, "worktrees"), "disclosure").count, 3)
            compare(findChild(toolRow(page, "worktrees"), "disclosure").Accessible.name, "Items (3)")
            const cards = ["xcode", "docker", "worktrees"].map(s => toolRow(page, s))
            compare(cards[0].y, cards[1].y)
            verify(cards[1].x > cards[0].x)
            verify(!findChild(page, "toolPanel"))

            // A tap on the card's face opens it; the panel sits under the row, and the card is outlined.
            mouseClick(xcode, 40, 20)
            compare(page.model.expanded, "xcode")
            tryVerify(() => findChild(page, "row:derived") !== null)
            const panel = findChild(page, "toolPanel")
            tryVerify(() => panel.visible && panel.mapToItem(page, 0, 0).y > bottomOf(cards[0], page))
            verify(findChild(cards[0], "outline").visible)
            verify(!findChild(cards[1], "outline").visible)
            // The panel's rows come with it, not sliding in after it.
            compare(findChild(page, "row:derived").parent.x, 0)
            compare(findChild(page, "row:derived").parent.opacity, 1)
            snap(page, "developer-cards-open")

            // The line under another card opens that one and closes the first; again, it closes.
            mouseClick(findChild(cards[1], "disclosure"))
            compare(page.model.expanded, "docker")
            tryVerify(() => findChild(page, "row:build-cache") !== null)
            verify(!findChild(cards[0], "outline").visible)
            verify(findChild(cards[1], "outline").visible)
            // A row that opens its details pushes the rows below it down, and the panel grows.
            mouseClick(findChild(cards[2], "disclosure"))
            tryVerify(() => findChild(page, "row:wt-a") !== null)
            const first = findChild(page, "row:wt-b"), second = findChild(page, "row:wt-a")
            const panelBottom = () => bottomOf(findChild(page, "toolPanel"), page)
            const before = panelBottom()
            mouseClick(findChild(first, "details"))
            tryVerify(() => findChild(first, "explanation").visible)
            tryVerify(() => second.mapToItem(page, 0, 0).y >= bottomOf(first, page)
                            && panelBottom() >= bottomOf(findChild(page, "row:wt-c"), page)
                            && panelBottom() > before, 3000)
            mouseClick(findChild(cards[2], "disclosure"))
            compare(page.model.expanded, "")
            tryVerify(() => !findChild(page, "toolPanel") || !findChild(page, "toolPanel").visible)
            // A tap on the face of an open card closes it.
            mouseClick(xcode, 40, 20)
            compare(page.model.expanded, "xcode")
            mouseClick(xcode, 40, 20)
            compare(page.model.expanded, "")
        }

        function test_7_aCardThatMustBeHeld() {
            harness.setDeveloperMode(true)
            scanWith(root.toolItems)
            const page = createTemporaryObject(developerPage, root)
            tryCompare(findChild(page, "toolCards"), "count", 3)
            tryVerify(() => findChild(page, "toolCards").laidOutHeight > 0)
            const row = toolRow(page, "docker")
            const card = cardOf(page, "docker")
            mouseClick(card, 40, 20)
            compare(page.model.expanded, "docker")
            mouseClick(findChild(card, "trashControl"))
            compare(page.model.expanded, "docker")
            tryCompare(card, "phaseKind", "confirming", 3000)
            const back = findChild(card, "back")
            tryVerify(() => findChild(back, "holdButton").visible, 2000)
            verify(!findChild(back, "removeButton").visible)
            tryVerify(() => row.z > 0)
            // While it waits for the hold neither the card nor its line opens or closes it, and the
            // open card loses its outline.
            verify(!findChild(row, "outline").visible)
            verify(!findChild(row, "disclosure").enabled)
            mouseClick(findChild(row, "disclosure"))
            compare(page.model.expanded, "docker")
            mouseClick(card, 20, card.height - 10)
            compare(page.model.expanded, "docker")
            snap(page, "developer-card-hold")
            mouseClick(findChild(back, "cancelButton"))
            tryCompare(card, "phaseKind", "idle", 3000)
            verify(findChild(row, "outline").visible)
            verify(findChild(row, "disclosure").enabled)
            // Back to idle, a tap closes it again.
            mouseClick(card, 40, 20)
            compare(page.model.expanded, "")
        }

        function test_8_aCardCleansAndFinishes() {
            harness.setDeveloperMode(true)
            scanWith(root.toolItems)
            const page = createTemporaryObject(developerPage, root)
            tryCompare(findChild(page, "toolCards"), "count", 3)
            tryVerify(() => findChild(page, "toolCards").laidOutHeight > 0)
            const row = toolRow(page, "xcode")
            const card = cardOf(page, "xcode")
            mouseClick(card, 40, 20)
            tryVerify(() => findChild(page, "row:derived") !== null)
            mouseClick(findChild(card, "trashControl"))
            tryCompare(card, "phaseKind", "confirming", 3000)
            tryVerify(() => findChild(findChild(card, "back"), "removeButton").visible, 2000)
            mouseClick(findChild(findChild(card, "back"), "removeButton"))
            tryCompare(card, "phaseKind", "cleaning", 3000)
            tryVerify(() => harness.pendingActions() === 1, 3000, "the card's cleanup waits on its item")
            // While it runs, every item row is disabled and the card stays open without its outline.
            verify(!findChild(page, "row:derived").isEnabled)
            verify(!findChild(row, "outline").visible)
            mouseClick(card, 40, 20)
            compare(page.model.expanded, "xcode")
            snap(page, "developer-card-cleaning")
            harness.removeNext(5300000000)
            tryCompare(card, "phaseKind", "finished", 3000)
            tryVerify(() => findChild(row, "outline").visible)
            mouseClick(findChild(row, "disclosure"))
            compare(page.model.expanded, "xcode")
            snap(page, "developer-card-finished")
            mouseClick(findChild(card, "finishedDoneButton"))
            tryCompare(card, "phaseKind", "idle", 3000)
        }

        // A card turned while a ticked row holds the keys stays in view: the row, disabled while the card
        // waits, drops the keys to its list, and that list is not scrolled to as if it had been chosen.
        function test_9b_aCardTurnedFromAPageOfRowsStaysInView() {
            scanWith(root.aiItems.concat(root.moreAiItems))
            createTemporaryObject(scrollerComponent, root)
            const page = createTemporaryObject(agentsPage, root)
            page.height = 560
            page.model.toggleCard("cursor")
            tryVerify(() => findChild(page, "row:cursor-0") !== null)
            const list = findChild(page, "list")
            tryVerify(() => shot.settled(page), 5000)
            list.contentY = 0
            const card = cardOf(page, "claudeDesktop")
            const shown = item => {
                const area = item.mapToItem(list, 0, 0, item.width, item.height)
                return area.y >= 0 && area.y + area.height <= list.height
            }
            const box = findChild(findChild(page, "row:cursor-0"), "checkbox")
            verify(shown(card) && shown(box), "the fixture's card and row are not both in view")
            mouseClick(box)
            verify(box.activeFocus, "a click gives the checkbox no keys")
            compare(list.contentY, 0)
            mouseClick(findChild(card, "trashControl"))
            tryCompare(card, "phaseKind", "confirming", 3000)
            verify(!box.enabled)
            tryVerify(() => shot.settled(page), 5000)
            verify(shown(card), "the turned card is out of view")
            snap(page, "agents-card-turned-in-view")
            mouseClick(findChild(findChild(card, "back"), "cancelButton"))
            tryCompare(card, "phaseKind", "idle", 3000)
        }

        // Rows that a rescan adds slide in from the leading edge while they fade in; with reduced
        // motion they only fade.
        function test_9_rowsSlideOrFade_data() {
            return [{ tag: "motion", reduce: false }, { tag: "reduced", reduce: true }]
        }
        function test_9_rowsSlideOrFade(data) {
            harness.setDeveloperMode(true)
            scanWith(root.toolItems)
            const page = createTemporaryObject(developerPage, root)
            tryCompare(findChild(page, "toolCards"), "count", 3)
            page.model.toggleCard("xcode")
            tryVerify(() => findChild(page, "row:derived") !== null)
            Motion.reduceMotion = data.reduce
            const seen = { minX: 0, minOpacity: 1 }
            const watcher = sampler.createObject(root, { probe: () => {
                const added = findChild(page, "row:archives")
                if (added) {
                    seen.minX = Math.min(seen.minX, added.parent.x)
                    seen.minOpacity = Math.min(seen.minOpacity, added.parent.opacity)
                }
            } })
            scanWith(root.toolItems.concat([{ id: "archives", source: "xcode", title: "Archives", size: 900000000, days: 90 }]))
            tryVerify(() => findChild(page, "row:archives") !== null && findChild(page, "row:archives").parent.opacity === 1, 3000)
            watcher.destroy()
            Motion.reduceMotion = false
            verify(seen.minOpacity < 1, "the row fades in")
            if (data.reduce)
                compare(seen.minX, 0)
            else
                verify(seen.minX < 0, "the row slides in from the leading edge")
        }

        function focusItem() { return root.Window.activeFocusItem }
        // Whether `item` lies within an item whose object name is `name`.
        function within(item, name) {
            for (let at = item; at; at = at.parent)
                if (at.objectName === name)
                    return true
            return false
        }

        // The age picker is one Tab stop, its chosen segment: Tab comes to it from before and goes on
        // to the source menu; Left and Right choose the neighbour, the keys and the ring going along.
        function test_9b_theAgePickerIsOneTabStop() {
            scanWith(root.aiItems)
            const page = createTemporaryObject(agentsPage, root)
            page.model.clearFilters()
            const source = findChild(page, "sourceMenu")
            verify(source.visible)
            source.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusItem(), findChild(page, "age-1"))
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(!within(focusItem(), "agePicker"), "Shift+Tab stays in the picker on " + focusItem().objectName)
            keyClick(Qt.Key_Tab)
            compare(focusItem(), findChild(page, "age-1"))
            keyClick(Qt.Key_Tab)
            compare(focusItem(), source)

            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Right)
            compare(page.model.olderThanDays, 30)
            compare(focusItem(), findChild(page, "age30"))
            verify(findChild(findChild(page, "age30"), "focusRing").visible)
            snap(page, "age-picker-by-keys")
            for (let press = 0; press < 5; ++press)
                keyClick(Qt.Key_Right)
            compare(page.model.olderThanDays, 365)
            compare(focusItem(), findChild(page, "age365"))
            keyClick(Qt.Key_Left)
            compare(page.model.olderThanDays, 180)
            keyClick(Qt.Key_Tab)
            compare(focusItem(), source)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusItem(), findChild(page, "age180"))
            for (let press = 0; press < 5; ++press)
                keyClick(Qt.Key_Left)
            compare(page.model.olderThanDays, -1)
            compare(focusItem(), findChild(page, "age-1"))
        }

        // An open list comes after the last card of its row, where it is drawn: Tab from "Items (n)" reads
        // the rest of the row (the worktrees card beside it, whose only stop is its line) before the list,
        // or goes straight into the list when no card stands beside it, and never climbs back up;
        // Shift+Tab walks the same way back.
        function test_9c_anOpenListComesAfterItsRow_data() {
            return [{ tag: "three columns", width: root.width, columns: 3 },
                    { tag: "two columns", width: 700, columns: 2 }]
        }
        function test_9c_anOpenListComesAfterItsRow(data) {
            harness.setDeveloperMode(true)
            scanWith(root.toolItems)
            const page = createTemporaryObject(developerPage, root)
            page.width = data.width
            const grid = findChild(page, "toolCards")
            tryCompare(grid, "count", 3)
            tryCompare(grid, "columns", data.columns)
            page.model.toggleCard("docker")
            tryVerify(() => findChild(page, "row:build-cache") !== null && findChild(page, "toolPanel").visible)
            tryVerify(() => shot.settled(page), 5000)
            waitForItemPolished(grid)
            const disclosure = findChild(toolRow(page, "docker"), "disclosure")
            disclosure.forceActiveFocus(Qt.TabFocusReason)
            // The top of the card or list an item stands in.
            const panel = findChild(page, "toolPanel")
            const cellTop = item => {
                for (let at = item; at; at = at.parent)
                    if (at === panel || at.objectName.startsWith("toolCard:"))
                        return at.mapToItem(page, 0, 0).y
                return -1
            }
            const besideDocker = cellTop(toolRow(page, "worktrees")) === cellTop(disclosure)
            compare(besideDocker, data.columns === 3)
            const visited = []
            const passed = () => visited.some(item => within(item, "toolPanel")) && visited.some(item => within(item, "toolCard:worktrees"))
            for (let press = 0; press < 30 && !(passed() && !within(visited[visited.length - 1], "toolPanel")); ++press) {
                keyClick(Qt.Key_Tab)
                visited.push(focusItem())
            }
            // Past the grid, where Tab goes round to the page's top.
            const wentOn = cellTop(visited[visited.length - 1]) < 0
            if (wentOn)
                visited.pop()
            verify(passed(), "Tab passes over the list or the worktrees card: " + visited.map(item => item.objectName))
            for (const name of ["row:image", "row:build-cache"])
                verify(visited.some(item => within(item, name)), "Tab passes over " + name)
            let top = cellTop(disclosure)
            for (const item of visited) {
                verify(cellTop(item) >= top, "Tab climbs back up to " + item.objectName)
                top = cellTop(item)
            }
            const inPanel = visited.filter(item => within(item, "toolPanel"))
            verify(within(visited[besideDocker ? 0 : inPanel.length], "toolCard:worktrees"),
                   "the worktrees card is not read " + (besideDocker ? "before" : "after") + " the list")
            snap(page, "docker-list-then-worktrees-" + data.columns)
            for (let back = visited.length - (wentOn ? 1 : 2); back >= 0; --back) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                compare(focusItem(), visited[back])
            }
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusItem(), disclosure)
        }

        // A file dated after the clock was not used in the future: its row reads as used now.
        function test_9d_aDateAfterTheClockReadsAsNow() {
            scanWith([{ id: "future", source: "cursor", title: "Cursor index", size: 800000000, days: -7 },
                      { id: "past", source: "cursor", title: "Cursor workspace", size: 400000000, days: 3 }])
            const page = createTemporaryObject(agentsPage, root)
            page.model.toggleCard("cursor")
            tryVerify(() => findChild(page, "row:future") !== null && findChild(page, "row:past") !== null)
            compare(findChild(findChild(page, "row:future"), "lastUsed").text, "Last used now")
            compare(findChild(findChild(page, "row:past"), "lastUsed").text, "Last used 3 days ago")
            snap(page, "agents-date-after-the-clock")
        }

        // Docker alone on Developer tools, and its engine stopped during the apply: the page has nothing left
        // to list, yet the apply's summary stays where the apply was made, under the note and the empty text.
        // A page where no apply was made keeps no bar when it lists nothing.
        function test_9e_theSummaryStaysOnThePageThatAppliedWhenNothingIsLeft() {
            harness.setDeveloperMode(true)
            scanWith([{ id: "image", source: "docker", title: "Docker image postgres:14", size: 1000000000 }])
            const page = createTemporaryObject(developerPage, root)
            const bar = findChild(page, "selectionBar")
            tryVerify(() => bar.visible)
            harness.select(["image"])
            mouseClick(findChild(bar, "apply"))
            tryVerify(() => harness.pendingActions() === 1, 3000, "the apply waits on its item")
            harness.setItems([])
            harness.setNotes("docker", ["Docker stopped answering, so its items are not listed."])
            harness.removeNext(0)
            tryVerify(() => !page.actions.isBusy && !harness.isScanning(), 5000)
            tryVerify(() => findChild(page, "emptyView").visible, 3000)
            verify(findChild(page, "sourceNote:docker").visible)
            verify(bar.visible, "the page that applied shows no bar once it lists nothing")
            tryVerify(() => findChild(bar, "summaryBanner") !== null && findChild(bar, "summaryBanner").visible, 3000)
            verify(!findChild(bar, "selectionRow").visible)
            // The list and its empty text end above the bar.
            verify(findChild(page, "emptyView").mapToItem(page, 0, findChild(page, "emptyView").height).y
                   <= bar.mapToItem(page, 0, 0).y)
            snap(page, "developer-summary-with-nothing-left")

            const other = createTemporaryObject(agentsPage, root)
            verify(!findChild(other, "selectionBar").visible, "a page that did not apply shows the summary")
            page.actions.dismissApplyStatus()
            tryVerify(() => !bar.visible, 3000)
            harness.setNotes("docker", [])
        }
    }
}
