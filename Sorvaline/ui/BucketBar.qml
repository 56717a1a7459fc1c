import QtQuick
import Sorvaline

// The disk summary's stacked bar: every bucket and the quarantine take a share of the width in
// proportion to their bytes, 2 points apart (6 before the quarantine, drawn as a thinner band).
// `result` has "buckets" (bucket raw value to bytes) and "quarantine" (bytes).
Item {
    id: bar

    property var result: ({})
    property real barHeight: 10

    readonly property var parts: Buckets.barParts(result)
    readonly property var layout: Buckets.barLayout(parts, width, 2)

    implicitHeight: barHeight
    height: barHeight
    Accessible.ignored: true

    // The software renderer cannot clip to a rounded shape, so each end piece carries the rounding:
    // its swatch is rounded and reaches past the inner edge, where the piece cuts it square.
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        height: bar.barHeight
        Repeater {
            model: bar.layout.length
            delegate: Item {
                id: slot
                readonly property var segment: bar.layout[index] ?? ({ part: "", width: 0, leading: 0 })
                readonly property bool first: index === 0
                readonly property bool last: index === bar.layout.length - 1
                readonly property bool band: segment.part === "quarantine"
                readonly property real cornerRadius: band ? 2 : 4
                objectName: "segment"
                width: segment.leading + segment.width
                height: bar.barHeight
                Behavior on width {
                    enabled: !Motion.reduceMotion
                    NumberAnimation { duration: Motion.figureDuration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve }
                }
                Item {
                    objectName: "piece"
                    property string part: slot.segment.part
                    x: slot.segment.leading
                    width: slot.width - slot.segment.leading
                    height: slot.band ? bar.barHeight / 2 : bar.barHeight
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    BucketSwatch {
                        part: slot.segment.part
                        radius: slot.first || slot.last ? slot.cornerRadius : 0
                        x: slot.first ? 0 : -radius
                        width: parent.width + (slot.first ? 0 : radius) + (slot.last ? 0 : radius)
                        height: parent.height
                    }
                }
            }
        }
    }
}
