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

        Component { id: actionsComponent; FakeActions {} }
        Component { id: scanComponent; QtObject { property bool isScanning: false } }
        Component {
            id: barComponent
            SelectionBar {
                width: 720
                summaryLine: function(summary) { return "Freed " + summary.deleted + " bytes" }
            }
        }
        Screenshot { id: shot }

        readonly property var listed: fixtures.items([
            { id: "cache", size: 1500000000, action: "appCaches.thirdParty" },
            { id: "previews", size: 200000000, action: "xcode.previews" },
            { id: "model", size: 4000000000, action: "quarantine" },
            { id: "locked", size: 100, action: "quarantine", locked: true },
            { id: "reason", size: 100, action: "quarantine", lockReason: "In use by Xcode." },
            { id: "show", size: 100, action: "showOnly" },
            { id: "direct", size: 100, action: "directDelete" },
            { id: "empty", size: 100, action: "emptyCommand" },
            { id: "image", size: 0, action: "command", irreversible: true },
            { id: "volume", size: 0, action: "command", irreversible: true }
        ])

        function makeBar(properties) {
            const actions = createTemporaryObject(actionsComponent, root)
            const scan = createTemporaryObject(scanComponent, root)
            const bar = createTemporaryObject(barComponent, root,
                Object.assign({ items: listed, actions: actions, scan: scan }, properties ?? {}))
            return { bar: bar, actions: actions, scan: scan }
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
            compare(headline.headline.kind, "counted")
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
            t.actions.isBusy = data.busy
            const button = child(t.bar, "selectRecommended")
            verify(button.visible)
            compare(button.enabled, data.enabled)
        }

        function test_select_recommended_adds_safe_and_comes_back_items() {
            const t = makeBar({ offersRecommended: true })
            t.actions.selection = ["model"]
            // A running scan does not stop it.
            t.scan.isScanning = true
            const button = child(t.bar, "selectRecommended")
            verify(button.enabled)
            mouseClick(button)
            compare(t.actions.selection.slice().sort(), ["cache", "model", "previews"])
            const writes = t.actions.selectionWrites
            mouseClick(button)
            compare(t.actions.selection.slice().sort(), ["cache", "model", "previews"])
            verify(t.actions.selectionWrites >= writes)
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
            t.scan.isScanning = true
            verify(!apply.enabled)
            compare(apply.helpText, "Available when the scan finishes")
            verify(child(t.bar, "scanning").visible)
            t.scan.isScanning = false
            t.actions.isBusy = true
            verify(!apply.enabled)
        }

        function test_apply_hands_the_selected_items_to_the_view_model() {
            const t = makeBar()
            t.actions.selection = ["cache", "locked", "model"]
            mouseClick(child(t.bar, "apply"))
            tryCompare(t.actions, "appliedCounts", [2])
        }

        function test_backup_status_is_preloaded_when_the_selection_changes() {
            const t = makeBar()
            const before = t.actions.preloads
            t.actions.selection = ["model"]
            verify(t.actions.preloads > before)
            t.actions.reminder = "Your last Time Machine backup is 12 days old."
            t.actions.selection = ["model", "cache"]
            const reminder = child(t.bar, "backupReminder")
            verify(reminder.visible)
            compare(reminder.text, "Your last Time Machine backup is 12 days old.")
        }

        function test_progress_comes_before_the_error_and_the_summary() {
            Motion.reduceMotion = true
            const t = makeBar()
            t.actions.summary = { quarantined: 0, archived: 0, deleted: 5, failed: 0, notLogged: [] }
            t.actions.preparationError = "Nothing to apply."
            t.actions.progress = { completed: 0, total: 0, currentTitle: "npm cache" }
            const status = child(t.bar, "applyStatus")
            compare(status.mode, "progress")
            compare(child(t.bar, "progressLine").text, "Applying 1 of 0: npm cache")
            compare(child(t.bar, "progressFill").width, 0)
            t.actions.progress = { completed: 1, total: 2, currentTitle: "model" }
            tryCompare(child(t.bar, "progressFill"), "width", status.width / 2)
            t.actions.progress = null
            compare(status.mode, "error")
            // "OK" clears the summary as well.
            mouseClick(child(t.bar, "bannerButton"))
            compare(status.mode, "")
            compare(t.actions.summary, null)
        }

        function test_summary_banner_lines() {
            const t = makeBar()
            t.actions.summary = { quarantined: 0, archived: 0, deleted: 5, failed: 0, notLogged: [] }
            const status = child(t.bar, "applyStatus")
            compare(status.mode, "summary")
            compare(child(t.bar, "summaryLine").text, "Freed 5 bytes")
            verify(!child(t.bar, "failedLine").visible)
            verify(!child(t.bar, "notLoggedLine"))
            t.actions.summary = { quarantined: 0, archived: 0, deleted: 5, failed: 2, notLogged: ["npm cache"] }
            verify(child(t.bar, "failedLine").visible)
            compare(child(t.bar, "failedLine").text, "2 items not changed. The reason is shown under each one.")
            compare(child(t.bar, "notLoggedLine").text, "npm cache: Not recorded in the deletion log.")
            mouseClick(child(t.bar, "doneButton"))
            compare(status.mode, "")
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_screenshots(data) {
            Appearance.schemeOverride = data.scheme
            Motion.reduceMotion = true
            const states = [
                a => {},
                a => { a.selection = ["model", "cache"]; a.reminder = "Your last Time Machine backup is 12 days old." },
                a => { a.selection = ["model"]; a.progress = { completed: 1, total: 3, currentTitle: "Ollama model llama3" } },
                a => { a.selection = ["image"]; a.preparationError = "Another window or command is working on the quarantine or archive. Try again in a moment." },
                a => { a.selection = ["cache"]; a.summary = { quarantined: 0, archived: 0, deleted: 5, failed: 2, notLogged: ["npm cache"] } }
            ]
            for (let i = 0; i < states.length; ++i) {
                const t = makeBar({ offersRecommended: true })
                states[i](t.actions)
                wait(50)
                verify(shot.save(t.bar, "selection-bar-" + i + "-" + data.tag))
                tryVerify(() => shot.saved, 3000)
                t.bar.destroy()
            }
        }
    }
}
