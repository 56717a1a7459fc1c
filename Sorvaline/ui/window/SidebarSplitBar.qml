import QtQuick
import Sorvaline

// A thin bar of a section's split: each part of the split takes its share of the width in its colour.
// `parts` is [{part, bytes}] of the parts holding bytes, in part order.
Item {
    id: bar

    property var parts: []
    property real barHeight: 4
    readonly property real total: parts.reduce((sum, p) => sum + Number(p.bytes), 0)

    implicitHeight: barHeight
    height: barHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: bar.barHeight / 2
        color: Theme.fill
    }
    Row {
        anchors.fill: parent
        spacing: 1
        Repeater {
            model: bar.parts
            delegate: Rectangle {
                required property var modelData
                required property int index
                width: bar.total > 0 ? Math.max(1, (bar.width - (bar.parts.length - 1)) * Number(modelData.bytes) / bar.total) : 0
                height: bar.barHeight
                radius: bar.barHeight / 2
                color: Buckets.splitPartColour(modelData.part)
            }
        }
    }
}
