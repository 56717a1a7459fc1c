import QtQuick
import QtTest
import Sorvaline
import "../quick"

// The onboarding screen over a real flow: pages, buttons, progress, the automatic step after access
// is granted, and screenshots of every page in light and dark.
Item {
    id: root
    width: 760
    height: 520

    TestCase {
        id: test
        name: "Onboarding"
        when: windowShown
        width: 760
        height: 520

        Component {
            id: viewComponent
            OnboardingView {
                anchors.fill: parent
                macOSMajor: 14
            }
        }
        Screenshot { id: shot }
        SignalSpy { id: openSpy; signalName: "openSettings" }

        property var harness: null

        function init() {
            Appearance.schemeOverride = Appearance.Light
            Motion.reduceMotion = true
        }
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
            openSpy.clear()
            harness = null
        }

        function makeView(granted, crash, major) {
            harness = fixtures.onboarding(granted, crash)
            harness.start()
            const view = createTemporaryObject(viewComponent, root, { flow: harness.flow, macOSMajor: major ?? 14 })
            verify(view)
            openSpy.target = view
            return view
        }
        function button(view, index) {
            const b = findChild(view.page, "button" + index)
            verify(b, "button " + index)
            return b
        }
        function press(view, index) {
            // The new page laid out before pointing at its buttons.
            const b = button(view, index)
            tryVerify(() => b.width > 0 && b.height > 0)
            waitForItemPolished(b.parent)
            mouseClick(b, b.width / 2, b.height / 2)
        }
        function save(item, name) {
            // Past the cross-fade of the access page.
            tryVerify(() => shot.settled(item), 5000)
            verify(shot.save(item, name))
            tryVerify(() => shot.saved, 3000)
        }

        function test_a_first_run_walks_every_page_and_finishes() {
            const view = makeView(false, true)
            const flow = harness.flow
            compare(flow.steps, [0, 1, 3])
            compare(view.page.objectName, "welcomePage")
            press(view, 0)
            compare(view.page.objectName, "accessPage")
            // Continue is not offered on the access page until access is on.
            compare(button(view, 0).text, "Skip for now")
            compare(button(view, 1).text, "Open Settings")
            press(view, 1)
            compare(openSpy.count, 1)
            compare(flow.step, 1)
            press(view, 0)
            verify(harness.skipped)
            compare(view.page.objectName, "promptsPage")
            compare(flow.steps, [0, 1, 2, 3])
            press(view, 1)
            compare(view.page.objectName, "crashPage")
            compare(findChild(view.page, "note").text, "Your first scan starts next.")
            press(view, 1)
            compare(harness.answers, [true])
            verify(!flow.isActive)
            verify(harness.completed)
        }

        function test_two_quick_continue_presses_advance_once() {
            const view = makeView(false, false)
            const welcome = view.page
            const next = welcome.buttons[0].action
            welcome.perform(next)
            welcome.perform(next)
            compare(harness.flow.step, 1)
            verify(harness.flow.isActive)
        }

        function test_progress_follows_the_inserted_prompts_page() {
            const view = makeView(false, false)
            const marks = () => findChild(view.page, "stepIndicator")
            compare(view.progress.index, 0)
            compare(view.progress.count, 2)
            press(view, 0)
            compare([view.progress.index, view.progress.count], [1, 2])
            press(view, 0) // Skip for now
            compare([view.progress.index, view.progress.count], [2, 3])
            const indicator = marks()
            verify(indicator.visible)
            compare(findChild(indicator, "mark0").color, Theme.textTertiary)
            compare(findChild(indicator, "mark1").color, Theme.textTertiary)
            compare(findChild(indicator, "mark2").color, Theme.accent)
            compare(indicator.Accessible.name, "Step 3 of 3")
        }

        function test_granted_access_moves_on_after_two_seconds() {
            const view = makeView(false, false)
            press(view, 0)
            harness.setGranted(true)
            const grantedAt = Date.now()
            harness.flow.refreshAccess()
            verify(harness.flow.accessGranted)
            compare(button(view, 0).text, "Continue")
            tryVerify(() => findChild(view.page, "grantedColumn").visible)
            tryVerify(() => !harness.flow.isActive, 5000)
            // The time is what is checked: the page stays its two seconds before moving on.
            verify(Date.now() - grantedAt >= 1990, "moved on after " + (Date.now() - grantedAt) + " ms")
        }

        function test_revoked_within_two_seconds_stays() {
            const view = makeView(false, true)
            press(view, 0)
            harness.setGranted(true)
            harness.flow.refreshAccess()
            tryVerify(() => findChild(view.page, "grantedColumn").visible)
            harness.setGranted(false)
            harness.flow.refreshAccess()
            verify(!harness.flow.accessGranted)
            // The time is what is checked: past the two seconds the grant would have waited, the page
            // has not moved on. A longer wait on a busy machine only checks more.
            wait(2200)
            compare(harness.flow.step, 1)
            verify(harness.flow.isActive)
        }

        // What Return does on each page (the offscreen window never takes key focus).
        function test_return_presses_the_primary_button() {
            const view = makeView(true, true)
            verify(view.page.pressPrimary())
            compare(harness.flow.step, 3)
            // Choices are not primary: Return does not answer the crash question.
            verify(!view.page.pressPrimary())
            compare(harness.flow.step, 3)
            compare(harness.answers, [])
        }

        function test_choice_buttons_are_equal_and_plain_link_sits_leading() {
            const view = makeView(false, true)
            press(view, 0)
            press(view, 0)
            // Prompts page: the link at the leading edge, Continue at the trailing edge.
            const row = findChild(view.page, "buttonRow")
            const link = button(view, 0)
            const next = button(view, 1)
            const linkX = link.mapToItem(row, 0, 0).x
            const nextRight = next.mapToItem(row, next.width, 0).x
            compare(linkX, 0)
            compare(nextRight, row.width)
            verify(next.mapToItem(row, 0, 0).x - (linkX + link.width) >= 12)
            press(view, 0)
            compare(openSpy.count, 1)
            compare(harness.flow.step, 2)
            press(view, 1)
            compare(button(view, 0).width, 160)
            compare(button(view, 1).width, 160)
        }

        function test_prompts_list_follows_the_macos_version_data() {
            return [{ tag: "14", major: 14, ids: ["desktop", "documents", "downloads", "otherAppsData"] },
                    { tag: "13", major: 13, ids: ["desktop", "documents", "downloads"] }]
        }
        function test_prompts_list_follows_the_macos_version(data) {
            const view = makeView(false, false, data.major)
            press(view, 0)
            press(view, 0)
            for (const id of ["desktop", "documents", "downloads", "otherAppsData"]) {
                const place = findChild(view.page, "place_" + id)
                compare(place !== null, data.ids.indexOf(id) >= 0, id)
            }
            compare(findChild(view.page, "place_desktop").plainText, "Desktop")
            if (data.major >= 14)
                compare(findChild(view.page, "place_otherAppsData").plainText, "Data from other apps \u00B7 app containers, OrbStack")
            verify(!findChild(view.page, "divider0").visible)
            verify(findChild(view.page, "divider1").visible)
        }

        function test_welcome_bar_segments() {
            const view = makeView(true, false)
            const widths = { safe: 64.2, comesBack: 51.36, yourCall: 42.8, needs: 55.64 }
            for (const bucket in widths)
                fuzzyCompare(findChild(view.page, "segment_" + bucket).width, widths[bucket], 0.001)
            compare(findChild(view.page, "sampleBar").width, 220)
        }

        function test_access_switch_states() {
            const view = makeView(false, false)
            press(view, 0)
            let appSwitch = findChild(view.page, "appSwitch")
            verify(findChild(appSwitch, "ring").visible)
            compare(findChild(appSwitch, "knob").x, 2)
            compare(findChild(view.page, "settingsList").Accessible.name,
                    "Full Disk Access list with the Sorvaline switch highlighted")
            harness.setGranted(true)
            harness.flow.refreshAccess()
            appSwitch = findChild(view.page, "appSwitch")
            verify(!findChild(appSwitch, "ring").visible)
            compare(findChild(appSwitch, "knob").x, 16)
            compare(findChild(appSwitch, "track").color, Theme.green)
            compare(findChild(view.page, "settingsList").Accessible.name, "Full Disk Access list with Sorvaline turned on")
            // With reduced motion the check stands at full size at once.
            const check = findChild(view.page, "grantedCheck")
            compare(check.scale, 1)
            verify(!check.appeared)
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_screenshots(data) {
            Appearance.schemeOverride = data.scheme
            let view = makeView(false, true)
            save(view, "welcome-" + data.tag)
            press(view, 0)
            save(view, "access-" + data.tag)
            harness.setGranted(true)
            harness.flow.refreshAccess()
            save(view, "access-granted-" + data.tag)

            view = makeView(false, true)
            press(view, 0)
            press(view, 0)
            save(view, "prompts-" + data.tag)
            press(view, 1)
            const crash = findChild(view.page, "crashBody")
            verify(crash.text.indexOf("Sorvaline") >= 0)
            save(view, "crash-" + data.tag)
        }
    }
}
