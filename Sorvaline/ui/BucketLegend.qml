import QtQuick
import Sorvaline

// One row per visible part of the bar: its colour key, title, bytes and what the bucket is.
// Columns at least 240 points wide, as many as fit.
Item {
    id: legend

    property var result: ({})

    readonly property var entries: Buckets.barParts(result).filter(entry => entry.bytes >= 1)
    readonly property int columns: Math.max(1, Math.floor((width + columnSpacing) / (240 + columnSpacing)))
    readonly property real columnSpacing: 16
    readonly property real columnWidth: (width - (columns - 1) * columnSpacing) / columns

    implicitHeight: grid.implicitHeight

    Grid {
        id: grid
        width: legend.width
        columns: legend.columns
        columnSpacing: legend.columnSpacing
        rowSpacing: 12
        Repeater {
            model: legend.entries
            delegate: Row {
                objectName: "legendRow"
                required property var modelData
                readonly property bool isBucket: modelData.part !== "quarantine"
                width: legend.columnWidth
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: title.text + " " + bytes.text + (isBucket ? ", " + detail.text : "")

                BucketSwatch {
                    part: modelData.part
                    width: 10
                    height: 10
                    radius: 2
                    // The key sits on the title's baseline.
                    y: title.baselineOffset - height + 1
                }
                Column {
                    width: parent.width - 18
                    spacing: 2
                    Row {
                        spacing: 4
                        ThemedText {
                            id: title
                            style: "headline"
                            text: Buckets.partTitle(modelData.part)
                        }
                        ThemedText {
                            id: bytes
                            style: "headline"
                            color: Theme.textSecondary
                            text: ByteText.format(modelData.bytes)
                        }
                    }
                    ThemedText {
                        id: detail
                        visible: isBucket
                        width: parent.width
                        style: "subheadline"
                        color: Theme.textTertiary
                        wrapMode: Text.WordWrap
                        text: Buckets.partDetail(modelData.part)
                    }
                }
            }
        }
    }
}
