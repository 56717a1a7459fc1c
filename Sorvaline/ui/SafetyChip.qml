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
    readonly property var spec: kinds[kind] ?? kinds[0]

    text: spec.label
    symbol: spec.symbol
    foreground: Theme.adaptive(spec.text[0], 1, spec.text[1], 1)
    fill: Theme.adaptive(spec.fill[0], spec.fill[1], spec.fill[2], spec.fill[3])
    dashed: spec.border !== null
    borderColor: spec.border ? Theme.adaptive(spec.border[0], spec.border[1], spec.border[2], spec.border[3]) : "transparent"
}
