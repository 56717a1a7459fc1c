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
    Component {
        id: sheetComponent
        ConfirmActionSheet { parent: root }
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
                wait(30)
                verify(shot.save(item, name + "-" + scheme[0]))
                tryVerify(() => shot.saved, 3000)
            }
            Appearance.schemeOverride = Appearance.Light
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
            wait(50)
            verify(findChild(page, "row:desk-cache"))
            snap(page, "agents-full")

            harness.select(["desk-cache", "cursor-index"])
            page.model.setAgeFilter(180)
            compare(harness.selection(), [])
            page.model.setAgeFilter(365)
            wait(20)
            verify(findChild(page, "filteredEmpty").visible)
            verify(findChild(page, "filterBar").visible)
            snap(page, "agents-filtered-empty")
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

            scanWith(root.developerItems)
            page.model.toggleCard("worktrees")
            wait(50)
            const rows = ["row:wt-b", "row:wt-a", "row:wt-c"].map(name => findChild(page, name))
            verify(rows.every(r => r !== null))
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
            page.focusItemID = "derived"
            page.focusSerial = 2
            wait(100)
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
            mouseClick(findChild(row, "details"))
            verify(findChild(row, "explanation").visible)
            compare(findChild(row, "details").isExpanded, true)
            wait(300)
            snap(holder, "item-row-expanded")
        }

        function test_5_confirmationSheet() {
            harness.requestConfirmation(3, true)
            const request = ItemTexts.confirmRequest(harness.actions)
            compare(request.title.indexOf("Apply to 4 items"), 0)
            const sheet = createTemporaryObject(sheetComponent, root, { request: request })
            let confirms = 0, cancels = 0
            sheet.confirmed.connect(() => ++confirms)
            sheet.cancelled.connect(() => ++cancels)
            sheet.open()
            tryVerify(() => sheet.opened)
            verify(!findChild(sheet.contentItem, "listScroller").interactive)
            verify(findChild(sheet.contentItem, "reminder").visible)
            const sizes = []
            keyClick(Qt.Key_Return)
            compare(confirms, 0)
            keyClick(Qt.Key_Escape)
            compare(cancels, 1)
            snap(sheet.contentItem.parent, "confirm-sheet-three")

            harness.requestConfirmation(6, false)
            sheet.request = ItemTexts.confirmRequest(harness.actions)
            wait(20)
            verify(findChild(sheet.contentItem, "listScroller").interactive)
            verify(findChild(sheet.contentItem, "irreversibleList").height <= 280)
            verify(!findChild(sheet.contentItem, "reminder").visible)
            mouseClick(findChild(sheet.contentItem, "confirm"))
            compare(confirms, 1)
            snap(sheet.contentItem.parent, "confirm-sheet-scrolling")
            ItemTexts.cancelConfirmRequest(harness.actions)
            compare(ItemTexts.confirmRequest(harness.actions).title, undefined)
        }
    }
}
