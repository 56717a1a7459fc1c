import QtQuick
import Sorvaline

// The faint red background of the element a focus request points at; fills the frame it is given.
Rectangle {
    property bool isFocused: false

    radius: 8
    color: isFocused ? Theme.accentTint : "transparent"
    Accessible.ignored: true
}
