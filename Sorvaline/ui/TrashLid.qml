import QtQuick
import Sorvaline

// The small trash can of a cleanup card's trash button: the lid swings open by `lidDegrees`, and the
// can squashes and springs back each time `squashes` changes. Decorative.
Item {
    id: trash

    property real lidDegrees: 0
    property int squashes: 0
    property color tint: Theme.text
    property real squash: 1

    implicitWidth: 20
    implicitHeight: 22
    width: 20
    height: 22
    Accessible.ignored: true

    transform: Scale {
        origin.x: trash.width / 2
        origin.y: trash.height
        xScale: 2 - trash.squash
        yScale: trash.squash
    }

    onSquashesChanged: {
        if (!Motion.reduceMotion)
            squashAnimation.restart()
    }
    SequentialAnimation {
        id: squashAnimation
        NumberAnimation { target: trash; property: "squash"; to: 0.82; duration: 160; easing.type: Easing.InOutCubic }
        NumberAnimation { target: trash; property: "squash"; to: 1; duration: 240; easing.type: Easing.OutBack; easing.overshoot: 2 }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 1
        Item {
            id: lid
            objectName: "lid"
            width: 18
            height: 4.5
            anchors.horizontalCenter: parent.horizontalCenter
            // Hinged at its trailing end; a positive angle lifts the leading end.
            transform: Rotation {
                origin.x: lid.width
                origin.y: lid.height
                angle: -trash.lidDegrees
                Behavior on angle {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.springDuration
                        easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.OutBack
                        easing.overshoot: 1.1
                    }
                }
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 6
                height: 2
                radius: 1
                color: trash.tint
            }
            Rectangle {
                y: 2
                width: 18
                height: 2.5
                radius: 1.25
                color: trash.tint
            }
        }
        Item {
            width: 14
            height: 12
            anchors.horizontalCenter: parent.horizontalCenter
            Canvas {
                anchors.fill: parent
                property color stroke: trash.tint
                onStrokeChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const w = width, h = height, r = 3, i = 0.8
                    ctx.strokeStyle = stroke
                    ctx.lineWidth = 1.6
                    ctx.beginPath()
                    ctx.moveTo(i, i)
                    ctx.lineTo(i, h - i - r)
                    ctx.arcTo(i, h - i, i + r, h - i, r)
                    ctx.lineTo(w - i - r, h - i)
                    ctx.arcTo(w - i, h - i, w - i, h - i - r, r)
                    ctx.lineTo(w - i, i)
                    ctx.closePath()
                    ctx.stroke()
                }
            }
            Row {
                anchors.centerIn: parent
                spacing: 3
                Repeater {
                    model: 3
                    Rectangle { width: 1.4; height: 9; radius: 0.7; color: trash.tint; opacity: 0.8 }
                }
            }
        }
    }
}
