import QtQuick
import Sorvaline

// How risky a removal is: one of four kinds, each with its symbol, word and colours.
Chip {
    id: chip

    enum Kind { Safe, Caution, Locked, Irreversible }
    property int kind: SafetyChip.Kind.Safe

    readonly property var kinds: [
        { label: Texts.text("Rebuilds on its own"), symbol: "arrow.clockwise",
          text: [0xFFFFFF, 0x0A0A0A], fill: [0xFFFFFF, 0.1, 0x000000, 0.07], border: null },
        { label: Texts.text("Recoverable"), symbol: "arrow.uturn.backward",
          text: [0xC4C4C4, 0x3D3D3D], fill: [0x000000, 0, 0x000000, 0], border: [0xFFFFFF, 0.38, 0x000000, 0.4] },
        { label: Texts.text("Locked"), symbol: "lock.fill",
          text: [0x8A8A8A, 0x6E6E6E], fill: [0xFFFFFF, 0.05, 0x000000, 0.04], border: null },
        { label: Texts.text("Irreversible"), symbol: "nosign",
          text: [0x0A0A0A, 0xFFFFFF], fill: [0xFFFFFF, 1, 0x0A0A0A, 1], border: null }
    ]
    readonly property var look: kinds[kind] ?? kinds[0]

    text: look.label
    symbol: look.symbol
    foreground: Theme.adaptive(look.text[0], 1, look.text[1], 1)
    fill: Theme.adaptive(look.fill[0], look.fill[1], look.fill[2], look.fill[3])
    dashed: look.border !== null
    borderColor: look.border ? Theme.adaptive(look.border[0], look.border[1], look.border[2], look.border[3]) : "transparent"
}
