import QtQuick
import Sorvaline

// One cleanup rule: its sources, its summary, and a button that removes it at once.
SettingsRow {
    id: row

    property string sourceNames
    property string summary
    property bool isFresh: false
    signal remove()

    // The fresh-rule highlight reaches a little past the text on both sides.
    Rectangle {
        objectName: "freshHighlight"
        x: -8
        y: -4
        width: parent.width + 16
        height: texts.height + 8
        radius: 6
        color: row.isFresh ? Theme.accentWash : "transparent"
        Behavior on color {
            ColorAnimation {
                duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.BezierSpline
                easing.bezierCurve: Motion.curve
            }
        }
    }
    Column {
        id: texts
        width: parent.width - removeButton.width - 12
        spacing: 2
        ThemedText {
            width: parent.width
            text: row.sourceNames
            wrapMode: Text.Wrap
        }
        SettingsFooter {
            width: parent.width
            text: row.summary
        }
    }
    MouseArea {
        id: removeButton
        objectName: "removeRule"
        x: parent.width - width
        width: 18
        height: 18
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        Accessible.name: Texts.text("Remove rule")
        Accessible.role: Accessible.Button
        Symbol { anchors.centerIn: parent; symbol: "minus.circle"; tint: Theme.textSecondary; size: 16 }
        onPressed: removeButton.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: row.remove()
        activeFocusOnTab: true
        Keys.onSpacePressed: row.remove()
        FocusRing { control: removeButton; controlRadius: 9 }
    }
}
