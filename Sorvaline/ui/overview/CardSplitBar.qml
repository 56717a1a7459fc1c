import QtQuick
import Sorvaline

// A card's thin split bar: one segment per part with bytes, 2 points apart, in the part's colour.
Item {
    id: bar

    property var rows: []
    property var fractions: []
    property real barHeight: 6

    readonly property real shared: Math.max(0, width - 2 * (fractions.length - 1))

    visible: fractions.length > 0
    implicitHeight: visible ? barHeight : 0
    height: implicitHeight
    Accessible.ignored: true

    Row {
        spacing: 2
        Repeater {
            model: bar.fractions.length
            delegate: Rectangle {
                required property int index
                objectName: "splitSegment"
                width: bar.shared * bar.fractions[index]
                height: bar.barHeight
                // The software renderer cannot clip to a rounded shape: the ends carry the rounding.
                radius: index === 0 || index === bar.fractions.length - 1 ? 3 : 0
                color: Buckets.splitPartColour(bar.rows[index]?.part ?? "needs")
            }
        }
    }
}
