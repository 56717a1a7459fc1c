import QtQuick
import Sorvaline

// "+" and the bytes a cleanup just removed from the disk, in green.
ThemedText {
    property real bytes: 0

    style: "headline"
    color: Theme.green
    text: CardLook.freedText(bytes)
    Accessible.ignored: true
}
