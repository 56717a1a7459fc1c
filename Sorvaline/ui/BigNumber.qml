import QtQuick
import Sorvaline

// A large byte figure: the number big and heavy, the unit smaller on the same baseline. A new number
// rolls in from below; with reduced motion it simply replaces the old one.
Item {
    id: big

    enum Size { XL, LG, MD, SM }
    property string value
    property string unit
    property int size: BigNumber.Size.MD

    readonly property real numberSize: [72, 48, 28, 17][size] ?? 28
    // The width at full size; narrower than that, the figure shrinks to at most half before it is cut.
    readonly property real naturalWidth: fullNumber.implicitWidth
        + (unit === "" ? 0 : numberSize * 0.08 + fullUnit.implicitWidth)
    readonly property real shrink: width > 0 && width < naturalWidth ? Math.max(0.5, width / naturalWidth) : 1
    readonly property real spacing: numberSize * 0.08 * shrink

    implicitWidth: Math.ceil(naturalWidth)
    implicitHeight: numberText.implicitHeight
    baselineOffset: numberText.baselineOffset
    clip: true

    // The figure measured at full size, laid out exactly as it is drawn.
    Text {
        id: fullNumber
        visible: false
        text: big.value
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: big.numberSize
        font.weight: Font.DemiBold
        font.letterSpacing: -0.03 * big.numberSize
    }
    Text {
        id: fullUnit
        visible: false
        text: big.unit
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: big.numberSize * 0.42
        font.weight: Font.DemiBold
    }

    Text {
        id: numberText
        text: big.value
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: big.numberSize * big.shrink
        font.weight: Font.DemiBold
        font.letterSpacing: -0.03 * big.numberSize * big.shrink
        color: Theme.text
        maximumLineCount: 1
        elide: Text.ElideRight
        width: Math.min(implicitWidth, Math.max(0, big.width - (big.unit === "" ? 0 : big.spacing + unitText.implicitWidth)))
    }
    Text {
        id: outgoing
        textFormat: Text.PlainText
        font: numberText.font
        color: numberText.color
        opacity: 0
    }
    Text {
        id: unitText
        visible: big.unit !== ""
        text: big.unit
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: big.numberSize * 0.42 * big.shrink
        font.weight: Font.DemiBold
        color: Theme.textSecondary
        x: numberText.width + big.spacing
        anchors.baseline: numberText.baseline
    }

    property string shown
    onValueChanged: {
        if (shown !== "" && shown !== value)
            roll.restart()
        shown = value
    }
    Component.onCompleted: shown = value

    ParallelAnimation {
        id: roll
        readonly property int duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.figureDuration
        PropertyAction { target: outgoing; property: "text"; value: big.shown }
        NumberAnimation {
            target: outgoing; property: "y"; from: 0; to: Motion.reduceMotion ? 0 : -numberText.height * 0.6
            duration: roll.duration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve
        }
        NumberAnimation {
            target: outgoing; property: "opacity"; from: Motion.reduceMotion ? 0 : 1; to: 0
            duration: roll.duration; easing.type: Easing.OutQuad
        }
        NumberAnimation {
            target: numberText; property: "y"; from: Motion.reduceMotion ? 0 : numberText.height * 0.6; to: 0
            duration: roll.duration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.curve
        }
        NumberAnimation {
            target: numberText; property: "opacity"; from: Motion.reduceMotion ? 1 : 0; to: 1
            duration: roll.duration; easing.type: Easing.OutQuad
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: unit === "" ? value : value + " " + unit
}
