import QtQuick
import Sorvaline

// The overview's first card: System Data and the free space, what was freed just now, the disk's
// split with its legend (or "Measuring…" before the first measurement) and the scan footnote. The
// freed-space flight lands beside the free figure.
ThemedCard {
    id: hero

    property bool hasResult: false
    property real systemData: 0
    property bool hasFree: false
    property real free: 0
    property bool isMeasuring: false
    property real freedNow: 0
    // {buckets, quarantine}
    property var accounting: ({})
    property var footnoteLines: []
    property bool showsLandedFlight: false
    property real flightBytes: 0
    // Where the freed-space flight lands; hidden while the page's flyer is on its way to it.
    readonly property Item landedLabelItem: landedLabel
    property bool hidesLandedLabel: false

    readonly property var systemFigure: hasResult ? ByteText.split(ByteText.format(systemData)) : ({ value: "\u2013", unit: "" })
    readonly property var freeFigure: hasFree ? ByteText.split(ByteText.format(free)) : ({ value: "\u2013", unit: "" })

    hero: false
    padding: 24
    implicitHeight: stack.implicitHeight + 2 * padding

    Column {
        id: stack
        width: hero.width - 2 * hero.padding
        spacing: 16

        Item {
            width: parent.width
            height: Math.max(systemColumn.implicitHeight, freeColumn.implicitHeight)
            Column {
                id: systemColumn
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.text("System Data") + ", " + hero.systemFigure.value + " " + hero.systemFigure.unit
                Row {
                    spacing: 8
                    CapsLabel { text: Texts.text("System Data") }
                    Row {
                        objectName: "updating"
                        visible: hero.hasResult && hero.isMeasuring
                        spacing: 4
                        Spinner { width: 10; height: 10; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                        ThemedText { style: "subheadline"; color: Theme.textSecondary; text: Texts.text("Updating\u2026") }
                    }
                }
                BigNumber {
                    objectName: "systemDataFigure"
                    size: BigNumber.Size.XL
                    value: hero.systemFigure.value ?? ""
                    unit: hero.systemFigure.unit ?? ""
                }
            }
            Column {
                id: freeColumn
                anchors.right: parent.right
                anchors.left: systemColumn.right
                anchors.leftMargin: 16
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.text("Free on this Mac") + ", " + hero.freeFigure.value + " " + hero.freeFigure.unit
                CapsLabel {
                    anchors.right: parent.right
                    text: Texts.text("Free on this Mac")
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FreedLabel {
                        id: landedLabel
                        objectName: "landedFreedLabel"
                        opacity: hero.hidesLandedLabel ? 0 : 1
                        visible: hero.showsLandedFlight
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        bytes: hero.flightBytes
                    }
                    BigNumber {
                        objectName: "freeFigure"
                        size: BigNumber.Size.LG
                        value: hero.freeFigure.value ?? ""
                        unit: hero.freeFigure.unit ?? ""
                    }
                }
                ThemedText {
                    objectName: "freedNow"
                    anchors.right: parent.right
                    visible: opacity > 0
                    opacity: hero.freedNow >= 1 ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
                            easing.bezierCurve: Motion.curve
                        }
                    }
                    style: "subheadline"
                    color: Theme.textSecondary
                    text: Texts.text("+%@ freed now", [ByteText.format(hero.freedNow)])
                }
            }
        }
        BucketBar {
            objectName: "bucketBar"
            visible: hero.hasResult
            width: parent.width
            barHeight: 12
            result: hero.accounting
        }
        BucketLegend {
            visible: hero.hasResult
            width: parent.width
            height: visible ? implicitHeight : 0
            result: hero.accounting
        }
        MeasuringLine {
            objectName: "measuring"
            visible: !hero.hasResult && hero.isMeasuring
        }
        Column {
            objectName: "footnote"
            visible: hero.footnoteLines.length > 0
            spacing: 2
            Repeater {
                model: hero.footnoteLines
                delegate: ThemedText {
                    required property string modelData
                    style: "monoSm"
                    color: Theme.textTertiary
                    text: modelData
                }
            }
        }
    }
}
