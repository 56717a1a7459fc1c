import QtQuick
import QtQuick.Layouts
import Sorvaline

// The page of the selected section, built from what the window state's pages hand it for that section.
// A page this build does not hold is named as missing rather than faked.
Rectangle {
    id: detail

    required property AppModel model
    required property WindowState windowState
    required property string section
    signal open(string section)

    // Which page each section shows, what it is given, and the sections' titles and symbols.
    readonly property SectionPages pages: windowState.pages
    readonly property string pageType: pages ? pages.pageType(section) : ""
    readonly property url pageUrl: pages ? pages.pageUrl(section) : ""
    readonly property bool hasPage: pageUrl.toString() !== ""
    readonly property string focusItemID: model.navigator.focusItemID
    readonly property real focusSerial: model.navigator.focusSerial
    // The page's navigation title: the section's own title, as the sidebar names it.
    readonly property string title: pages ? pages.title(section) : ""
    // What holds the page, which another section replaces whole.
    readonly property Item pageLoader: loader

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
        const url = pages ? pages.pageUrl(section) : ""
        if (url.toString() !== "")
            loader.setSource(url, pages.pageProperties(section))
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
        target: loader.item as OverviewView
        function onOpen(section) { detail.open(detail.pages.sectionName(section)) }
        function onOpenAt(section, itemID) { detail.model.selectSectionAt(detail.pages.sectionName(section), itemID) }
    }
    Connections {
        target: loader.item as SystemDataView
        function onOpen(section) { detail.open(detail.pages.sectionName(section)) }
    }
    Connections {
        target: loader.item as SettingsView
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
