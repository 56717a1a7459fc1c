import QtQuick
import QtQuick.Controls
import Sorvaline

// One scan item: checkbox (or a lock or info mark), source tile, title and paths, last use, bucket,
// irreversibility, size and details; below it the status line and, when open, the explanation.
//
// `item` is ItemTexts.describe of the item; `status` a row status map (empty when none).
// Signal `toggled()`: a click on the checkbox; the caller decides the new selection.
Item {
    id: row
    property var item: ({})
    property bool isSelected: false
    property var status: ({})
    property bool isEnabled: true
    property bool isExpanded: false
    signal toggled()

    readonly property bool showsTag: (width === 0 || width >= 620) && item.showsBucketTag === true
    readonly property bool hasStatus: status !== null && status !== undefined && (status.kind ?? "") !== ""
    // A failure for the reason the lock line already gives is said once, by the lock line.
    readonly property bool statusRepeatsLock: hasStatus && status.kind === "failed" && item.hasLockReason === true
                                              && (status.message ?? "") === (item.lockReason ?? "")
    readonly property bool hasStatusLine: item.hasLockReason === true || (item.simulatorNote ?? "") !== "" || hasStatus
    readonly property int animationDuration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration

    implicitWidth: 720
    implicitHeight: Math.max(52, content.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.isSelected ? Theme.accentWash : "transparent"
        Behavior on color { ColorAnimation { duration: row.animationDuration } }
    }
    ItemStripe {
        item: row.item
        height: parent.height
    }

    Column {
        id: content
        x: 12
        y: 8
        width: row.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(28, titleColumn.implicitHeight, trailing.implicitHeight)

            Row {
                id: leading
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Item {
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    CheckBox {
                        id: checkbox
                        objectName: "checkbox"
                        visible: row.item.actionable === true
                        anchors.centerIn: parent
                        padding: 0
                        enabled: row.isEnabled
                        checked: row.isSelected
                        Accessible.name: row.item.title ?? ""
                        indicator: Rectangle {
                            implicitWidth: 14
                            implicitHeight: 14
                            radius: 3
                            opacity: checkbox.enabled ? 1 : 0.4
                            color: checkbox.checked ? Theme.accent : "transparent"
                            border.width: checkbox.checked ? 0 : 1
                            border.color: Theme.controlOutline
                            FocusRing { control: checkbox; controlRadius: 3 }
                            Symbol {
                                anchors.centerIn: parent
                                visible: checkbox.checked
                                symbol: "checkmark.circle"
                                size: 10
                                tint: "#FFFFFF"
                            }
                        }
                        // The row shows what the caller decides, never the toggle's own wish.
                        nextCheckState: function() { return checkbox.checkState }
                        onClicked: row.toggled()
                    }
                    Symbol {
                        objectName: "leadingSymbol"
                        visible: row.item.actionable !== true
                        anchors.centerIn: parent
                        symbol: row.item.leadingSymbol ?? "lock"
                        tint: Theme.textTertiary
                        size: 13
                    }
                }
                IconTile {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: row.item.symbol ?? "folder"
                    size: 28
                }
            }

            Column {
                id: titleColumn
                anchors.verticalCenter: parent.verticalCenter
                x: leading.width + 12
                width: Math.max(0, parent.width - x - trailing.width - 12)
                spacing: 2
                ThemedText {
                    objectName: "title"
                    width: parent.width
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    text: row.item.title ?? ""
                    Accessible.name: row.item.accessibleTitle ?? ""
                }
                ThemedText {
                    objectName: "path"
                    visible: (row.item.pathText ?? "") !== ""
                    width: parent.width
                    style: "monoSm"
                    color: Theme.textTertiary
                    elide: Text.ElideMiddle
                    text: row.item.pathText ?? ""
                    HoverHandler { id: pathHover }
                    ToolTip.visible: pathHover.hovered
                    ToolTip.text: text
                }
            }

            Row {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                ThemedText {
                    objectName: "lastUsed"
                    visible: (row.item.lastUsedText ?? "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    style: "subheadline"
                    color: Theme.textTertiary
                    text: row.item.lastUsedText ?? ""
                }
                BucketTag {
                    objectName: "bucketTag"
                    visible: row.showsTag
                    anchors.verticalCenter: parent.verticalCenter
                    part: row.item.splitPart || "safe"
                }
                IrreversibleBadge {
                    objectName: "badge"
                    visible: row.item.showsBadge === true
                    anchors.verticalCenter: parent.verticalCenter
                }
                ThemedText {
                    objectName: "size"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(64, implicitWidth)
                    horizontalAlignment: Text.AlignRight
                    style: "mono"
                    text: row.item.sizeText ?? ""
                }
                DetailsToggle {
                    objectName: "details"
                    anchors.verticalCenter: parent.verticalCenter
                    isExpanded: row.isExpanded
                    onIsExpandedChanged: row.isExpanded = isExpanded
                }
            }
        }

        Column {
            id: statusLine
            objectName: "statusLine"
            visible: row.hasStatusLine
            x: 68
            width: parent.width - 68
            spacing: 4
            opacity: visible ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: row.animationDuration } }
            Row {
                visible: row.item.hasLockReason === true
                spacing: 6
                Symbol { symbol: "lock"; size: 12; tint: Theme.textSecondary; y: 1 }
                ThemedText {
                    objectName: "lockReason"
                    width: statusLine.width - 18
                    style: "subheadline"
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    text: row.item.lockReason ?? ""
                }
            }
            SimulatorNoteLabel {
                visible: (row.item.simulatorNote ?? "") !== ""
                width: parent.width
                text: row.item.simulatorNote ?? ""
            }
            RowStatusView {
                objectName: "rowStatus"
                visible: row.hasStatus && !row.statusRepeatsLock
                width: parent.width
                status: row.status
            }
        }

        ExplanationColumns {
            objectName: "explanation"
            visible: row.isExpanded
            x: 68
            width: parent.width - 68
            item: row.item
        }
    }
}
