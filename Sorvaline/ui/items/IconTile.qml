import QtQuick
import Sorvaline

// A square tile with one symbol on a rounded, filled and outlined background; decoration only.
Item {
    id: tile
    property string symbol
    property real size: 28
    property bool isSelected: false

    readonly property real cornerRadius: size >= 40 ? 12 : 6
    width: size
    height: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: tile.cornerRadius
        color: tile.isSelected ? Theme.accent : Theme.inset
        border.width: 1
        border.color: tile.isSelected ? Theme.accentBorder : Theme.border
    }
    Symbol {
        anchors.centerIn: parent
        symbol: tile.symbol
        size: tile.size * 0.45
        tint: tile.isSelected ? "#FFFFFF" : Theme.textSecondary
    }
}
