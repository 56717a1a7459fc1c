import QtQuick
import Sorvaline

// Twelve small bits arcing into the trash can while a card cleans, drawn around this item's centre.
// Redrawn every frame while shown; nothing at all under Reduce Motion.
Item {
    id: bits

    property color tint: Theme.green
    property real clock: CardLook.clockSeconds()
    readonly property var particles: CardLook.particles(clock, Motion.reduceMotion)

    width: 1
    height: 1
    enabled: false
    Accessible.ignored: true

    Timer {
        interval: 16
        repeat: true
        running: bits.visible && !Motion.reduceMotion
        onTriggered: bits.clock = CardLook.clockSeconds()
    }
    Repeater {
        model: bits.particles.length
        delegate: Rectangle {
            required property int index
            readonly property var bit: bits.particles[index] ?? ({ x: 0, y: 0, spin: 0, opacity: 0 })
            objectName: "bit"
            width: 5
            height: 6
            radius: 1.5
            color: bits.tint
            x: bits.width / 2 + bit.x - width / 2
            y: bits.height / 2 + bit.y - height / 2
            opacity: bit.opacity
            transform: Rotation {
                origin.x: 2.5
                origin.y: 3
                axis { x: 1; y: 1; z: 0.3 }
                angle: bit.spin
            }
        }
    }
}
