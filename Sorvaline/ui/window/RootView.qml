import QtQuick
import QtQuick.Layouts
import Sorvaline

// Everything the main window shows, chosen from state alone: the onboarding while it runs; else by the
// Full Disk Access decision a blank view, the decision screen, or the working layout (sidebar, section
// page, scan button). The window-wide sheets sit over whichever shows.
Rectangle {
    id: root

    required property AppModel model
    required property WindowState windowState

    readonly property string content: model.onboardingActive ? "onboarding"
        : model.accessState === "needsDecision" ? "access"
        : (model.accessState === "granted" || model.accessState === "skipped") ? "working" : "blank"
    readonly property string selection: model.navigator.selection
    readonly property alias detail: detailView
    readonly property alias keeper: keeper
    // What the window's title names: the shown page in the working layout, else nothing.
    readonly property string navigationTitle: content === "working" ? detailView.title : ""

    // A section command (Ctrl+1…5, Ctrl+,) leaves the keys where choosing its section in the sidebar
    // leaves them, on its row or the Settings button, wherever on the page they were: on a control, on a
    // text clicked into (no Tab stop, which the page took along), or on the page of the section already
    // shown. Keys in a sheet or an open menu, or on a control outside the page, stay where they are.
    function keysFollowSectionCommand() {
        const item = keeper.focusItem
        if (content !== "working" || (item && keeper.inSheet(item)))
            return
        if (!item || !item.activeFocusOnTab || ItemTree.encloses(detailView, item))
            sidebar.takeKeysForSelection()
    }

    color: Theme.bg
    implicitWidth: 960
    implicitHeight: 640

    // Whatever takes the keys, anywhere in the window, is scrolled into view first.
    FocusScroller { objectName: "focusScroller" }
    // And when the control holding them goes away, they stay on the page; when the whole page goes for
    // another section's, they go where choosing that section in the sidebar leaves them.
    FocusKeeper {
        id: keeper
        objectName: "focusKeeper"
        page: detailView.pageLoader
        acting: root.model.actions.isBusy || root.model.quarantine.isWorking
        onPageReplaced: sidebar.takeKeysForSelection()
    }

    Loader {
        id: onboarding
        objectName: "onboarding"
        anchors.fill: parent
        // The shown content holds the keyboard focus, so Return reaches its default button.
        focus: root.content === "onboarding"
        active: root.content === "onboarding" && root.windowState.viewUrl("OnboardingView").toString() !== ""
        Component.onCompleted: setSource(root.windowState.viewUrl("OnboardingView"),
                                         { flow: root.model.onboarding, macOSMajor: 0 })
    }
    Loader {
        id: access
        objectName: "accessScreen"
        anchors.fill: parent
        focus: root.content === "access"
        active: root.content === "access" && root.windowState.viewUrl("FullDiskAccessScreen").toString() !== ""
        Component.onCompleted: setSource(root.windowState.viewUrl("FullDiskAccessScreen"), {})
    }
    Connections {
        target: access.item as FullDiskAccessScreen
        function onSkip() { root.model.skipAccess() }
    }

    Item {
        id: working
        objectName: "working"
        anchors.fill: parent
        focus: root.content === "working"
        visible: root.content === "working"

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            width: Math.max(220, Math.min(240, root.width * 0.3))
            height: parent.height
            model: root.model
            windowState: root.windowState
        }
        Rectangle {
            x: sidebar.width
            width: 1
            height: parent.height
            color: Theme.divider
        }
        Item {
            id: toolbar
            x: sidebar.width + 1
            width: parent.width - x
            height: 44
            // The shown page's navigation title, where the desktop's toolbars name what is open.
            ThemedText {
                objectName: "navigationTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: scanButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                style: "headline"
                elide: Text.ElideRight
                text: detailView.title
                Accessible.role: Accessible.Heading
            }
            ScanToolbarButton {
                id: scanButton
                objectName: "scanButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                isScanning: root.model.scan.isScanning
                isEnabledWhenIdle: root.model.canStartScan
                onClicked: root.model.scanButtonPressed()
            }
        }
        SectionDetailView {
            id: detailView
            objectName: "detail"
            x: sidebar.width + 1
            y: toolbar.height
            width: parent.width - x
            height: parent.height - y
            model: root.model
            windowState: root.windowState
            section: root.selection
            onOpen: section => root.model.selectSection(section)
        }
    }

    WindowSheet {
        id: confirmSheet
        objectName: "confirmSheet"
        windowState: root.windowState
        typeName: "ConfirmActionSheet"
        shown: root.content === "working" && root.model.hasConfirmRequest
        properties: ({ request: root.model.hasConfirmRequest && typeof ItemTexts !== "undefined"
                                ? ItemTexts.confirmRequest(root.model.actions) : ({}) })
        onDismissed: root.model.actions.cancelConfirm()
    }
    Connections {
        target: confirmSheet.content as ConfirmActionSheet
        function onConfirmed() { root.model.actions.startConfirm() }
        function onCancelled() { root.model.actions.cancelConfirm() }
    }

    WindowSheet {
        id: whatsNewSheet
        objectName: "whatsNewSheet"
        windowState: root.windowState
        typeName: "WhatsNewSheet"
        shown: root.model.hasWhatsNew
        properties: ({ presentation: root.model.whatsNew })
        onDismissed: root.model.dismissWhatsNew()
    }
    Connections {
        target: whatsNewSheet.content as WhatsNewSheet
        function onAnswerCrash(send) { root.model.answerWhatsNewCrashReports(send) }
        function onContinueRequested() { root.model.dismissWhatsNew() }
    }

    WindowSheet {
        id: mailSheet
        objectName: "mailFallbackSheet"
        windowState: root.windowState
        typeName: "MailFallbackSheet"
        shown: root.model.hasMailFallback
        properties: ({ message: root.model.mailFallback })
        onDismissed: root.model.clearMailFallback()
    }
    Connections {
        target: mailSheet.content as MailFallbackSheet
        function onCopyAddress() { root.model.copySupportAddress() }
        function onCopyDetails() { root.model.copyMailDetails() }
        function onDone() { root.model.clearMailFallback() }
    }
}
