import QtQuick
import Sorvaline

// A link-style button in the subheadline style.
ThemedText {
    id: link

    signal clicked()

    style: "subheadline"
    color: area.pressed ? Theme.accentPressed : Theme.accentText
    font.underline: area.containsMouse
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.clicked()

    activeFocusOnTab: enabled && visible
    Keys.onSpacePressed: link.clicked()
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    FocusRing { control: link; controlRadius: 2 }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: link.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: link.clicked()
    }
}
