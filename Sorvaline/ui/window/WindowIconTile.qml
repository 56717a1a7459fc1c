import QtQuick
import Sorvaline

// A square tile holding a symbol: tinted with the accent when selected, neutral otherwise.
Rectangle {
    id: tile

    property string symbol
    property real size: 24
    property bool selected: false

    width: size
    height: size
    radius: size * 0.28
    color: selected ? Theme.accentTint : Theme.fill
    border.width: 1
    border.color: selected ? Theme.accentBorder : Theme.border

    Symbol {
        anchors.centerIn: parent
        symbol: tile.symbol
        size: tile.size * 0.58
        tint: tile.selected ? Theme.accentText : Theme.textSecondary
    }
}
