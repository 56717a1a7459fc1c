import QtQuick
import QtQuick.Layouts
import Sorvaline

// The sidebar: the free-space card pinned on top, the two groups of section rows, and the footer pinned
// at the bottom. Settings has no row; the footer's button reaches it.
Rectangle {
    id: sidebar

    required property AppModel model
    required property WindowState windowState
    readonly property string selection: model.navigator.selection
    // The sections in the order their rows stand, group after group.
    readonly property var sections: [0, 1].reduce((all, group) => all.concat(
        windowState.rows.filter(r => r.group === group).map(r => r.section)), [])

    // The row of a section under `item`, for the keys to follow a choice.
    function rowFor(section, item) {
        if (item.objectName === "row." + section)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = rowFor(section, item.children[i])
            if (found)
                return found
        }
        return null
    }

    // Gives the keys to what stands for the shown section here: its row, or the Settings button.
    function takeKeysForSelection() {
        if (selection === "settings")
            footer.takeKeys()
        else
            rowFor(selection, groups)?.forceActiveFocus(Qt.OtherFocusReason)
    }

    color: Theme.surfaceSubtle

    // The keys in the sidebar go along with the section shown, however it was chosen: to its row, or
    // to the Settings button, which stands for Settings. The rows' group moves them between rows.
    onSelectionChanged: {
        const rowHolds = sections.some(section => {
            const row = rowFor(section, groups)
            return row !== null && row.activeFocus
        })
        if (selection === "settings" && rowHolds)
            footer.takeKeys()
        else if (selection !== "settings" && footer.holdsKeys)
            rowFor(selection, groups)?.forceActiveFocus(Qt.OtherFocusReason)
    }

    SidebarDiskCard {
        id: diskCard
        x: 12
        y: 8
        width: sidebar.width - 24
        freeValue: sidebar.windowState.freeValue
        freeUnit: sidebar.windowState.freeUnit
        hasBar: sidebar.windowState.hasDiskBar
        bar: sidebar.windowState.diskBar
    }

    Flickable {
        id: list
        anchors.top: diskCard.bottom
        anchors.topMargin: 4
        anchors.bottom: footer.top
        width: sidebar.width
        contentHeight: groups.implicitHeight + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: groups
            x: 8
            y: 4
            width: list.width - 16
            spacing: 2

            // The rows are one Tab stop, as a list is: Up and Down go from section to section.
            KeyGroup {
                id: rowKeys
                memberAt: index => sidebar.rowFor(sidebar.sections[index], groups)
                vertical: true
                count: sidebar.sections.length
                chosen: sidebar.sections.indexOf(sidebar.selection)
                keysFollowNone: false
                onChoose: index => sidebar.model.selectSection(sidebar.sections[index])
            }
            Repeater {
                model: [0, 1]
                delegate: Column {
                    id: groupColumn
                    required property int modelData
                    readonly property var rows: sidebar.windowState.rows.filter(r => r.group === modelData)
                    width: groups.width
                    spacing: 2
                    ThemedText {
                        x: 8
                        topPadding: 10
                        bottomPadding: 4
                        style: "caps"
                        color: Theme.textTertiary
                        text: groupColumn.rows.length > 0 ? groupColumn.rows[0].groupTitle : ""
                    }
                    Repeater {
                        model: groupColumn.rows
                        delegate: SidebarRowButton {
                            required property var modelData
                            readonly property int keyIndex: sidebar.sections.indexOf(modelData.section)
                            objectName: "row." + modelData.section
                            width: groups.width
                            rowData: modelData
                            isSelected: sidebar.selection === modelData.section
                            activeFocusOnTab: rowKeys.isTabStop(keyIndex, activeFocus)
                            Keys.onPressed: event => rowKeys.keyPressed(event, keyIndex)
                            onActivated: sidebar.model.selectSection(modelData.section)
                        }
                    }
                }
            }
        }
    }

    SidebarFooter {
        id: footer
        objectName: "footer"
        anchors.bottom: parent.bottom
        width: sidebar.width
        windowState: sidebar.windowState
        isSettingsSelected: sidebar.selection === "settings"
        onOpenSettings: sidebar.model.selectSection("settings")
    }
}
