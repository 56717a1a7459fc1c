pragma Singleton
import QtQuick

// Durations and curves of every animation, and whether to keep motion down.
QtObject {
    // Follows the desktop; tests and previews set it.
    property bool reduceMotion: Theme.desktopReducesMotion

    // The one curve of value changes: a cubic Bézier with control points (0.2, 0) and (0, 1).
    readonly property var curve: [0.2, 0, 0, 1, 1, 1]
    readonly property int figureDuration: 400
    readonly property int statusDuration: 240
    // The short ease-out that replaces movement when motion is reduced.
    readonly property int reducedDuration: 160
    readonly property int springDuration: 300
}
