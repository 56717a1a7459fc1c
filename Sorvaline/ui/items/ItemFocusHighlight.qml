import QtQuick
import Sorvaline

// The faint red background behind the row a focus request names.
Rectangle {
    property bool isFocused: false
    radius: 8
    color: isFocused ? Theme.accentTint : "transparent"
}
