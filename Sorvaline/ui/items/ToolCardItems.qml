import QtQuick
import Sorvaline

// The open tool card's panel: its items as item rows (worktrees under their origin headers), each on
// a focus highlight that lights up for the item a focus request names. Rows come and go with a fade
// and a slide from the leading edge, or a fade alone when motion is reduced.
ThemedCard {
    id: panel
    property ItemsPageModel page

    readonly property int duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
    readonly property int easingType: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
    readonly property real slide: Motion.reduceMotion ? 0 : -24

    // The rows a card opens with, or switches to when another card opens, appear with the panel;
    // only later changes of the list animate.
    property bool animatesRows: false
    function settle() {
        rows.forceLayout()
        animatesRows = true
    }
    Component.onCompleted: Qt.callLater(panel.settle)
    Connections {
        target: panel.page
        function onExpandedChanged() {
            panel.animatesRows = false
            Qt.callLater(panel.settle)
        }
    }

    hero: false
    padding: 4
    implicitHeight: rows.height + 2 * padding

    ListView {
        id: rows
        objectName: "panelRows"
        width: panel.width - 2 * panel.padding
        // As tall as its rows, so every row exists at once: a focus request finds its row and the
        // page scrolls to it.
        height: contentHeight
        interactive: false
        model: panel.page ? panel.page.panelRows : null

        add: Transition {
            enabled: panel.animatesRows
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: panel.duration; easing.type: panel.easingType; easing.bezierCurve: Motion.curve }
            NumberAnimation { property: "x"; from: panel.slide; to: 0; duration: panel.duration; easing.type: panel.easingType; easing.bezierCurve: Motion.curve }
        }
        remove: Transition {
            enabled: panel.animatesRows
            NumberAnimation { property: "opacity"; to: 0; duration: panel.duration; easing.type: panel.easingType; easing.bezierCurve: Motion.curve }
            NumberAnimation { property: "x"; to: panel.slide; duration: panel.duration; easing.type: panel.easingType; easing.bezierCurve: Motion.curve }
        }
        displaced: Transition {
            enabled: panel.animatesRows
            NumberAnimation { properties: "x,y"; duration: panel.duration; easing.type: panel.easingType; easing.bezierCurve: Motion.curve }
            NumberAnimation { property: "opacity"; to: 1; duration: panel.duration }
        }

        delegate: Item {
            id: line
            required property var model
            readonly property string key: model.key
            width: rows.width
            height: model.isHeader ? header.implicitHeight : itemRow.implicitHeight
            OriginHeader {
                id: header
                visible: line.model.isHeader
                width: parent.width
                title: line.model.headerTitle
                count: line.model.headerCount
            }
            FocusHighlight {
                anchors.fill: parent
                visible: !line.model.isHeader
                isFocused: line.model.focused
            }
            ItemRow {
                id: itemRow
                objectName: "row:" + line.model.key
                visible: !line.model.isHeader
                width: parent.width
                item: line.model.isHeader ? ({}) : ItemTexts.describe(line.model.item)
                isSelected: line.model.selected
                status: line.model.status
                isEnabled: !panel.page.isBusy
                onToggled: panel.page.toggleItem(line.model.key)
            }
        }
    }
}
