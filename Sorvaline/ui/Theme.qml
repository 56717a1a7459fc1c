pragma Singleton
import QtQuick
import Sorvaline

// The palette and the type scale. Every colour follows Appearance.dark; screens name tokens, not values.
QtObject {
    id: theme

    // Palette tables, one entry per token in token order.
    readonly property var tokens: ["bg", "surface", "inset", "insetStrong", "sheet", "surfaceSubtle", "fillSubtle", "fill", "fillMedium", "fillStrong", "control", "controlHover", "surfaceRaised", "borderStrong", "borderMedium", "accentWash", "border", "borderHeavy", "divider", "text", "textSecondary", "textTertiary", "textQuaternary", "textInverse", "accent", "accentHover", "accentPressed", "accentText", "accentTint", "accentBorder", "onAccent", "accentRing", "cardSheen", "heroGlow", "cardShadow"]
    readonly property var darkRgb: [0x0A0A0A, 0x141414, 0x1C1C1C, 0x262626, 0x161616, 0x0E0E0E, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x3A3A3A, 0xFFFFFF, 0xFFFFFF, 0xE8352C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA3A3A3, 0x8A8A8A, 0x4D4D4D, 0x0A0A0A, 0xD7261E, 0xE8352C, 0xB01E17, 0xFF4D45, 0xE8352C, 0xFF4D45, 0xFFFFFF, 0xFF4D45, 0xFFFFFF, 0xD7261E, 0x000000]
    readonly property var darkOpacity: [1, 1, 1, 1, 1, 1, 0.04, 0.07, 0.08, 0.12, 0.08, 0.12, 1, 0.16, 0.1, 0.1, 0.08, 0.18, 0.06, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.14, 0.4, 1, 0.55, 0.035, 0.16, 0]
    readonly property var lightRgb: [0xF5F5F5, 0xFFFFFF, 0xF0F0F0, 0xE6E6E6, 0xFFFFFF, 0xFAFAFA, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000, 0xD7261E, 0x000000, 0x000000, 0x000000, 0x0A0A0A, 0x5C5C5C, 0x6E6E6E, 0xB0B0B0, 0xFFFFFF, 0xD7261E, 0xE8352C, 0xB01E17, 0xD7261E, 0xD7261E, 0xD7261E, 0xFFFFFF, 0xD7261E, 0x000000, 0xD7261E, 0x000000]
    readonly property var lightOpacity: [1, 1, 1, 1, 1, 1, 0.035, 0.05, 0.06, 0.1, 1, 1, 1, 0.14, 0.08, 0.07, 0.08, 0.18, 0.06, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.09, 0.35, 1, 0.45, 0, 0.08, 0.04]

    function rgba(rgb, opacity) {
        return Qt.rgba(((rgb >> 16) & 0xFF) / 255, ((rgb >> 8) & 0xFF) / 255, (rgb & 0xFF) / 255, opacity)
    }
    // One appearance-dependent colour.
    function adaptive(dark, darkAlpha, light, lightAlpha) {
        return Appearance.dark ? rgba(dark, darkAlpha) : rgba(light, lightAlpha)
    }
    // A token chosen at run time, by name.
    function color(token) {
        const i = tokens.indexOf(token)
        if (i < 0) {
            console.warn("no palette token", token)
            return "transparent"
        }
        return adaptive(darkRgb[i], darkOpacity[i], lightRgb[i], lightOpacity[i])
    }

    readonly property color bg: adaptive(darkRgb[0], darkOpacity[0], lightRgb[0], lightOpacity[0])
    readonly property color surface: adaptive(darkRgb[1], darkOpacity[1], lightRgb[1], lightOpacity[1])
    readonly property color inset: adaptive(darkRgb[2], darkOpacity[2], lightRgb[2], lightOpacity[2])
    readonly property color insetStrong: adaptive(darkRgb[3], darkOpacity[3], lightRgb[3], lightOpacity[3])
    readonly property color sheet: adaptive(darkRgb[4], darkOpacity[4], lightRgb[4], lightOpacity[4])
    readonly property color surfaceSubtle: adaptive(darkRgb[5], darkOpacity[5], lightRgb[5], lightOpacity[5])
    readonly property color fillSubtle: adaptive(darkRgb[6], darkOpacity[6], lightRgb[6], lightOpacity[6])
    readonly property color fill: adaptive(darkRgb[7], darkOpacity[7], lightRgb[7], lightOpacity[7])
    readonly property color fillMedium: adaptive(darkRgb[8], darkOpacity[8], lightRgb[8], lightOpacity[8])
    readonly property color fillStrong: adaptive(darkRgb[9], darkOpacity[9], lightRgb[9], lightOpacity[9])
    readonly property color control: adaptive(darkRgb[10], darkOpacity[10], lightRgb[10], lightOpacity[10])
    readonly property color controlHover: adaptive(darkRgb[11], darkOpacity[11], lightRgb[11], lightOpacity[11])
    readonly property color surfaceRaised: adaptive(darkRgb[12], darkOpacity[12], lightRgb[12], lightOpacity[12])
    readonly property color borderStrong: adaptive(darkRgb[13], darkOpacity[13], lightRgb[13], lightOpacity[13])
    readonly property color borderMedium: adaptive(darkRgb[14], darkOpacity[14], lightRgb[14], lightOpacity[14])
    readonly property color accentWash: adaptive(darkRgb[15], darkOpacity[15], lightRgb[15], lightOpacity[15])
    readonly property color border: adaptive(darkRgb[16], darkOpacity[16], lightRgb[16], lightOpacity[16])
    readonly property color borderHeavy: adaptive(darkRgb[17], darkOpacity[17], lightRgb[17], lightOpacity[17])
    readonly property color divider: adaptive(darkRgb[18], darkOpacity[18], lightRgb[18], lightOpacity[18])
    readonly property color text: adaptive(darkRgb[19], darkOpacity[19], lightRgb[19], lightOpacity[19])
    readonly property color textSecondary: adaptive(darkRgb[20], darkOpacity[20], lightRgb[20], lightOpacity[20])
    readonly property color textTertiary: adaptive(darkRgb[21], darkOpacity[21], lightRgb[21], lightOpacity[21])
    readonly property color textQuaternary: adaptive(darkRgb[22], darkOpacity[22], lightRgb[22], lightOpacity[22])
    readonly property color textInverse: adaptive(darkRgb[23], darkOpacity[23], lightRgb[23], lightOpacity[23])
    readonly property color accent: adaptive(darkRgb[24], darkOpacity[24], lightRgb[24], lightOpacity[24])
    readonly property color accentHover: adaptive(darkRgb[25], darkOpacity[25], lightRgb[25], lightOpacity[25])
    readonly property color accentPressed: adaptive(darkRgb[26], darkOpacity[26], lightRgb[26], lightOpacity[26])
    readonly property color accentText: adaptive(darkRgb[27], darkOpacity[27], lightRgb[27], lightOpacity[27])
    readonly property color accentTint: adaptive(darkRgb[28], darkOpacity[28], lightRgb[28], lightOpacity[28])
    readonly property color accentBorder: adaptive(darkRgb[29], darkOpacity[29], lightRgb[29], lightOpacity[29])
    // The "onAccent" token. QML reads a member named "on" plus a capital as a signal handler, so a
    // property of that name never takes its value and reads black: the token is read under this name.
    readonly property color inkOnAccent: adaptive(darkRgb[30], darkOpacity[30], lightRgb[30], lightOpacity[30])
    readonly property color accentRing: adaptive(darkRgb[31], darkOpacity[31], lightRgb[31], lightOpacity[31])
    readonly property color cardSheen: adaptive(darkRgb[32], darkOpacity[32], lightRgb[32], lightOpacity[32])
    readonly property color heroGlow: adaptive(darkRgb[33], darkOpacity[33], lightRgb[33], lightOpacity[33])
    readonly property color cardShadow: adaptive(darkRgb[34], darkOpacity[34], lightRgb[34], lightOpacity[34])

    // Read here so the other singleton need not import its own module.
    readonly property bool desktopReducesMotion: Appearance.desktopReducesMotion

    // The outline of an unchecked checkbox: at least 3:1 against the rows and cards it sits on, which
    // the hairline border tokens are not.
    readonly property color controlOutline: adaptive(0xFFFFFF, 0.4, 0x000000, 0.45)
    // The keyboard-focus ring, solid: the half-opaque accent ring token is about 2:1 on white, under the
    // 3:1 a focus mark needs against the surfaces around it. Its halo stands 3:1 apart from the ring
    // and from the accent, so a ring around a primary button does not melt into it.
    readonly property color focusRing: adaptive(0xFF4D45, 1, 0xD7261E, 1)
    readonly property color focusHalo: adaptive(0x0A0A0A, 1, 0xFFFFFF, 1)

    readonly property color green: rgba(0x34C27A, 1)
    readonly property color gray: rgba(0x8E8E8E, 1)
    readonly property color graphite: adaptive(0x5E5E5E, 1, 0xAEAEAE, 1)

    // The type scale: size, weight, monospaced, tracking factor, uppercase.
    readonly property var textStyles: ({
        largeTitle: [26, Font.Normal, false, -0.02, false],
        title1: [22, Font.Normal, false, -0.02, false],
        title2: [17, Font.Normal, false, -0.005, false],
        title3: [15, Font.Normal, false, -0.005, false],
        headline: [13, Font.DemiBold, false, -0.005, false],
        body: [13, Font.Normal, false, -0.005, false],
        callout: [12, Font.Normal, false, -0.005, false],
        subheadline: [11, Font.Normal, false, -0.005, false],
        footnote: [10, Font.Normal, false, -0.005, false],
        mono: [12, Font.Normal, true, 0, false],
        monoSm: [11, Font.Normal, true, 0, false],
        caps: [11, Font.DemiBold, false, 0.06, true]
    })
    readonly property var textStyleNames: ["largeTitle", "title1", "title2", "title3", "headline", "body",
        "callout", "subheadline", "footnote", "mono", "monoSm", "caps"]
    readonly property string fontFamily: "Roboto"
    readonly property string monoFontFamily: "DejaVu Sans Mono"

    function font(style) {
        const s = textStyles[style] ?? textStyles.body
        return Qt.font({
            family: s[2] ? monoFontFamily : fontFamily,
            pixelSize: s[0],
            weight: s[1],
            letterSpacing: s[0] * s[3],
            capitalization: s[4] ? Font.AllUppercase : Font.MixedCase
        })
    }
    // A font of the system family for components that set their own sizes.
    function systemFont(size, weight) {
        return Qt.font({ family: fontFamily, pixelSize: size, weight: weight })
    }

    // The source of a bundled symbol in a colour.
    function symbol(name, tint) {
        return "image://symbol/" + name + "/" + String(tint).substring(1)
    }
}
