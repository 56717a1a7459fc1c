import QtQuick
import Sorvaline

// A small indeterminate progress indicator: an arc that turns.
Canvas {
    id: spinner

    property bool running: true
    property color tint: Theme.textSecondary

    width: 14
    height: 14
    onTintChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = tint
        ctx.lineWidth = 1.6
        ctx.lineCap = "round"
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.4)
        ctx.stroke()
    }
    RotationAnimator on rotation {
        running: spinner.running && spinner.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
