import QtQuick

// A hatched fill: stripes at 45 degrees rising to the right over a base colour.
Canvas {
    id: fill

    property color base
    property color stripe
    property real spacing: 5
    // Rounds the corners when set (a bar's end).
    property real radius: 0

    renderStrategy: Canvas.Immediate
    onBaseChanged: requestPaint()
    onStripeChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        if (radius > 0) {
            const r = Math.min(radius, w / 2, h / 2)
            ctx.beginPath()
            ctx.moveTo(r, 0)
            ctx.arcTo(w, 0, w, h, r)
            ctx.arcTo(w, h, 0, h, r)
            ctx.arcTo(0, h, 0, 0, r)
            ctx.arcTo(0, 0, w, 0, r)
            ctx.closePath()
            ctx.clip()
        }
        ctx.fillStyle = base
        ctx.fillRect(0, 0, w, h)
        if (spacing <= 0)
            return
        ctx.beginPath()
        for (let x = -h; x < w; x += spacing) {
            ctx.moveTo(x, h)
            ctx.lineTo(x + h, 0)
        }
        ctx.strokeStyle = stripe
        ctx.lineWidth = 1.2
        ctx.stroke()
    }
}
