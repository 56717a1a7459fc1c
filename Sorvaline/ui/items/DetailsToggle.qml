import QtQuick
import QtQuick.Controls
import Sorvaline

// The chevron that opens and closes a row's details; turned down while open.
AbstractButton {
    id: toggle
    property bool isExpanded: false
    width: 16
    height: 16
    Accessible.name: Texts.text("Details")
    ToolTip.visible: hovered
    ToolTip.text: Texts.text("Details")
    onClicked: isExpanded = !isExpanded
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            symbol: "chevron.right"
            size: 11
            tint: Theme.textTertiary
            rotation: toggle.isExpanded ? 90 : 0
            Behavior on rotation {
                NumberAnimation {
                    duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                    easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
                    easing.bezierCurve: Motion.curve
                }
            }
        }
    }
    background: null
    FocusRing { control: toggle; controlRadius: 3 }
}
