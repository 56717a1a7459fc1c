import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Templates as T
import Sorvaline

// The shared button: a solid accent "primary" that lifts under the pointer and sits on a darker lip,
// or a neutral "secondary" with a hairline border. Both shrink a little while pressed and fade when
// disabled.
T.Button {
    id: button

    enum Kind { Primary, Secondary }
    property int kind: PressButton.Kind.Secondary
    property bool small: false
    // Shown under the pointer whether or not the button is enabled.
    property string helpText

    Controls.ToolTip.text: helpText
    Controls.ToolTip.visible: helpText !== "" && hoverHandler.hovered
    Controls.ToolTip.delay: 600

    HoverHandler { id: hoverHandler }

    readonly property bool primary: kind === PressButton.Kind.Primary
    readonly property bool hoverActive: hovered && enabled
    readonly property color fillColor: down ? (primary ? Theme.accentPressed : Theme.fillStrong)
        : hoverActive ? (primary ? Theme.accentHover : Theme.controlHover)
        : (primary ? Theme.accent : Theme.control)
    // The drawn fill moves between the rest, hover and pressed colours by an animated level rather
    // than by animating the colour, so a change of appearance repaints it at once instead of fading
    // from the other appearance's colour.
    property real fillLevel: down ? 2 : hoverActive ? 1 : 0
    Behavior on fillLevel { NumberAnimation { duration: Motion.reducedDuration; easing.type: Easing.OutQuad } }
    readonly property color drawnFill: {
        const rest = primary ? Theme.accent : Theme.control
        const hover = primary ? Theme.accentHover : Theme.controlHover
        const pressed = primary ? Theme.accentPressed : Theme.fillStrong
        return fillLevel <= 1 ? mixColours(rest, hover, fillLevel) : mixColours(hover, pressed, fillLevel - 1)
    }
    function mixColours(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }
    readonly property real lift: primary && hoverActive && !down && !Motion.reduceMotion ? -1 : 0

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: small ? 8 : 12
    rightPadding: small ? 8 : 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.ceil(label.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(small ? 20 : 24, Math.ceil(label.implicitHeight))
    font: Theme.systemFont(small ? 11 : 12, primary ? Font.DemiBold : Font.Medium)

    opacity: enabled ? 1 : 0.4
    scale: down && !Motion.reduceMotion ? 0.97 : 1
    transform: Translate { y: button.lift; Behavior on y { NumberAnimation { duration: Motion.reducedDuration; easing.type: Easing.OutQuad } } }

    Behavior on scale {
        NumberAnimation {
            duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.springDuration
            easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.OutBack
            easing.overshoot: 1.2
        }
    }

    contentItem: Text {
        id: label
        text: button.text
        font: button.font
        color: button.primary ? Theme.inkOnAccent : Theme.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    background: Item {
        implicitHeight: button.small ? 20 : 24
        // The lip: the fill's hard shadow one point below, gone while pressed.
        Rectangle {
            objectName: "lip"
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -1
            radius: 6
            visible: button.primary && !button.down
            color: Theme.accentPressed
        }
        Rectangle {
            objectName: "fill"
            anchors.fill: parent
            radius: 6
            color: button.drawnFill
            border.width: button.primary ? 0 : 1
            border.color: Theme.border
        }
        FocusRing { control: button }
    }
}
