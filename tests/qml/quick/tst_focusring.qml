import QtQuick
import QtTest
import Sorvaline

// Every control that takes the keys shows it: the ring appears with keyboard focus and goes with it.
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
                    { tag: "items disclosure", component: itemsDisclosure }]
        }
        function test_focused_controls_show_a_ring(data) {
            const control = createTemporaryObject(data.component, root)
            verify(control)
            const ring = findChild(control, "focusRing")
            verify(ring, "no focus ring")
            verify(!ring.visible)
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
                verify(Qt.colorEqual(ring.border.color, Theme.accentRing))
                wait(30)
                shot.save(root, "focus-ring-" + data.tag.replace(" ", "-") + (scheme === Appearance.Dark ? "-dark" : "-light"))
                tryCompare(shot, "saved", true)
            }
            const other = createTemporaryObject(elsewhere, root)
            other.forceActiveFocus(Qt.TabFocusReason)
            verify(!control.activeFocus)
            verify(!ring.visible)
        }
    }
}
