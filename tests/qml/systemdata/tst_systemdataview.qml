import QtQuick
import QtTest
import Sorvaline
import "../quick"

Item {
    id: root
    width: 900
    height: 700

    TestCase {
        id: test
        name: "SystemDataView"
        when: windowShown

        Component { id: pageComponent; SystemDataView { width: root.width; height: root.height } }
        Screenshot { id: shot }

        readonly property var gb: 1000000000
        readonly property var reportItems: [
            { id: "cache", size: 3 * gb, action: "appCaches.thirdParty", what: "Caches apps rebuild.", group: "g" },
            { id: "cacheCopy", size: 1 * gb, action: "xcode.moduleCache", what: "Module cache.", group: "g" },
            { id: "model", size: 5 * gb, action: "quarantine", what: "A local model." },
            { id: "locked", size: 2 * gb, action: "quarantine", locked: true, lockReason: "In use by Xcode." },
            { id: "system", size: 700000000, action: "showOnly", path: "/var/lib/thing", what: "What the system keeps." },
            { id: "documents", size: 9 * gb, action: "showOnly", path: "/home/u/Documents/big", what: "Your documents." },
            { id: "snap", size: 12 * gb, action: "snapshot" }
        ]
        readonly property var accounting: ({ systemData: 40 * gb, quarantine: 2 * gb,
            buckets: { safe: 3 * gb, comesBack: gb, yourCall: 7 * gb, needs: 20 * gb, notShown: 5 * gb },
            reasons: ["fullDiskAccessOff", "otherUsers"] })

        // The view models behind the page made last.
        property var models: null

        function makePage(setup, properties) {
            const models = systemData.viewModels(setup)
            test.models = models
            tryVerify(() => models.isSettled(), 5000)
            const page = createTemporaryObject(pageComponent, root,
                Object.assign({ scan: models.scan, actions: models.actions }, properties ?? {}))
            verify(page)
            // Columns place their children when polished: let the layout settle before clicking.
            waitForRendering(page)
            return page
        }
        function visibleNamed(item, name) {
            let found = []
            const visit = function(node) {
                if (node.objectName === name && node.visible)
                    found.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    visit(node.children[i])
            }
            visit(item)
            return found
        }
        function snap(item, name) {
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                wait(50)
                shot.save(item, name + (scheme === Appearance.Dark ? "-dark" : "-light"))
                tryCompare(shot, "saved", true)
            }
            Appearance.schemeOverride = Appearance.FollowDesktop
        }
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
        }

        function test_whileTheFirstAccountingRuns() {
            const page = makePage({ measuring: true })
            compare(visibleNamed(page, "measuringLine").length, 1)
            compare(visibleNamed(page, "emptyView").length, 0)
            verify(!findChild(page, "selectionBar").visible)
            snap(page, "systemdata-measuring")
        }

        function test_neitherReportNorAccountingShowsTheEmptyView() {
            const page = makePage({ scanning: true })
            compare(visibleNamed(page, "emptyView").length, 1)
            compare(findChild(page, "description").text, "Scanning. Items appear when the scan finishes.")
            const reported = makePage({ items: [] })
            compare(findChild(reported, "description").text, "Nothing found here in the last scan.")
            snap(reported, "systemdata-empty")
        }

        function test_anAccountingAloneShowsSizesButNoRows() {
            const page = makePage({ accounting: accounting })
            compare(visibleNamed(page, "systemDataFigure").length, 1)
            for (const key of ["safe", "comesBack", "yourCall", "needs", "notShown", "quarantine"])
                verify(findChild(page, "section:" + key), key)
            verify(!findChild(page, "section:snapshots"))
            compare(visibleNamed(page, "checkbox").length, 0)
            compare(visibleNamed(page, "reason").length, 2)
            verify(!findChild(page, "selectionBar").visible)
            snap(page, "systemdata-accounting-only")
        }

        // The blocks an ext file system keeps for the administrator are named with their size, in words a
        // reader of df knows, beside the other reasons.
        function test_theFileSystemsReserveIsNamedWithItsSize() {
            const page = makePage({ items: reportItems, accounting: { systemData: 40 * gb,
                buckets: { safe: 3 * gb, needs: 20 * gb, notShown: 17 * gb },
                reasons: ["adminOnlyFolders", "fileSystemReserve", "overheadAndCopies"], reserved: 13500000000 } })
            const section = findChild(page, "section:notShown")
            verify(section)
            const texts = visibleNamed(section, "reason").map(reason => reason.children[1].text)
            compare(texts, ["Some system folders only an administrator can read.",
                            "13.5 GB that the file system keeps in reserve for the administrator (root). "
                            + "df counts it neither as Used nor as Avail.",
                            "Disk format overhead and shared copies of files."])
            // Each line whole: wrapped, not cut.
            for (const reason of visibleNamed(section, "reason"))
                verify(reason.children[1].width <= section.width, reason.children[1].text)
            const flick = section.parent.parent.parent
            flick.contentY = Math.min(section.y, flick.contentHeight - flick.height)
            waitForRendering(page)
            snap(page, "systemdata-reserve")
        }

        function test_aReportAloneListsRowsAndOffersTheCleanableOnes() {
            const page = makePage({ items: reportItems, roots: ["/home/u/Documents"] })
            compare(visibleNamed(page, "systemDataFigure").length, 0)
            verify(findChild(page, "section:snapshots"))
            verify(!findChild(page, "section:quarantine"))
            // Needs rows are read-only; the documents sit apart in "In your folders".
            const needs = findChild(page, "section:needs")
            compare(visibleNamed(needs, "checkbox").length, 0)
            verify(findChild(needs, "row:documents"))
            verify(findChild(page, "selectionBar").visible)
            snap(page, "systemdata-report-only")
        }

        function test_togglingDeselectsAlternativesInOtherSections() {
            const page = makePage({ items: reportItems, accounting: accounting })
            // Rows are rebuilt on every change of the selection: look each one up afresh.
            const checkbox = id => {
                waitForRendering(page)
                return findChild(findChild(page, "row:" + id), "checkbox")
            }
            mouseClick(checkbox("cacheCopy"))
            compare(page.actions.selection, ["cacheCopy"])
            mouseClick(checkbox("cache"))
            compare(page.actions.selection, ["cache"])
            // A locked row cannot be picked.
            mouseClick(checkbox("locked"))
            compare(page.actions.selection, ["cache"])
            snap(page, "systemdata-full")
        }

        function test_theBarShowsTheApplyItStarted() {
            Motion.reduceMotion = true
            const page = makePage({ items: reportItems, accounting: accounting })
            page.actions.selection = ["model", "cache"]
            const bar = findChild(page, "selectionBar")
            mouseClick(findChild(bar, "apply"))
            tryVerify(() => models.appliedIDs().length === 1)
            const status = findChild(bar, "applyStatus")
            tryCompare(status, "mode", "progress")
            compare(findChild(bar, "progressLine").text, "Applying 1 of 2: " + models.appliedIDs()[0])
            models.finishNext("quarantined")
            models.finishNext("failed")
            tryCompare(status, "mode", "summary")
            // The page words the byte counts as every other page does.
            compare(findChild(bar, "summaryLine").text, page.actions.summaryLine(page.actions.summary))
            verify(findChild(bar, "summaryLine").text.startsWith("Quarantined: "))
            compare(findChild(bar, "failedLine").text, "1 item not changed. The reason is shown under it.")
            // The box comes in fully, not left faded out by the progress it replaced.
            const banner = findChild(bar, "summaryBanner")
            tryCompare(banner.parent, "opacity", 1)
            tryCompare(banner.parent, "y", 0)
            snap(bar, "systemdata-summary")
            mouseClick(findChild(bar, "doneButton"))
            compare(status.mode, "")
            tryVerify(() => !page.scan.isScanning)
        }

        function test_aFocusRequestHighlightsTheRowInYourFolders() {
            const page = makePage({ items: reportItems, accounting: accounting, roots: ["/home/u/Documents"] },
                                  { focusItemID: "documents", focusSerial: 1, height: 400 })
            const row = findChild(page, "row:documents")
            tryVerify(() => findChild(row, "focusHighlight").visible)
            compare(visibleNamed(page, "focusHighlight").length, 1)
            snap(page, "systemdata-focus")
        }

        // The requested row is followed wherever the page places it, however late the change comes: here the
        // window gets lower after the row was centred, and the row's centred place moves with it.
        function test_aFocusRequestFollowsItsRowWhenThePageMovesIt() {
            const page = makePage({ items: reportItems, accounting: accounting, roots: ["/home/u/Documents"] },
                                  { focusItemID: "documents", focusSerial: 1, height: 400 })
            const flick = findChild(page, "sectionsFlick")
            const centred = () => !isNaN(page.focusOffset()) && Math.abs(flick.contentY - page.focusOffset()) < 0.5
            tryVerify(centred, 5000, "the row is not centred: " + flick.contentY + " for " + page.focusOffset())
            // Settled for as long as a poll of the row's place lasted: only an event can bring it back.
            let moves = 0
            flick.contentYChanged.connect(() => ++moves)
            tryVerify(() => !flick.moving && !flick.flicking && centred(), 5000)
            const before = page.focusOffset()
            page.height = 300
            tryVerify(() => Math.abs(page.focusOffset() - before) > 20, 5000, "the lower page moves the row's place by nothing")
            tryVerify(centred, 5000, "the row is left at " + flick.contentY + " where it now stands centred at "
                      + page.focusOffset())
            verify(moves > 0)
            // The user scrolling ends the following: the page keeps where the user put it.
            mouseWheel(flick, flick.width / 2, flick.height / 2, 0, 240)
            tryVerify(() => !page.following, 3000, "the page still follows the row after the user scrolled")
        }

        function test_showQuarantineOpensTheQuarantineSection() {
            const page = makePage({ accounting: accounting })
            let opened = []
            page.open.connect(section => opened.push(section))
            const buttons = visibleNamed(page, "showQuarantineButton")
            compare(buttons.length, 1)
            mouseClick(buttons[0])
            compare(opened.map(section => systemData.sectionName(section)), ["quarantine"])
        }
    }
}
