import QtQuick
import Sorvaline

// The answer to a copy: "Copied" on the button for `resetAfter`, the box's highlight for 0.6 s.
// Copying again restarts both from that moment.
QtObject {
    id: feedback

    property bool copied: false
    property bool flashing: false
    property int resetAfter: 2000
    readonly property int flashDuration: 600

    function copy(text) {
        SettingsTexts.copyToClipboard(text)
        copied = true
        flashing = true
        resetTimer.restart()
        flashTimer.restart()
    }

    property Timer resetTimer: Timer {
        interval: feedback.resetAfter
        onTriggered: feedback.copied = false
    }
    property Timer flashTimer: Timer {
        interval: feedback.flashDuration
        onTriggered: feedback.flashing = false
    }
}
