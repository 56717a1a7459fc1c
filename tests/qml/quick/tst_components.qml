import QtQuick
import QtTest
import Sorvaline

Item {
    id: root
    width: 600
    height: 300

    TestCase {
        id: test
        name: "Components"
        when: windowShown

        Component { id: safetyChip; SafetyChip {} }
        Component { id: neutralChip; NeutralChip { symbol: "clock.arrow.circlepath" } }
        Component { id: bigNumber; BigNumber {} }
        Component { id: banner; RestrictionBanner { text: "Something is limited." } }
        Component { id: shake; Item { width: 10; height: 10; transform: ShakeTransform { id: t } property alias shake: t } }
        Component { id: transientValue; TransientValue { duration: 2000 } }
        Component { id: themedText; ThemedText {} }
        Component { id: card; ThemedCard { padding: 0; width: 300; Item { width: 50; height: 20 } } }

        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
        }

        function test_palette_follows_the_appearance() {
            compare(Theme.tokens.length, 35)
            Appearance.schemeOverride = Appearance.Dark
            compare(String(Theme.text), "#ffffff")
            compare(Theme.cardShadow.a, 0)
            compare(String(Theme.inset), "#1c1c1c")
            Appearance.schemeOverride = Appearance.Light
            compare(String(Theme.text), "#0a0a0a")
            compare(Theme.cardSheen.a, 0)
            compare(String(Theme.inset), "#f0f0f0")
            verify(Qt.colorEqual(Theme.color("cardShadow"), Qt.rgba(0, 0, 0, 0.04)))
            // The same in both appearances.
            for (const token of ["accent", "accentHover", "accentPressed", "onAccent"]) {
                Appearance.schemeOverride = Appearance.Dark
                const dark = String(Theme.color(token))
                Appearance.schemeOverride = Appearance.Light
                compare(String(Theme.color(token)), dark, token)
            }
            compare(Theme.accent.r, 215 / 255)
        }

        // Each token reads the same by its property as by its name, in either appearance.
        function test_every_token_property_holds_its_colour() {
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                for (const token of Theme.tokens) {
                    const property = token === "onAccent" ? "inkOnAccent" : token
                    verify(Qt.colorEqual(Theme[property], Theme.color(token)),
                           token + ": " + Theme[property] + " for " + Theme.color(token))
                }
            }
        }

        function test_text_styles() {
            compare(Theme.textStyleNames.length, 12)
            const caps = createTemporaryObject(themedText, root, { style: "caps", text: "Disk" })
            compare(caps.font.capitalization, Font.AllUppercase)
            compare(caps.font.pixelSize, 11)
            // Qt keeps letter spacing in 1/64 points.
            fuzzyCompare(caps.font.letterSpacing, 0.66, 1 / 64)
            const body = createTemporaryObject(themedText, root, { style: "body", text: "Disk" })
            compare(body.font.capitalization, Font.MixedCase)
            compare(body.textFormat, Text.PlainText)
            const mono = createTemporaryObject(themedText, root, { style: "mono", text: "x" })
            compare(mono.font.letterSpacing, 0)
            compare(mono.font.family, Theme.monoFontFamily)
        }

        function test_card_fills_its_width_and_starts_content_at_the_leading_edge() {
            const c = createTemporaryObject(card, root)
            compare(c.width, 300)
            compare(c.implicitHeight, 20)
            compare(c.content[0].x, 0)
        }

        function test_safety_chip_kinds_data() {
            return [
                { tag: "safe", kind: SafetyChip.Kind.Safe, label: "Rebuilds on its own", symbol: "arrow.clockwise", dashed: false },
                { tag: "caution", kind: SafetyChip.Kind.Caution, label: "Recoverable", symbol: "arrow.uturn.backward", dashed: true },
                { tag: "locked", kind: SafetyChip.Kind.Locked, label: "Locked", symbol: "lock.fill", dashed: false },
                { tag: "irreversible", kind: SafetyChip.Kind.Irreversible, label: "Irreversible", symbol: "nosign", dashed: false }
            ]
        }
        function test_safety_chip_kinds(data) {
            const chip = createTemporaryObject(safetyChip, root, { kind: data.kind })
            compare(chip.text, data.label)
            compare(chip.symbol, data.symbol)
            compare(chip.dashed, data.dashed)
            compare(chip.Accessible.name, data.label)
            compare(chip.height, 20)
        }

        function test_caution_and_irreversible_colours() {
            const caution = createTemporaryObject(safetyChip, root, { kind: SafetyChip.Kind.Caution })
            const irreversible = createTemporaryObject(safetyChip, root, { kind: SafetyChip.Kind.Irreversible })
            Appearance.schemeOverride = Appearance.Light
            compare(caution.fill.a, 0)
            verify(Qt.colorEqual(caution.borderColor, Qt.rgba(0, 0, 0, 0.4)))
            compare(String(caution.foreground), "#3d3d3d")
            compare(String(irreversible.fill), "#0a0a0a")
            compare(String(irreversible.foreground), "#ffffff")
            Appearance.schemeOverride = Appearance.Dark
            verify(Qt.colorEqual(caution.borderColor, Qt.rgba(1, 1, 1, 0.38)))
            compare(String(caution.foreground), "#c4c4c4")
            compare(String(irreversible.fill), "#ffffff")
            compare(String(irreversible.foreground), "#0a0a0a")
        }

        function test_chips_keep_their_width_in_a_narrow_container() {
            const chip = createTemporaryObject(safetyChip, root, { kind: SafetyChip.Kind.Safe })
            const natural = chip.width
            chip.width = 10
            // The chip ignores a width imposed from outside once laid out again.
            chip.width = Qt.binding(() => chip.implicitWidth)
            compare(chip.width, natural)
        }

        function test_neutral_chip_width_holds_for_counts_of_equal_length() {
            const chip = createTemporaryObject(neutralChip, root, { text: "11" })
            const before = chip.width
            chip.text = "88"
            compare(chip.width, before)
        }

        function test_big_number_unit_and_label() {
            const n = createTemporaryObject(bigNumber, root, { value: "12.3", unit: "GB", size: BigNumber.Size.LG })
            compare(n.Accessible.name, "12.3 GB")
            compare(n.numberSize, 48)
            const bare = createTemporaryObject(bigNumber, root, { value: "512", unit: "", size: BigNumber.Size.SM })
            compare(bare.Accessible.name, "512")
            compare(bare.numberSize, 17)
            // No gap after a number without unit.
            fuzzyCompare(bare.implicitWidth, Math.ceil(bare.naturalWidth), 0.001)
        }

        function test_big_number_shrinks_to_half_before_cutting() {
            const n = createTemporaryObject(bigNumber, root, { value: "123456.7", unit: "GB", size: BigNumber.Size.XL })
            const natural = n.naturalWidth
            n.width = natural * 0.75
            fuzzyCompare(n.shrink, 0.75, 0.01)
            n.width = natural * 0.2
            compare(n.shrink, 0.5)
        }

        function test_banner_button_needs_title_and_action_data() {
            return [
                { tag: "both", title: "OK", action: true, button: true },
                { tag: "title only", title: "OK", action: false, button: false },
                { tag: "action only", title: "", action: true, button: false }
            ]
        }
        function test_banner_button_needs_title_and_action(data) {
            let calls = 0
            const b = createTemporaryObject(banner, root, { width: 400, actionTitle: data.title })
            if (data.action)
                b.action = function() { ++calls }
            compare(b.hasButton, data.button)
            const button = findChild(b, "bannerButton")
            compare(button.visible, data.button)
            if (data.button) {
                mouseClick(button)
                compare(calls, 1)
            }
        }

        function test_shake_offsets_data() {
            return [
                { tag: "rest", trigger: 1, reduce: false, x: 0 },
                { tag: "twelfth", trigger: 1 / 12, reduce: false, x: 4 },
                { tag: "quarter", trigger: 1 / 4, reduce: false, x: -4 },
                { tag: "reduced", trigger: 1 / 12, reduce: true, x: 0 }
            ]
        }
        function test_shake_offsets(data) {
            const item = createTemporaryObject(shake, root)
            item.shake.reduceMotion = data.reduce
            item.shake.trigger = data.trigger
            fuzzyCompare(item.shake.x, data.x, 1e-9)
        }

        function test_transient_value_keeps_the_newest_for_a_full_duration() {
            const t = createTemporaryObject(transientValue, root)
            verify(!t.showing)
            // Each value is recorded when it comes, with its time: a busy machine may look late.
            const values = []
            t.valueChanged.connect(() => values.push({ value: t.value, at: Date.now() }))
            t.show("Copied")
            wait(100)
            t.show("Exported")
            tryCompare(t, "showing", false, 10000)
            compare(values.map(shown => shown.value), ["Copied", "Exported", undefined],
                    "the first value stays until the second replaces it")
            // The time is what is checked: the newest stays the whole duration from its own showing
            // (a timer may run up to 5% early), longer than what was left of the first one's.
            const kept = values[2].at - values[1].at
            verify(kept >= t.duration * 0.95, "the newest value stayed " + kept + " ms")
        }
    }
}
