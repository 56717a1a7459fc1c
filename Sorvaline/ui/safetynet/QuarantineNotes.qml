import QtQuick
import Sorvaline

// The view model's notes as banners at the top of the page: load error, purge notice, outcome.
Column {
    id: notes
    required property QuarantineViewModel model

    spacing: 0
    Repeater {
        model: notes.model.notes
        delegate: SafetyNetListRow {
            required property string modelData
            RestrictionBanner {
                objectName: "note"
                width: parent.width
                text: modelData
                symbol: "info.circle"
                opacity: 0
                Component.onCompleted: opacity = 1
                Behavior on opacity {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? Motion.reducedDuration : Motion.statusDuration
                        easing.type: Motion.reduceMotion ? Easing.OutQuad : Easing.Bezier
                        easing.bezierCurve: Motion.curve
                    }
                }
            }
        }
    }
}
