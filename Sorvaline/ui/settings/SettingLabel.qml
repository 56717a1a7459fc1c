import QtQuick
import Sorvaline

// A row's title with its notes under it; the notes turn to `highlightColor` while highlighted.
Column {
    id: label

    property string title
    property var notes: []
    property bool highlighted: false
    property color highlightColor: Theme.accentText
    // Notes that come and go keep the room of this many, each a line at least, so that nothing under
    // them moves when one does: a switch clicked there would move away from the pointer.
    property int noteRoom: 0

    spacing: 2

    ThemedText {
        objectName: "title"
        width: label.width
        text: label.title
        style: "body"
        wrapMode: Text.Wrap
    }
    Repeater {
        model: label.notes
        ThemedText {
            required property string modelData
            objectName: "note"
            width: label.width
            text: modelData
            style: "subheadline"
            wrapMode: Text.Wrap
            color: label.highlighted ? label.highlightColor : Theme.textSecondary
            Behavior on color {
                ColorAnimation {
                    duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                    easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.BezierSpline
                    easing.bezierCurve: Motion.curve
                }
            }
        }
    }
    Repeater {
        model: Math.max(0, label.noteRoom - label.notes.length)
        ThemedText {
            objectName: "noteRoom"
            width: label.width
            text: " "
            style: "subheadline"
            opacity: 0
        }
    }
}
