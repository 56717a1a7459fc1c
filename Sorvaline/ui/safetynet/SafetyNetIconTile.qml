import QtQuick
import Sorvaline

// The rounded square a safety-net row's symbol sits in.
Rectangle {
    property string symbol
    property real size: 28

    width: size
    height: size
    radius: size * 0.25
    color: Theme.fill
    Symbol {
        anchors.centerIn: parent
        symbol: parent.symbol
        tint: Theme.textSecondary
        size: parent.size * 0.5
    }
}
