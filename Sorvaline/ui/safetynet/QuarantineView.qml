import QtQuick
import Sorvaline

// The safety-net page: the notes, then the quarantine tab or the archives tab, with the footer under
// the quarantine tab and the "Empty quarantine now?" question over everything while it is pending.
// Properties: model (the quarantine view model). Signals: none.
// It loads each time it is shown and looks at the clock again exactly when a days-left count changes.
Rectangle {
    id: page
    required property QuarantineViewModel model

    enum Tab { Quarantine, Archives }
    property int tab: QuarantineView.Tab.Quarantine
    property int tick: 0
    // The one instant every days-left count of the tab is taken at.
    property date now: new Date()
    readonly property alias refreshInterval: refresh.interval
    readonly property alias refreshPlanned: refresh.running

    color: Theme.bg

    function appear() {
        model.animatesEntryChanges = false
        model.startLoad()
        plan()
    }
    // Sleeps until the next day boundary of any entry, at least a second; nothing when none is due.
    function plan() {
        now = new Date()
        const seconds = model.secondsUntilNextAgeChange(now)
        if (seconds < 0) {
            refresh.stop()
            return
        }
        refresh.interval = Math.ceil(seconds * 1000)
        refresh.restart()
    }

    Component.onCompleted: if (visible) appear()
    onVisibleChanged: if (visible) appear(); else refresh.stop()

    Connections {
        target: page.model
        function onEntriesChanged() { if (page.visible) page.plan() }
    }
    Timer {
        id: refresh
        repeat: false
        onTriggered: {
            page.tick += 1
            page.plan()
        }
    }

    Item {
        id: toolbar
        width: parent.width
        height: 44
        Row {
            id: picker
            objectName: "tabPicker"
            anchors.centerIn: parent
            Accessible.name: Texts.text("Show")
            // One Tab stop, as the desktop's segmented pickers are: the arrow keys choose the segment.
            KeyGroup {
                id: pickerKeys
                memberAt: index => segments.itemAt(index)
                count: 2
                chosen: page.tab
                onChoose: index => page.tab = index
            }
            Repeater {
                id: segments
                model: [Texts.text("Quarantine"), Texts.text("Archives")]
                delegate: Rectangle {
                    id: segment
                    required property string modelData
                    required property int index
                    readonly property bool chosen: page.tab === index
                    objectName: "tab" + index
                    width: label.implicitWidth + 24
                    height: 24
                    radius: 6
                    color: chosen ? Theme.surface : Theme.fill
                    border.color: Theme.border
                    // Over its neighbours, so that they hide none of its focus ring.
                    z: activeFocus ? 1 : 0
                    activeFocusOnTab: pickerKeys.isTabStop(index, activeFocus)
                    Keys.onPressed: event => pickerKeys.keyPressed(event, index)
                    ThemedText {
                        id: label
                        anchors.centerIn: parent
                        style: "callout"
                        font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                        text: parent.modelData
                    }
                    MouseArea {
                        anchors.fill: parent
                        onPressed: parent.forceActiveFocus(Qt.MouseFocusReason)
                        onClicked: page.tab = parent.index
                    }
                    FocusRing { control: segment }
                }
            }
        }
    }

    Flickable {
        id: list
        anchors.top: toolbar.bottom
        anchors.bottom: footer.visible ? footer.top : parent.bottom
        width: parent.width
        contentHeight: content.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: Math.min(1440, list.width)
            x: (list.width - width) / 2
            topPadding: 8
            QuarantineNotes {
                objectName: "notes"
                width: parent.width
                model: page.model
            }
            QuarantineSections {
                objectName: "quarantineSections"
                visible: page.tab === QuarantineView.Tab.Quarantine
                width: parent.width
                model: page.model
                now: page.now
            }
            ArchiveSections {
                objectName: "archiveSections"
                visible: page.tab === QuarantineView.Tab.Archives
                width: parent.width
                model: page.model
            }
        }
    }

    QuarantineFooter {
        id: footer
        objectName: "footer"
        visible: page.tab === QuarantineView.Tab.Quarantine
        anchors.bottom: parent.bottom
        width: parent.width
        model: page.model
    }

    // The question, modal like every sheet: it opens on Cancel; Cancel, Escape and any other way of
    // closing it clear it; Return answers nothing; "Empty Now" empties what it named.
    ModalSheet {
        id: question
        shown: page.visible && page.model.hasEmptyConfirmation
        onDismissed: page.model.cancelEmpty()
        FocusScope {
            objectName: "emptyQuestion"
            anchors.fill: parent
            focus: true
            implicitWidth: 300
            implicitHeight: questionColumn.implicitHeight + 40
            Keys.onReturnPressed: {}
            Keys.onEnterPressed: {}
            Column {
                id: questionColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                ThemedText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    style: "headline"
                    wrapMode: Text.Wrap
                    text: Texts.text("Empty quarantine now?")
                }
                ThemedText {
                    objectName: "questionMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    style: "callout"
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    text: page.model.pendingEmptyMessage
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    PressButton {
                        objectName: "cancelEmptyButton"
                        focus: true
                        text: Texts.text("Cancel")
                        onClicked: page.model.cancelEmpty()
                    }
                    PressButton {
                        objectName: "confirmEmptyButton"
                        kind: PressButton.Kind.Primary
                        text: Texts.text("Empty Now")
                        onClicked: page.model.answerEmptyNow()
                    }
                }
            }
        }
    }
}
