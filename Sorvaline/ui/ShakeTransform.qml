import QtQuick
import Sorvaline

// A sideways shake driven by a counter: animate `trigger` up by one and the item swings three times,
// up to 4 points each way, and comes to rest where it started.
Translate {
    property real trigger: 0
    property bool reduceMotion: Motion.reduceMotion

    x: reduceMotion ? 0 : 4 * Math.sin(trigger * 2 * Math.PI * 3)
}
