import QtQuick
import QtTest
import Sorvaline
import "../../quick"

Item {
    id: root
    width: 300
    height: 120

    Screenshot { id: shot }

    TestCase {
        name: "HoldToConfirmButton"
        when: windowShown

        Component {
            id: buttonComponent
            HoldToConfirmButton { x: 20; y: 20; title: "Hold to remove" }
        }

        function init() { Motion.reduceMotion = false; Appearance.schemeOverride = Appearance.Light }

        function test_a_click_confirms_nothing_and_keys_never_confirm() {
            const button = createTemporaryObject(buttonComponent, root)
            const confirmed = signalSpy.createObject(root, { target: button, signalName: "confirmed" })
            mouseClick(button)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            // Once the bar has run back nothing is left to confirm.
            tryCompare(button, "holding", false)
            compare(confirmed.count, 0)
            compare(button.fraction, 0)
        }

        function test_holding_fills_the_bar_and_confirms_once() {
            const button = createTemporaryObject(buttonComponent, root)
            const confirmed = signalSpy.createObject(root, { target: button, signalName: "confirmed" })
            const pressedAt = Date.now()
            mousePress(button)
            tryVerify(() => button.fraction > 0.3, 3000)
            compare(confirmed.count, 0)
            shot.save(button, "hold-half-light")
            tryVerify(() => shot.saved)
            Appearance.schemeOverride = Appearance.Dark
            shot.save(button, "hold-half-dark")
            tryVerify(() => shot.saved)
            tryCompare(confirmed, "count", 1, 5000)
            // The time is what is checked here: the press confirms only once held for the whole 1.5 s.
            verify(Date.now() - pressedAt >= 1500, "confirmed after " + (Date.now() - pressedAt) + " ms")
            verify(!button.holding)
            mouseRelease(button)
            compare(confirmed.count, 1)
            compare(button.fraction, 0)
        }

        // From the keyboard the same hold: Space held until the bar fills confirms once; let go
        // early, or with the keys moved away, it runs back.
        function test_holding_space_confirms_once() {
            const button = createTemporaryObject(buttonComponent, root)
            const confirmed = signalSpy.createObject(root, { target: button, signalName: "confirmed" })
            verify(button.activeFocusOnTab)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyPress(Qt.Key_Space)
            tryVerify(() => button.fraction > 0.2, 2000)
            keyRelease(Qt.Key_Space)
            tryCompare(button, "fraction", 0, 2000)
            compare(confirmed.count, 0)
            keyPress(Qt.Key_Space)
            tryVerify(() => button.fraction > 0.2, 2000)
            button.focus = false
            tryCompare(button, "fraction", 0, 2000)
            compare(confirmed.count, 0)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyPress(Qt.Key_Space)
            tryCompare(confirmed, "count", 1, 5000)
            keyRelease(Qt.Key_Space)
            verify(!button.holding)
            compare(confirmed.count, 1)
        }

        function test_moving_away_counts_as_a_release() {
            const button = createTemporaryObject(buttonComponent, root)
            const confirmed = signalSpy.createObject(root, { target: button, signalName: "confirmed" })
            mousePress(button, 10, 10)
            tryVerify(() => button.fraction > 0)
            mouseMove(button, 10 + 30, 10)
            verify(!button.holding || button.fraction < 0.3)
            // Run back to empty, the press waits for nothing more: still held, it never confirms.
            tryCompare(button, "holding", false)
            mouseRelease(button, 40, 10)
            compare(confirmed.count, 0)
        }

        function test_the_accessibility_action_confirms_at_once() {
            const button = createTemporaryObject(buttonComponent, root)
            const confirmed = signalSpy.createObject(root, { target: button, signalName: "confirmed" })
            button.Accessible.pressAction()
            compare(confirmed.count, 1)
        }

        function test_idle_button_looks() {
            const button = createTemporaryObject(buttonComponent, root)
            for (const dark of [false, true]) {
                Appearance.schemeOverride = dark ? Appearance.Dark : Appearance.Light
                shot.save(button, "hold-idle-" + (dark ? "dark" : "light"))
                tryVerify(() => shot.saved)
            }
        }
    }

    Component { id: signalSpy; SignalSpy {} }
}
