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
    readonly property string focusItemID: model.navigator.focusItemID
    readonly property var focusSerial: model.navigator.focusSerial
    // The page's navigation title: the section's own title, as the sidebar names it.
    readonly property string title: titleOf(section)
    function titleOf(name) { return windowState.rows.find(r => r.section === name)?.title ?? Texts.text("Settings") }
    function symbolOf(name) { return windowState.rows.find(r => r.section === name)?.symbol ?? "" }
    // The sections in their declaration order, as the pages send them.
    readonly property var sectionNames: ["overview", "systemData", "aiApps", "developerAgents", "quarantine", "settings"]

    // What each page is given; every value is read at the time the page is built.
    function pageProperties() {
        switch (section) {
        case "overview":
            return { scan: model.scan, actions: model.actions, showsRestriction: model.accessState === "skipped",
                     quarantine: model.quarantine }
        case "systemData":
            return { scan: model.scan, actions: model.actions, focusItemID: focusItemID, focusSerial: focusSerial }
        case "aiApps":
            return { section: "aiApps", filters: model.filters, title: titleOf(section), systemImage: symbolOf(section),
                     scan: model.scan, actions: model.actions, focusItemID: focusItemID, focusSerial: focusSerial }
        case "developerAgents":
            return { scan: model.scan, actions: model.actions, focusItemID: focusItemID, focusSerial: focusSerial }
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
    // A new section builds its page anew. The url is worked out here from the section itself: a
    // binding on it may not have caught up when this handler runs.
    function reload() {
        const url = windowState.viewUrl(pages[section] ?? "OverviewView")
        if (url.toString() !== "")
            loader.setSource(url, pageProperties())
        else
            loader.source = ""
    }
    onSectionChanged: reload()
    // A new focus request reaches the item pages, which reveal the item.
    onFocusSerialChanged: {
        if (loader.item && loader.item.focusSerial !== undefined) {
            loader.item.focusItemID = focusItemID
            loader.item.focusSerial = focusSerial
        }
    }
    Component.onCompleted: reload()

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onOpen(section) { detail.open(typeof section === "number" ? detail.sectionNames[section] : section) }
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
            text: detail.title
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
