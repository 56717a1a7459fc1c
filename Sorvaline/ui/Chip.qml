import QtQuick
import Sorvaline

// The capsule both chips share: symbol and text, 20 points high, never compressed.
Item {
    id: chip

    property string text
    property string symbol
    property color foreground: Theme.textSecondary
    property color fill: Theme.fill
    property color borderColor: "transparent"
    property bool dashed: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.fill
    }
    Canvas {
        id: outline
        anchors.fill: parent
        visible: chip.dashed
        property color stroke: chip.borderColor
        onStrokeChanged: requestPaint()
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = (height - 1) / 2
            ctx.strokeStyle = stroke
            ctx.lineWidth = 1
            ctx.setLineDash([3, 2])
            ctx.beginPath()
            ctx.moveTo(0.5 + r, 0.5)
            ctx.lineTo(width - 0.5 - r, 0.5)
            ctx.arc(width - 0.5 - r, height / 2, r, -Math.PI / 2, Math.PI / 2)
            ctx.lineTo(0.5 + r, height - 0.5)
            ctx.arc(0.5 + r, height / 2, r, Math.PI / 2, 3 * Math.PI / 2)
            ctx.closePath()
            ctx.stroke()
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbol: chip.symbol
            tint: chip.foreground
            size: 11
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font: Theme.systemFont(11, Font.Medium)
            color: chip.foreground
            maximumLineCount: 1
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
