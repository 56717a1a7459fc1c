import QtQuick
import QtTest
import Sorvaline

// Every control that takes the keys shows it: the ring appears with keyboard focus and goes with it,
// a click leaves none, and it stands out from whatever it lies on.
Rectangle {
    id: root
    width: 420
    height: 160
    // The page's own ground, so that the pictures show the controls as a page does.
    color: Theme.bg

    Screenshot { id: shot }

    Component { id: primaryButton; PressButton { x: 20; y: 20; kind: PressButton.Kind.Primary; text: "I understand, delete" } }
    Component { id: secondaryButton; PressButton { x: 20; y: 20; text: "Cancel" } }
    Component { id: sourceCheckBox; SourceCheckBox { x: 20; y: 20; text: "Xcode" } }
    Component { id: settingsSwitch; SettingsSwitch { x: 20; y: 20 } }
    Component { id: detailsToggle; DetailsToggle { x: 20; y: 20 } }
    Component { id: itemsDisclosure; ItemsDisclosure { x: 20; y: 20; count: 3 } }
    // A text to select and copy from, which takes the keys from a click only.
    Component {
        id: selectableText
        SelectableText {
            x: 20
            y: 20
            color: Theme.text
            text: "docker image rm alpine:3.19"
            FocusRing { control: parent; controlRadius: 2 }
        }
    }
    // Takes the focus away, as a Tab onward would.
    Component { id: elsewhere; Item { focus: true } }

    TestCase {
        name: "FocusRing"
        when: windowShown

        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function test_focused_controls_show_a_ring_data() {
            return [{ tag: "primary button", component: primaryButton },
                    { tag: "secondary button", component: secondaryButton },
                    { tag: "source checkbox", component: sourceCheckBox },
                    { tag: "settings switch", component: settingsSwitch },
                    { tag: "details toggle", component: detailsToggle },
                    { tag: "items disclosure", component: itemsDisclosure },
                    { tag: "selectable text", component: selectableText, notTabStop: true }]
        }
        function test_focused_controls_show_a_ring(data) {
            const control = createTemporaryObject(data.component, root)
            verify(control)
            const ring = findChild(control, "focusRing")
            verify(ring, "no focus ring")
            verify(!ring.visible)
            // Focus the program gives while the window shows where the keys are.
            InputWatch.showFocus()
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
            verify(ring.visible)
            // It lies just outside what it surrounds (the control, or a checkbox's box), where
            // nothing of the control's own hides it.
            const around = ring.parent
            const box = ring.mapToItem(around, 0, 0)
            verify(box.x < 0 && box.y < 0)
            verify(ring.width > around.width && ring.height > around.height)
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                verify(Qt.colorEqual(findChild(ring, "ring").border.color, Theme.focusRing))
                wait(30)
                shot.save(root, "focus-ring-" + data.tag.replace(" ", "-") + (scheme === Appearance.Dark ? "-dark" : "-light"))
                tryCompare(shot, "saved", true)
            }
            const other = createTemporaryObject(elsewhere, root)
            other.forceActiveFocus(Qt.TabFocusReason)
            verify(!control.activeFocus)
            verify(!ring.visible)
        }

        // A click gives a control the keys and hides the ring until the next key, as on the desktops: a
        // modifier alone or the window coming back shows none; a key does, and a popup handing the keys
        // back keeps it.
        function test_a_click_leaves_no_ring_data() {
            return test_focused_controls_show_a_ring_data()
        }
        function test_a_click_leaves_no_ring(data) {
            const before = createTemporaryObject(elsewhere, root)
            const control = createTemporaryObject(data.component, root)
            const ring = findChild(control, "focusRing")
            before.forceActiveFocus(Qt.TabFocusReason)
            mouseClick(control, 4, control.height / 2)
            verify(control.activeFocus, "a click gives the control no keys")
            verify(!ring.visible, "a click leaves a ring")
            control.forceActiveFocus(Qt.ActiveWindowFocusReason)
            verify(!ring.visible, "a ring after the window comes back")
            for (const modifier of [Qt.Key_Control, Qt.Key_Alt, Qt.Key_Shift])
                keyClick(modifier)
            verify(!ring.visible, "a ring after a modifier alone")
            if (data.notTabStop)
                keyClick(Qt.Key_A, Qt.ControlModifier)
            else
                keyClick(Qt.Key_Tab)
            verify(control.activeFocus, "the key leaves the only control")
            verify(ring.visible, "no ring after a key")
            before.forceActiveFocus(Qt.PopupFocusReason)
            control.forceActiveFocus(Qt.PopupFocusReason)
            verify(ring.visible, "the ring goes when a popup hands the keys back")
            mouseClick(control, 4, control.height / 2)
            verify(!ring.visible, "a second click leaves the ring")
        }

        // WCAG relative luminance of an opaque colour.
        function luminance(c) {
            const linear = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
        }
        function contrast(a, b) {
            const la = luminance(a), lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }
        // A translucent token as it shows over an opaque one.
        function over(top, base) {
            return Qt.rgba(top.r * top.a + base.r * (1 - top.a), top.g * top.a + base.g * (1 - top.a),
                           top.b * top.a + base.b * (1 - top.a), 1)
        }

        // Pages, cards, sheets, rows and boxes, plain or tinted as a marked row is: the ring is at
        // least 3:1 against each, and the halo inside it at least 3:1 against the ring and the accent.
        function test_ring_contrast_data() {
            const surfaces = [["bg"], ["surface"], ["sheet"], ["inset"], ["insetStrong"], ["surfaceRaised"],
                              ["fill", "surface"], ["fillStrong", "surface"], ["fill", "bg"], ["control", "bg"],
                              ["accentTint", "surface"], ["accentWash", "surface"], ["accentTint", "bg"]]
            const rows = []
            for (const scheme of [Appearance.Light, Appearance.Dark])
                for (const surface of surfaces)
                    rows.push({ tag: surface.join(" over ") + (scheme === Appearance.Dark ? ", dark" : ", light"),
                                scheme: scheme, tokens: surface })
            return rows
        }
        function test_ring_contrast(data) {
            Appearance.schemeOverride = data.scheme
            const base = Theme.color(data.tokens[data.tokens.length - 1])
            compare(base.a, 1, "a surface that lies on nothing")
            const ground = data.tokens.length > 1 ? over(Theme.color(data.tokens[0]), base) : base
            compare(Theme.focusRing.a, 1)
            compare(Theme.focusHalo.a, 1)
            const ringOnGround = contrast(Theme.focusRing, ground)
            verify(ringOnGround >= 3, "ring " + Theme.focusRing + " on " + ground + ": " + ringOnGround.toFixed(2) + ":1")
            const haloOnRing = contrast(Theme.focusHalo, Theme.focusRing)
            verify(haloOnRing >= 3, "halo on ring: " + haloOnRing.toFixed(2) + ":1")
            const haloOnAccent = contrast(Theme.focusHalo, Theme.accent)
            verify(haloOnAccent >= 3, "halo on the accent: " + haloOnAccent.toFixed(2) + ":1")
        }

        // The measure itself, on WCAG's own end points and on the half-opaque ring the window had: about
        // 2.1:1 on a white card, the faint ring people reported.
        function test_the_measure() {
            fuzzyCompare(contrast(Qt.rgba(0, 0, 0, 1), Qt.rgba(1, 1, 1, 1)), 21, 0.001)
            fuzzyCompare(contrast(Qt.rgba(1, 1, 1, 1), Qt.rgba(1, 1, 1, 1)), 1, 0.001)
            Appearance.schemeOverride = Appearance.Light
            fuzzyCompare(contrast(over(Theme.accentRing, Theme.surface), Theme.surface), 2.1, 0.1)
        }
    }
}
