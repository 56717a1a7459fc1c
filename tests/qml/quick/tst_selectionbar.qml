import QtQuick
import QtTest
import Sorvaline

Item {
    id: root
    width: 720
    height: 400

    TestCase {
        id: test
        name: "SelectionBar"
        when: windowShown

        Component {
            id: barComponent
            SelectionBar {
                width: 720
                summaryLine: function(summary) { return "Freed " + summary.deleted + " bytes" }
            }
        }
        Component { id: changesComponent; SignalSpy { signalName: "selectionChanged" } }
        Screenshot { id: shot }

        readonly property var descriptions: [
            { id: "cache", size: 1500000000, action: "appCaches.thirdParty" },
            { id: "previews", size: 200000000, action: "xcode.previews" },
            { id: "model", title: "Ollama model llama3", size: 4000000000, action: "quarantine" },
            { id: "locked", size: 100, action: "quarantine", locked: true },
            { id: "reason", size: 100, action: "quarantine", lockReason: "In use by Xcode." },
            { id: "show", size: 100, action: "showOnly" },
            { id: "direct", size: 100, action: "directDelete" },
            { id: "empty", size: 100, action: "emptyCommand" },
            { id: "image", size: 0, action: "command", irreversible: true },
            { id: "volume", size: 0, action: "command", irreversible: true },
            { id: "disk", size: 12000000000, action: "archive" }
        ]

        // A bar over real view models whose first scan found the listed items.
        function makeBar(properties) {
            const models = fixtures.viewModels(descriptions)
            tryVerify(() => models.isSettled(), 5000)
            const bar = createTemporaryObject(barComponent, root,
                Object.assign({ items: models.listed, actions: models.actions, scan: models.scan }, properties ?? {}))
            return { bar: bar, models: models, actions: models.actions, scan: models.scan }
        }
        function child(bar, name) { return findChild(bar, name) }

        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
        }

        function test_nothing_selected() {
            const t = makeBar()
            compare(child(t.bar, "headlineSentence").text, "Nothing selected")
            verify(!child(t.bar, "apply").enabled)
        }

        function test_only_actionable_listed_ids_count() {
            const t = makeBar()
            t.actions.selection = ["model", "locked", "reason", "show", "direct", "empty", "elsewhere"]
            compare(t.bar.selectedCount, 1)
            const headline = child(t.bar, "headline")
            verify(headline.headline.isCounted)
            compare(child(t.bar, "headlineLabel").text, "Selected: 1 item")
            compare(headline.headline.bytes, 4000000000)
            const number = child(t.bar, "headlineNumber")
            compare(number.value + " " + number.unit, ByteText.format(4000000000))
            verify(child(t.bar, "apply").enabled)
        }

        function test_unknown_sizes_make_a_sentence_data() {
            return [
                { tag: "all unknown", ids: ["image", "volume"], text: "Selected: 2 items, size unknown" },
                { tag: "some unknown", ids: ["image", "model"], text: "Selected: 2 items, at least " + ByteText.format(4000000000) }
            ]
        }
        function test_unknown_sizes_make_a_sentence(data) {
            const t = makeBar()
            t.actions.selection = data.ids
            compare(child(t.bar, "headlineSentence").text, data.text)
        }

        function test_select_recommended_data() {
            return [
                { tag: "offered", items: null, busy: false, enabled: true },
                { tag: "empty list", items: [], busy: false, enabled: false },
                { tag: "nothing recommendable", items: [{ id: "m", size: 5, action: "quarantine" },
                    { id: "s", size: 5, action: "snapshot" }, { id: "n", size: 5, action: "showOnly" }], busy: false, enabled: false },
                { tag: "busy", items: null, busy: true, enabled: false }
            ]
        }
        function test_select_recommended(data) {
            const t = makeBar({ offersRecommended: true })
            if (data.items !== null)
                t.bar.items = fixtures.items(data.items)
            t.models.setBusy(data.busy)
            const button = child(t.bar, "selectRecommended")
            verify(button.visible)
            compare(button.enabled, data.enabled)
        }

        function test_select_recommended_adds_safe_and_comes_back_items() {
            const t = makeBar({ offersRecommended: true })
            t.actions.selection = ["model"]
            // A running scan does not stop it.
            t.models.startHeldScan()
            verify(t.scan.isScanning)
            const button = child(t.bar, "selectRecommended")
            verify(button.enabled)
            const changes = createTemporaryObject(changesComponent, root, { target: t.actions })
            mouseClick(button)
            compare(t.actions.selection.slice().sort(), ["cache", "model", "previews"])
            compare(changes.count, 1)
            // Nothing left to add: the selection stays and no change is announced.
            mouseClick(button)
            compare(t.actions.selection.slice().sort(), ["cache", "model", "previews"])
            compare(changes.count, 1)
            t.models.finishScan()
        }

        function test_without_the_offer_there_is_no_button() {
            const t = makeBar({ offersRecommended: false })
            verify(!child(t.bar, "selectRecommended").visible)
        }

        function test_apply_waits_for_the_scan() {
            const t = makeBar()
            t.actions.selection = ["cache"]
            const apply = child(t.bar, "apply")
            compare(apply.helpText, "Apply the selected actions")
            t.models.startHeldScan()
            verify(!apply.enabled)
            compare(apply.helpText, "Available when the scan finishes")
            verify(child(t.bar, "scanning").visible)
            t.models.finishScan()
            tryVerify(() => !t.scan.isScanning)
            verify(apply.enabled)
            t.models.setBusy(true)
            verify(!apply.enabled)
        }

        function test_apply_hands_the_selected_items_to_the_view_model() {
            const t = makeBar()
            t.actions.selection = ["cache", "locked", "model"]
            mouseClick(child(t.bar, "apply"))
            tryVerify(() => t.models.appliedIDs().length === 1)
            compare(t.models.appliedIDs(), ["cache"])
            t.models.finishNext("quarantined")
            compare(t.models.appliedIDs(), ["cache", "model"])
            t.models.finishNext("quarantined")
            tryVerify(() => !t.actions.isBusy && !t.scan.isScanning)
            compare(t.models.appliedIDs(), ["cache", "model"])
        }

        function test_backup_status_is_preloaded_when_the_selection_changes() {
            const t = makeBar()
            t.models.answerBackup(12, true)
            const before = t.models.backupReads()
            t.actions.selection = ["model"]
            // Too little selected to need the status.
            wait(50)
            compare(t.models.backupReads(), before)
            t.actions.selection = ["model", "disk"]
            tryVerify(() => t.models.backupReads() === before + 1)
            const reminder = child(t.bar, "backupReminder")
            verify(!reminder.visible)
            // The reminder shows once the status is in, without another change of the selection.
            t.models.releaseBackup()
            tryVerify(() => reminder.visible)
            compare(reminder.text, "Last Time Machine backup was 12 days ago.")
        }

        function test_progress_comes_before_the_error_and_the_summary() {
            Motion.reduceMotion = true
            const t = makeBar()
            t.actions.selection = ["cache", "model"]
            mouseClick(child(t.bar, "apply"))
            tryVerify(() => t.models.appliedIDs().length === 1)
            t.models.setSummary(5, 0, [])
            t.models.setPreparationError("Nothing to apply.")
            const status = child(t.bar, "applyStatus")
            compare(status.mode, "progress")
            compare(child(t.bar, "progressLine").text, "Applying 1 of 2: cache")
            compare(child(t.bar, "progressFill").width, 0)
            t.models.finishNext("quarantined")
            compare(child(t.bar, "progressLine").text, "Applying 2 of 2: Ollama model llama3")
            tryCompare(child(t.bar, "progressFill"), "width", status.width / 2)
            // The run ends with its summary; the error set meanwhile still goes first.
            t.models.finishNext("quarantined")
            tryCompare(status, "mode", "error")
            verify(t.actions.summary)
            // "OK" clears the summary as well.
            mouseClick(child(t.bar, "bannerButton"))
            compare(status.mode, "")
            verify(!t.actions.summary)
            tryVerify(() => !t.scan.isScanning)
        }

        // A batch that counts no item still draws an empty bar and names the item it works on as the first.
        function test_progress_with_a_total_of_0() {
            const t = makeBar()
            t.models.setProgress(0, 0, "npm cache")
            const status = child(t.bar, "applyStatus")
            compare(status.mode, "progress")
            compare(child(t.bar, "progressLine").text, "Applying 1 of 0: npm cache")
            compare(child(t.bar, "progressFill").width, 0)
            t.models.setProgress(1, 0, "npm cache")
            tryCompare(child(t.bar, "progressFill"), "width", status.width)
        }

        function test_summary_banner_lines() {
            const t = makeBar()
            t.models.setSummary(5, 0, [])
            const status = child(t.bar, "applyStatus")
            compare(status.mode, "summary")
            compare(child(t.bar, "summaryLine").text, "Freed 5 bytes")
            verify(!child(t.bar, "failedLine").visible)
            verify(!child(t.bar, "notLoggedLine"))
            t.models.setSummary(5, 2, ["npm cache"])
            verify(child(t.bar, "failedLine").visible)
            compare(child(t.bar, "failedLine").text, "2 items not changed. The reason is shown under each one.")
            compare(child(t.bar, "notLoggedLine").text, "npm cache: Not recorded in the deletion log.")
            mouseClick(child(t.bar, "doneButton"))
            compare(status.mode, "")
        }

        function test_a_finished_apply_reports_what_the_deletion_log_missed() {
            const t = makeBar()
            t.actions.selection = ["cache", "model"]
            mouseClick(child(t.bar, "apply"))
            tryVerify(() => t.models.appliedIDs().length === 1)
            t.models.finishNext("notLogged", 5)
            t.models.finishNext("failed")
            const status = child(t.bar, "applyStatus")
            tryCompare(status, "mode", "summary")
            compare(child(t.bar, "summaryLine").text, "Freed 5 bytes")
            compare(child(t.bar, "failedLine").text, "1 item not changed. The reason is shown under it.")
            compare(child(t.bar, "notLoggedLine").text, "cache: Not recorded in the deletion log.")
            tryVerify(() => !t.scan.isScanning)
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_screenshots(data) {
            Appearance.schemeOverride = data.scheme
            Motion.reduceMotion = true
            const states = [
                t => {},
                t => { t.models.answerBackup(12, false); t.actions.selection = ["model", "disk"] },
                t => {
                    t.actions.selection = ["cache", "model"]
                    mouseClick(child(t.bar, "apply"))
                    tryVerify(() => t.models.appliedIDs().length === 1)
                    t.models.finishNext("quarantined")
                },
                t => { t.actions.selection = ["image"]; t.models.setPreparationError("Another window or command is working on the quarantine or archive. Try again in a moment.") },
                t => { t.actions.selection = ["cache"]; t.models.setSummary(5, 2, ["npm cache"]) }
            ]
            for (let i = 0; i < states.length; ++i) {
                const t = makeBar({ offersRecommended: true })
                states[i](t)
                wait(50)
                verify(shot.save(t.bar, "selection-bar-" + i + "-" + data.tag))
                tryVerify(() => shot.saved, 3000)
                t.bar.destroy()
            }
        }
    }
}
