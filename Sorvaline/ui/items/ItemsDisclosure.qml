import QtQuick
import QtQuick.Controls
import Sorvaline

// The "Items (n)" line under a tool card that opens and closes its list.
AbstractButton {
    id: line
    property int count: 0
    property string title
    property bool isExpanded: false
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.name: Texts.text("Items (%lld)", [count])
    Accessible.description: title
    contentItem: Row {
        id: label
        spacing: 4
        opacity: line.enabled ? 1 : 0.45
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chevron.right"
            size: 10
            tint: Theme.textSecondary
            rotation: line.isExpanded ? 90 : 0
            Behavior on rotation {
                NumberAnimation {
                    duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                    easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
                    easing.bezierCurve: Motion.curve
                }
            }
        }
        ThemedText {
            style: "subheadline"
            color: Theme.textSecondary
            text: Texts.text("Items (%lld)", [line.count])
        }
    }
    background: null
    FocusRing { control: line; controlRadius: 2 }
}
