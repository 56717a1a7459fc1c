import QtQuick

// A value that clears itself a while after it was shown ("Copied", "Exported"). Showing another
// value before then replaces it and starts the full wait again.
QtObject {
    id: self

    property var value: undefined
    property int duration: 2000
    readonly property bool showing: value !== undefined

    function show(newValue) {
        value = newValue
        reset.restart()
    }

    property Timer reset: Timer {
        interval: self.duration
        onTriggered: self.value = undefined
    }
}
