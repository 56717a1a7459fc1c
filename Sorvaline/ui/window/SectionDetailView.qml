import QtQuick
import QtQuick.Layouts
import Sorvaline

// The page of the selected section, given exactly what it needs of the application model. A page this
// build does not hold is named as missing rather than faked.
Rectangle {
    id: detail

    required property var model
    required property var windowState
    required property string section
    signal open(string section)

    readonly property var pages: ({
        overview: "OverviewView",
        systemData: "SystemDataView",
        aiApps: "AgentsView",
        developerAgents: "DeveloperToolsView",
        quarantine: "QuarantineView",
        settings: "SettingsView"
    })
    readonly property string pageType: pages[section] ?? "OverviewView"
    readonly property url pageUrl: windowState.viewUrl(pageType)
    readonly property bool hasPage: pageUrl.toString() !== ""
    readonly property var focusRequest: model.navigator.focusItemID === "" ? null
        : ({ itemID: model.navigator.focusItemID, serial: model.navigator.focusSerial })

    // What each page is given; every value is read at the time the page is built.
    function pageProperties() {
        switch (section) {
        case "overview":
            return { scan: model.scan, actions: model.actions, showsRestriction: model.accessState === "skipped",
                     quarantine: model.quarantine }
        case "systemData":
            return { scan: model.scan, actions: model.actions, focus: focusRequest }
        case "aiApps":
            return { section: "aiApps", filters: model.filters, title: windowState.rows[2].title,
                     systemImage: windowState.rows[2].symbol, scan: model.scan, actions: model.actions,
                     focus: focusRequest }
        case "developerAgents":
            return { scan: model.scan, actions: model.actions, focus: focusRequest }
        case "quarantine":
            return { model: model.quarantine }
        case "settings":
            return { scan: model.scan, settings: model.settings }
        }
        return {}
    }

    color: Theme.bg

    Loader {
        id: loader
        objectName: "page"
        anchors.fill: parent
        active: detail.hasPage
    }
    // A new section, or a new focus request for an item page, builds the page anew.
    function reload() {
        if (hasPage)
            loader.setSource(pageUrl, pageProperties())
        else
            loader.source = ""
    }
    onSectionChanged: reload()
    onFocusRequestChanged: {
        if (section === "systemData" || section === "aiApps" || section === "developerAgents")
            reload()
    }
    Component.onCompleted: reload()

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onOpen(section) { detail.open(section) }
        function onWriteToSupport(kind) { detail.model.writeToSupport(kind) }
    }

    ColumnLayout {
        objectName: "missingPage"
        visible: !detail.hasPage
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        spacing: 8
        ThemedText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            style: "title3"
            text: detail.windowState.rows.find(r => r.section === detail.section)?.title ?? Texts.text("Settings")
        }
        ThemedText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: "callout"
            color: Theme.textSecondary
            text: Texts.text("This page is not part of this build.")
        }
    }
}
