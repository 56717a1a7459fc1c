import QtQuick
import QtQuick.Layouts
import Sorvaline

// One sidebar row: the section's tile, its title with the badge figure beside it (or under it when the
// row is narrow) and the badge's bar, over the selection highlight. The whole row takes the click.
Item {
    id: row

    // {section, title, symbol, badge, figure, splitParts, accounting, accessibleText}
    required property var rowData
    required property bool isSelected
    signal activated()

    readonly property bool hasBadge: rowData.badge !== ""
    // The three arrangements of the title line, the first that fits: figure in the mono style, figure
    // in the footnote style, figure under the title.
    readonly property real titleRoom: width - 16 - 24 - 8
    readonly property int arrangement: !hasBadge ? 0
        : titleMeasure.implicitWidth + 8 + monoMeasure.implicitWidth <= titleRoom ? 0
        : titleMeasure.implicitWidth + 8 + footMeasure.implicitWidth <= titleRoom ? 1 : 2

    implicitHeight: content.implicitHeight + 8
    implicitWidth: 220

    ThemedText { id: titleMeasure; visible: false; style: "body"; text: row.rowData.title }
    ThemedText { id: monoMeasure; visible: false; style: "monoSm"; text: row.rowData.figure }
    ThemedText { id: footMeasure; visible: false; style: "footnote"; text: row.rowData.figure }

    Rectangle {
        objectName: "selection"
        anchors.fill: parent
        radius: 8
        color: row.isSelected ? Theme.accentTint : "transparent"
        border.width: row.isSelected ? 1 : 0
        border.color: Theme.accentBorder
    }

    RowLayout {
        id: content
        x: 8
        y: 4
        width: row.width - 16
        spacing: 8

        IconTile {
            Layout.alignment: Qt.AlignTop
            symbol: row.rowData.symbol
            size: 24
            isSelected: row.isSelected
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 24
                visible: row.arrangement < 2
                spacing: 8
                ThemedText {
                    Layout.fillWidth: true
                    style: "body"
                    text: row.rowData.title
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                ThemedText {
                    objectName: "figure"
                    visible: row.hasBadge
                    style: row.arrangement === 0 ? "monoSm" : "footnote"
                    color: Theme.textSecondary
                    text: row.rowData.figure
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 24
                visible: row.arrangement === 2
                spacing: 2
                ThemedText {
                    Layout.fillWidth: true
                    style: "body"
                    text: row.rowData.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
                ThemedText {
                    style: "footnote"
                    color: Theme.textSecondary
                    text: row.rowData.figure
                }
            }
            SidebarSplitBar {
                Layout.fillWidth: true
                visible: row.rowData.badge === "items"
                parts: row.rowData.splitParts ?? []
                barHeight: 4
            }
            BucketBar {
                Layout.fillWidth: true
                visible: row.rowData.badge === "accounting"
                result: row.rowData.accounting ?? ({})
                barHeight: 4
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: row.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: row.activated()
    }
    Keys.onSpacePressed: row.activated()
    Keys.onReturnPressed: row.activated()
    Keys.onEnterPressed: row.activated()
    FocusRing { control: row; controlRadius: 8 }

    Accessible.role: Accessible.Button
    Accessible.name: rowData.accessibleText
    Accessible.selected: isSelected
    Accessible.onPressAction: activated()
}
