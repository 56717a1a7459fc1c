import QtQuick
import QtTest
import Sorvaline
import "../quick"

Item {
    id: root
    width: 900
    height: 640

    TestCase {
        id: test
        name: "QuarantineView"
        when: windowShown

        Component { id: pageComponent; QuarantineView { width: root.width; height: root.height } }
        Component { id: boxComponent; QuarantineSummaryBox { width: 280 } }
        Screenshot { id: shot }

        readonly property var gb: 1000000000

        function makePage(setup) {
            const model = safetyNet.model(setup)
            const page = createTemporaryObject(pageComponent, root, { model: model })
            verify(page)
            return page
        }
        function child(item, name) { return findChild(item, name) }
        function visibleChildren(item, name) {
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
        // Saves the item in light and dark.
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
        }

        function test_beforeTheFirstLoadShowsNeitherEmptyStateNorTotals() {
            const page = makePage({ loaded: false, quarantine: [{ title: "Caches", bytes: gb, ageHours: 1 }] })
            compare(visibleChildren(page, "nothingInQuarantine").length, 0)
            compare(visibleChildren(page, "totals").length, 0)
            verify(child(page, "footer").visible)
            snap(page, "quarantine-not-loaded")
        }

        function test_anEmptyQuarantineSaysSoWithoutTotals() {
            const page = makePage({})
            compare(visibleChildren(page, "nothingInQuarantine").length, 1)
            compare(visibleChildren(page, "totals").length, 0)
            compare(visibleChildren(page, "itemsSection").length, 0)
            verify(child(page, "footer").visible)
            snap(page, "quarantine-empty")
        }

        function test_entriesShowTotalsDaysLeftAndTheIncompleteSection() {
            const page = makePage({ quarantine: [
                { title: "Xcode DerivedData", bytes: 3 * gb, ageHours: 60 },
                { title: "iPhone 15 simulator", bytes: 8 * gb, ageHours: 167.9, simulator: true },
                { title: "Old node_modules", bytes: 400000000, ageHours: 2, state: "incomplete" }
            ] })
            const rows = visibleChildren(page, "entryRow")
            compare(rows.length, 2)
            // 2.5 days old: 5 days left; a moment before 7 days: 1 (0 after the next wake-up).
            compare(rows[0].daysLeft, 5)
            compare(rows[1].daysLeft, 1)
            verify(rows[1].note !== "")
            compare(rows[0].note, "")
            const incomplete = visibleChildren(page, "incompleteRow")
            compare(incomplete.length, 1)
            compare(incomplete[0].daysLeft, -1)
            compare(visibleChildren(incomplete[0], "restoreButton").length, 0)
            compare(visibleChildren(incomplete[0], "daysLeftChip").length, 0)
            // Incomplete entries are not counted.
            const totals = child(page, "totals")
            compare(child(totals, "inQuarantineNumber").value, child(totals, "freesNumber").value)
            compare(child(totals, "inQuarantineNumber").value + " " + child(totals, "inQuarantineNumber").unit,
                    ByteText.format(11 * gb))
            // The nearest day boundary is about 0.1 hours away.
            verify(page.refreshPlanned)
            verify(page.refreshInterval <= 6 * 60 * 1000 + 1000)
            snap(page, "quarantine-entries")
        }

        function test_anEntryWhoseEmptyingStoppedOffersNoRestore() {
            const page = makePage({ quarantine: [
                { title: "Caches", bytes: gb, ageHours: 5 },
                { title: "Half emptied", bytes: 2 * gb, ageHours: 30, state: "purging" }
            ] })
            const rows = visibleChildren(page, "entryRow")
            compare(rows.length, 2)
            compare(visibleChildren(rows[0], "restoreButton").length, 1)
            compare(visibleChildren(rows[1], "restoreButton").length, 0)
            verify(rows[1].note !== "")
            snap(page, "quarantine-emptying-stopped")
        }

        // A caption lines up with the totals above it and the rows under it.
        function test_captionsStartWhereTheRowsContentStarts_data() {
            return [{ tag: "items", tab: QuarantineView.Tab.Quarantine, caption: "Items", row: "entryRow" },
                    { tag: "partly", tab: QuarantineView.Tab.Quarantine, caption: "Partly in quarantine",
                      row: "incompleteRow" },
                    { tag: "not complete", tab: QuarantineView.Tab.Archives, caption: "Not complete",
                      row: "incompleteArchiveRow" }]
        }
        function test_captionsStartWhereTheRowsContentStarts(data) {
            const page = makePage({ quarantine: [{ title: "Caches", bytes: gb, ageHours: 5 },
                                                 { title: "Half moved", bytes: gb, ageHours: 3, state: "incomplete" }],
                                    archives: [{ title: "Broken", bytes: gb, state: "incomplete" }] })
            page.tab = data.tab
            const leftOf = item => item.mapToItem(page, 0, 0).x
            let caption = null
            const visit = function(node) {
                if (node.visible && node.style === "caps" && node.text === data.caption)
                    caption = node
                for (let i = 0; i < node.children.length && !caption; ++i)
                    visit(node.children[i])
            }
            visit(page)
            verify(caption, "no caption " + data.caption)
            const rowIcon = visibleChildren(visibleChildren(page, data.row)[0], "rowIcon")[0]
            compare(leftOf(caption), leftOf(rowIcon))
            if (data.tab === QuarantineView.Tab.Quarantine)
                compare(leftOf(caption), leftOf(child(page, "inQuarantineNumber")))
            snap(page, "quarantine-captions-" + data.tag.replace(" ", "-"))
        }

        function test_onlyIncompleteEntriesOfferNothingToEmpty() {
            const page = makePage({ quarantine: [{ title: "Half moved", bytes: gb, ageHours: 3, state: "incomplete" }] })
            compare(visibleChildren(page, "totals").length, 0)
            compare(visibleChildren(page, "nothingInQuarantine").length, 0)
            compare(visibleChildren(page, "itemsSection").length, 0)
            compare(visibleChildren(page, "partlySection").length, 1)
            // Entries 7 days old or more plan no wake-up.
            verify(!page.refreshPlanned)
            snap(page, "quarantine-only-incomplete")
        }

        function test_aRunDisablesEveryRestoreAndEmptyNow() {
            const page = makePage({ quarantine: [
                { title: "One", bytes: gb, ageHours: 5 }, { title: "Two", bytes: gb, ageHours: 30 }] })
            safetyNet.holdRestore(page.model)
            verify(page.model.isWorking)
            for (const button of visibleChildren(page, "restoreButton"))
                verify(!button.enabled)
            verify(!child(page, "emptyNowButton").enabled)
            snap(page, "quarantine-working")
            // The restore fails: the sentence shows as a note, the entry stays listed.
            safetyNet.failHeldRestore(page.model)
            verify(!page.model.isWorking)
            compare(visibleChildren(page, "entryRow").length, 2)
            const notes = visibleChildren(page, "note")
            compare(notes.length, 1)
            compare(notes[0].text, page.model.message)
            snap(page, "quarantine-restore-failed")
        }

        function test_emptyNowAsksFirstAndCancelLeavesEverything() {
            const page = makePage({ quarantine: [{ title: "One", bytes: 2 * gb, ageHours: 5 }] })
            verify(!child(page, "emptyQuestion").visible)
            mouseClick(child(page, "emptyNowButton"))
            verify(child(page, "emptyQuestion").visible)
            compare(child(page, "questionMessage").text, "This deletes " + ByteText.format(2 * gb)
                    + " in quarantine. This can't be undone.")
            // The question stands over the whole window, on its modal layer.
            snap(page.Window.contentItem, "quarantine-question")
            keyClick(Qt.Key_Escape)
            verify(!child(page, "emptyQuestion").visible)
            compare(safetyNet.storedEntries(page.model), 1)
            mouseClick(child(page, "emptyNowButton"))
            mouseClick(child(page, "cancelEmptyButton"))
            verify(!page.model.hasEmptyConfirmation)
            mouseClick(child(page, "emptyNowButton"))
            mouseClick(child(page, "confirmEmptyButton"))
            tryCompare(page.model, "isWorking", false)
            compare(safetyNet.storedEntries(page.model), 0)
            compare(visibleChildren(page, "nothingInQuarantine").length, 1)
            snap(page, "quarantine-emptied")
        }

        // The question keeps the keys: it opens on Cancel, Tab stays on its two buttons, Return answers
        // nothing, and Space on the Restore behind it cannot happen.
        function test_theQuestionKeepsTheKeys() {
            const page = makePage({ quarantine: [{ title: "One", bytes: 2 * gb, ageHours: 5 }] })
            child(page, "emptyNowButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => child(page, "emptyQuestion").visible)
            compare(page.Window.activeFocusItem, child(page, "cancelEmptyButton"))
            snap(page.Window.contentItem, "quarantine-question-on-cancel")
            for (let press = 0; press < 5; ++press) {
                keyClick(Qt.Key_Tab)
                const name = page.Window.activeFocusItem.objectName
                verify(name === "cancelEmptyButton" || name === "confirmEmptyButton", "Tab reached " + name)
            }
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            verify(page.model.hasEmptyConfirmation)
            compare(page.Window.activeFocusItem, child(page, "cancelEmptyButton"))
            keyClick(Qt.Key_Space)
            tryVerify(() => !child(page, "emptyQuestion").visible)
            verify(!page.model.hasEmptyConfirmation)
            compare(safetyNet.storedEntries(page.model), 1)
            compare(safetyNet.calls(page.model).filter(call => call.startsWith("restore")).length, 0)
        }

        // The picker is one Tab stop, its chosen segment, whose arrow keys choose the tab and take the
        // keys and the ring along; Tab goes on past the other segment.
        function test_thePickerTakesTheArrowKeys() {
            const page = makePage({ quarantine: [{ title: "One", bytes: 2 * gb, ageHours: 5 }] })
            const focusName = () => page.Window.activeFocusItem ? page.Window.activeFocusItem.objectName : ""
            child(page, "emptyNowButton").forceActiveFocus(Qt.TabFocusReason)
            const stops = []
            for (let press = 0; press < 8 && stops.indexOf("tab0") < 0; ++press) {
                keyClick(Qt.Key_Tab)
                stops.push(focusName())
            }
            compare(stops.indexOf("tab0") >= 0, true, "Tab reaches " + stops)
            compare(stops.indexOf("tab1"), -1)
            keyClick(Qt.Key_Tab)
            verify(focusName() !== "tab1", "Tab goes on to the other segment")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "tab0")
            keyClick(Qt.Key_Right)
            compare(page.tab, QuarantineView.Tab.Archives)
            compare(focusName(), "tab1")
            verify(findChild(child(page, "tab1"), "focusRing").visible)
            snap(page, "quarantine-picker-by-keys")
            keyClick(Qt.Key_Right)
            compare(page.tab, QuarantineView.Tab.Archives)
            keyClick(Qt.Key_Left)
            compare(page.tab, QuarantineView.Tab.Quarantine)
            compare(focusName(), "tab0")
        }

        function test_aFailedListReadShowsItsErrorAboveBothTabs() {
            const page = makePage({ quarantineFails: true, archives: [{ title: "Photos", bytes: gb }] })
            compare(visibleChildren(page, "nothingInQuarantine").length, 0)
            compare(visibleChildren(page, "note").length, 1)
            page.tab = QuarantineView.Tab.Archives
            compare(visibleChildren(page, "note").length, 1)
            snap(page, "quarantine-load-error")
        }

        function test_theArchivesTab() {
            const empty = makePage({})
            empty.tab = QuarantineView.Tab.Archives
            compare(visibleChildren(empty, "nothingArchived").length, 1)
            compare(visibleChildren(empty, "notCompleteSection").length, 0)
            verify(!child(empty, "footer").visible)
            snap(empty, "archives-empty")

            const page = makePage({ archives: [
                { title: "Old project", bytes: 700000000 }, { title: "Empty zip", bytes: 0 },
                { title: "Broken", bytes: gb, state: "incomplete" }] })
            page.tab = QuarantineView.Tab.Archives
            compare(visibleChildren(page, "nothingArchived").length, 0)
            compare(visibleChildren(page, "archiveRow").length, 2)
            compare(visibleChildren(page, "incompleteArchiveRow").length, 1)
            compare(visibleChildren(visibleChildren(page, "incompleteArchiveRow")[0], "restoreArchiveButton").length, 0)
            // Named for this desktop's file manager, not Finder.
            compare(visibleChildren(page, "showInFinderButton")[0].text, "Show in Folder")
            mouseClick(visibleChildren(page, "showInFinderButton")[0])
            compare(safetyNet.revealed(page.model), 1)
            snap(page, "archives-listed")

            // Switching tabs reloads nothing.
            const before = safetyNet.calls(page.model).length
            page.tab = QuarantineView.Tab.Quarantine
            compare(safetyNet.calls(page.model).length, before)
        }

        function test_summaryBox() {
            let shown = 0
            const box = createTemporaryObject(boxComponent, root, {
                inQuarantine: "In quarantine: 3.4 GB", freesIfEmptied: "Frees if emptied now: 3.4 GB", bytes: 3400000000 })
            box.show.connect(() => shown += 1)
            verify(box.height >= 132 + 32)
            compare(child(box, "freesLine").text, "Frees if emptied now: 3.4 GB")
            compare(child(box, "summaryNumber").value + " " + child(box, "summaryNumber").unit, ByteText.format(3400000000))
            mouseClick(child(box, "showQuarantineButton"))
            compare(shown, 1)
            snap(box, "summary-box")
        }
    }
}
