import QtQuick
import QtQuick.Controls
import Sorvaline

// The strip above a section's items: an age picker, a source menu, a safety menu and "Clear filters".
// It keeps no filter: it shows the page model's and hands every change back to it.
Item {
    id: bar
    property ItemsPageModel page
    readonly property var ageOptions: [-1, 30, 90, 180, 365]
    readonly property var safetyOptions: [["green", Texts.text("Rebuilds on its own")],
                                          ["yellow", Texts.text("Recoverable")], ["locked", Texts.text("Locked")]]
    readonly property bool oneLine: ageGroup.implicitWidth + 12 + menuGroup.implicitWidth + 40 <= width

    implicitHeight: (oneLine ? Math.max(ageGroup.height, menuGroup.height) : ageGroup.height + 8 + menuGroup.height) + 16

    Row {
        id: ageGroup
        x: 20
        y: 8
        spacing: 12
        ThemedText {
            anchors.verticalCenter: parent.verticalCenter
            style: "subheadline"
            color: Theme.textSecondary
            text: Texts.text("Older than")
        }
        Row {
            id: agePicker
            objectName: "agePicker"
            Accessible.name: Texts.text("Older than")
            anchors.verticalCenter: parent.verticalCenter
            KeyGroup {
                id: ageKeys
                memberAt: index => ageSegments.itemAt(index)
                count: bar.ageOptions.length
                chosen: bar.page ? bar.ageOptions.indexOf(bar.page.olderThanDays) : -1
                onChoose: index => bar.page.setAgeFilter(bar.ageOptions[index])
            }
            Repeater {
                id: ageSegments
                model: bar.ageOptions
                AbstractButton {
                    id: segment
                    required property int modelData
                    required property int index
                    objectName: "age" + modelData
                    readonly property bool selected: bar.page && bar.page.olderThanDays === modelData
                    implicitWidth: label.implicitWidth + 20
                    implicitHeight: 24
                    // Over its neighbours, so that they hide none of its focus ring.
                    z: activeFocus ? 1 : 0
                    focusPolicy: ageKeys.isTabStop(index, activeFocus) ? Qt.StrongFocus : Qt.ClickFocus
                    Keys.onPressed: event => ageKeys.keyPressed(event, index)
                    checkable: true
                    checked: selected
                    onClicked: bar.page.setAgeFilter(modelData)
                    background: Rectangle {
                        radius: 6
                        color: segment.selected ? Theme.surfaceRaised : Theme.fill
                        border.width: 1
                        border.color: Theme.border
                        FocusRing { control: segment }
                    }
                    contentItem: ThemedText {
                        id: label
                        style: "subheadline"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: modelData < 0 ? Texts.text("Any") : String(modelData)
                    }
                }
            }
        }
        ThemedText {
            anchors.verticalCenter: parent.verticalCenter
            style: "subheadline"
            color: Theme.textSecondary
            text: Texts.text("days")
        }
    }

    Row {
        id: menuGroup
        x: bar.oneLine ? bar.width - 20 - width : 20
        y: bar.oneLine ? 8 : ageGroup.y + ageGroup.height + 8
        spacing: 12

        PressButton {
            id: sourceButton
            objectName: "sourceMenu"
            small: true
            visible: bar.page && bar.page.sourceOptions.length >= 2
            text: !bar.page || bar.page.filterSources.length === 0 ? Texts.text("Source")
                  : Texts.text("Source (%lld)", [bar.page.filterSources.length])
            onClicked: sourceMenu.open()
            Menu {
                id: sourceMenu
                y: sourceButton.height
                Repeater {
                    model: bar.page ? bar.page.sourceOptions : []
                    MenuItem {
                        text: modelData.title
                        checkable: true
                        checked: bar.page.filterSources.indexOf(modelData.source) >= 0
                        onTriggered: bar.page.toggleFilterSource(modelData.source)
                    }
                }
            }
        }
        PressButton {
            id: safetyButton
            objectName: "safetyMenu"
            small: true
            text: !bar.page || bar.page.filterSafety.length === 0 ? Texts.text("Safety")
                  : Texts.text("Safety (%lld)", [bar.page.filterSafety.length])
            onClicked: safetyMenu.open()
            Menu {
                id: safetyMenu
                y: safetyButton.height
                Repeater {
                    model: bar.safetyOptions
                    MenuItem {
                        text: modelData[1]
                        checkable: true
                        checked: bar.page && bar.page.filterSafety.indexOf(modelData[0]) >= 0
                        onTriggered: bar.page.toggleFilterSafety(modelData[0])
                    }
                }
            }
        }
        AbstractButton {
            id: clearButton
            objectName: "clearFilters"
            visible: bar.page && bar.page.filterActive
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: clearText.implicitWidth
            implicitHeight: clearText.implicitHeight
            hoverEnabled: true
            onClicked: bar.page.clearFilters()
            // Plain grey text alone reads as disabled: the underline and the hand say it can be clicked.
            contentItem: ThemedText {
                id: clearText
                style: "subheadline"
                color: clearButton.hovered || clearButton.down ? Theme.text : Theme.textSecondary
                font.underline: true
                text: Texts.text("Clear filters")
            }
            background: null
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            FocusRing { control: clearButton; controlRadius: 2 }
        }
    }
}
