import QtQuick
import QtTest
import Sorvaline

Item {
    id: root
    width: 400
    height: 200

    TestCase {
        id: test
        name: "PressButton"
        when: windowShown
        width: 400
        height: 200

        Component { id: buttonComponent; PressButton { text: "Apply" } }

        function init() {
            Appearance.schemeOverride = Appearance.Light
            Motion.reduceMotion = false
        }
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
        }

        function fillOf(button) { return findChild(button.background, "fill") }
        function lipOf(button) { return findChild(button.background, "lip") }

        function test_disabled_primary_fades_and_keeps_its_look() {
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Primary, enabled: false })
            compare(button.opacity, 0.4)
            mouseMove(button, button.width / 2, button.height / 2)
            compare(fillOf(button).color, Theme.accent)
            compare(button.lift, 0)
            verify(lipOf(button).visible)
            button.enabled = true
            compare(button.opacity, 1)
        }

        function test_hover_lifts_a_primary_unless_motion_is_reduced_data() {
            return [{ tag: "motion", reduce: false, lift: -1 }, { tag: "reduced", reduce: true, lift: 0 }]
        }
        function test_hover_lifts_a_primary_unless_motion_is_reduced(data) {
            Motion.reduceMotion = data.reduce
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Primary })
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "hovered", true)
            compare(button.fillColor, Theme.accentHover)
            compare(button.lift, data.lift)
        }

        function test_pressing_shows_the_pressed_fill_and_drops_the_lip() {
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Primary })
            mouseMove(button, button.width / 2, button.height / 2)
            mousePress(button, button.width / 2, button.height / 2)
            compare(button.fillColor, Theme.accentPressed)
            compare(button.lift, 0)
            verify(!lipOf(button).visible)
            mouseRelease(button, button.width / 2, button.height / 2)
            verify(lipOf(button).visible)
        }

        function test_secondary_colours_follow_the_appearance_data() {
            return [
                { tag: "light", scheme: Appearance.Light, fill: "#ffffff", pressed: Qt.rgba(0, 0, 0, 0.1) },
                { tag: "dark", scheme: Appearance.Dark, fill: Qt.rgba(1, 1, 1, 0.08), pressed: Qt.rgba(1, 1, 1, 0.12) }
            ]
        }
        function test_secondary_colours_follow_the_appearance(data) {
            Appearance.schemeOverride = data.scheme
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Secondary })
            verify(Qt.colorEqual(button.fillColor, data.fill))
            verify(!lipOf(button).visible)
            compare(fillOf(button).border.width, 1)
            mousePress(button, button.width / 2, button.height / 2)
            verify(Qt.colorEqual(button.fillColor, data.pressed))
            mouseRelease(button, button.width / 2, button.height / 2)
        }

        // The fill takes the new appearance's colour in the same frame; a fade from the old one would
        // show a secondary button light grey on a dark page for a while.
        function test_a_change_of_appearance_repaints_the_fill_at_once() {
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Secondary })
            verify(Qt.colorEqual(fillOf(button).color, "#ffffff"))
            Appearance.schemeOverride = Appearance.Dark
            verify(Qt.colorEqual(fillOf(button).color, Qt.rgba(1, 1, 1, 0.08)))
            Appearance.schemeOverride = Appearance.Light
            verify(Qt.colorEqual(fillOf(button).color, "#ffffff"))
        }
        // Hover and press still ease into their colours.
        function test_hover_eases_into_its_colour() {
            const button = createTemporaryObject(buttonComponent, root, { kind: PressButton.Kind.Primary })
            mouseMove(button, button.width / 2, button.height / 2)
            verify(!Qt.colorEqual(fillOf(button).color, Theme.accentHover))
            tryVerify(() => Qt.colorEqual(fillOf(button).color, Theme.accentHover), 1000)
        }

        // The label takes its token in either appearance: white on the accent, ink on the neutral fill.
        function test_label_colours_follow_the_kind_data() {
            return [
                { tag: "primary light", kind: PressButton.Kind.Primary, scheme: Appearance.Light, label: "#ffffff" },
                { tag: "primary dark", kind: PressButton.Kind.Primary, scheme: Appearance.Dark, label: "#ffffff" },
                { tag: "secondary light", kind: PressButton.Kind.Secondary, scheme: Appearance.Light, label: "#0a0a0a" },
                { tag: "secondary dark", kind: PressButton.Kind.Secondary, scheme: Appearance.Dark, label: "#ffffff" }
            ]
        }
        function test_label_colours_follow_the_kind(data) {
            Appearance.schemeOverride = data.scheme
            const button = createTemporaryObject(buttonComponent, root, { kind: data.kind })
            verify(Qt.colorEqual(button.contentItem.color, data.label), "label drawn in " + button.contentItem.color)
        }

        function test_sizes_data() {
            return [{ tag: "regular", small: false, font: 12, pad: 12, height: 24 },
                    { tag: "small", small: true, font: 11, pad: 8, height: 20 }]
        }
        function test_sizes(data) {
            const button = createTemporaryObject(buttonComponent, root, { small: data.small })
            compare(button.font.pixelSize, data.font)
            compare(button.leftPadding, data.pad)
            compare(button.rightPadding, data.pad)
            compare(button.implicitHeight, data.height)
        }

        function test_a_long_label_stays_on_one_line() {
            const button = createTemporaryObject(buttonComponent, root,
                { text: "A very long label that would need more than one line in a narrow button", width: 80 })
            compare(button.contentItem.maximumLineCount, 1)
            verify(button.contentItem.truncated)
            compare(button.height, 24)
        }

    }
}
