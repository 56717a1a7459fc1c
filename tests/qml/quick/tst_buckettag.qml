import QtQuick
import QtTest
import Sorvaline

Item {
    id: root
    width: 400
    height: 100

    TestCase {
        id: test
        name: "BucketTag"
        when: windowShown
        width: 400
        height: 100

        Component { id: tagComponent; BucketTag {} }

        function cleanup() { Appearance.schemeOverride = Appearance.FollowDesktop }

        // WCAG relative luminance and contrast, written out independently of the C++ side.
        function luminance(c) {
            const lin = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        }
        function contrast(a, b) {
            const x = luminance(a), y = luminance(b)
            return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05)
        }
        function mix(a, b, t) {
            return Qt.rgba(b.r + t * (a.r - b.r), b.g + t * (a.g - b.g), b.b + t * (a.b - b.b), 1)
        }

        function test_text_is_a_readable_tint_or_the_fallback_data() {
            const rows = []
            for (const part of ["safe", "comesBack", "yourCall", "inUse", "needs"]) {
                rows.push({ tag: part + " dark", part: part, dark: true })
                rows.push({ tag: part + " light", part: part, dark: false })
            }
            return rows
        }
        function test_text_is_a_readable_tint_or_the_fallback(data) {
            Appearance.schemeOverride = data.dark ? Appearance.Dark : Appearance.Light
            const tag = createTemporaryObject(tagComponent, root, { part: data.part })
            const c = tag.partColour
            const candidate = data.dark ? mix(Qt.rgba(1, 1, 1, 1), c, 0.4) : mix(Qt.rgba(0, 0, 0, 1), c, 0.55)
            const background = data.dark ? mix(Qt.rgba(0x14 / 255, 0x14 / 255, 0x14 / 255, 1), c, 0.85)
                                         : mix(Qt.rgba(1, 1, 1, 1), c, 0.85)
            const fallback = data.dark ? "#ffffff" : "#0a0a0a"
            const text = tag.textColour
            if (contrast(candidate, background) >= 4.5) {
                // The tint, to the nearest 8-bit channel.
                verify(Math.abs(text.r - candidate.r) < 1 / 255 && Math.abs(text.g - candidate.g) < 1 / 255
                       && Math.abs(text.b - candidate.b) < 1 / 255, String(text) + " vs " + String(candidate))
                verify(contrast(text, background) >= 4.4)
            } else {
                compare(String(text), fallback)
            }
            compare(tag.height, 20)
        }

        function test_in_use_and_needs_differ_only_in_title() {
            const inUse = createTemporaryObject(tagComponent, root, { part: "inUse" })
            const needs = createTemporaryObject(tagComponent, root, { part: "needs" })
            compare(String(inUse.textColour), String(needs.textColour))
            compare(String(inUse.partColour), String(needs.partColour))
            verify(Buckets.splitPartTitle("inUse") !== Buckets.splitPartTitle("needs"))
        }

    }
}
