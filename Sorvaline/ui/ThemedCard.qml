import QtQuick
import Sorvaline

// The card container: padded content on a rounded surface with a faint sheen (or, for a hero card,
// an accent glow from the top-leading corner), a hairline border and a soft shadow one point below.
Item {
    id: card

    property bool hero: false
    property real padding: 16
    default property alias content: contentHolder.data
    readonly property real radius: 14

    implicitWidth: contentHolder.childrenRect.width + 2 * padding
    implicitHeight: contentHolder.childrenRect.height + 2 * padding

    // Drawn with plain items: the software renderer has no shader effects.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: card.radius
        color: Theme.cardShadow
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: Theme.surface
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        visible: !card.hero
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.cardSheen }
            GradientStop { position: 0.6; color: Qt.rgba(Theme.cardSheen.r, Theme.cardSheen.g, Theme.cardSheen.b, 0) }
        }
    }
    Canvas {
        id: glow
        anchors.fill: parent
        visible: card.hero
        renderStrategy: Canvas.Immediate
        property color tint: Theme.heroGlow
        onTintChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0)
                return
            const r = card.radius
            ctx.beginPath()
            ctx.moveTo(r, 0)
            ctx.arcTo(width, 0, width, height, r)
            ctx.arcTo(width, height, 0, height, r)
            ctx.arcTo(0, height, 0, 0, r)
            ctx.arcTo(0, 0, width, 0, r)
            ctx.closePath()
            ctx.clip()
            // An ellipse around the corner reaching half the card each way.
            ctx.scale(width, height)
            const g = ctx.createRadialGradient(0, 0, 0, 0, 0, 0.5)
            g.addColorStop(0, tint)
            g.addColorStop(0.55, Qt.rgba(tint.r, tint.g, tint.b, 0))
            ctx.fillStyle = g
            ctx.fillRect(0, 0, 1, 1)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.color: Theme.border
        border.width: 1
    }
    Item {
        id: contentHolder
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: card.height - 2 * card.padding
    }
}
