import QtQuick

// The sidebar's figures as the window state works them out, fixed for the pictures.
QtObject {
    property var rows: [
        { section: "overview", title: "Overview", symbol: "square.grid.2x2", group: 0, groupTitle: "Storage",
          badge: "", figure: "", accessibleText: "Overview" },
        { section: "systemData", title: "System Data", symbol: "internaldrive", group: 0, groupTitle: "Storage",
          badge: "accounting", figure: "41.2 GB", accessibleText: "System Data, 41.2 GB",
          accounting: { buckets: { needs: 30e9, safe: 8e9, comesBack: 6e9, yourCall: 12e9, notShown: 4e9 }, quarantine: 1e9 } },
        { section: "aiApps", title: "Apps and AI", symbol: "sparkles", group: 1, groupTitle: "Clean Up",
          badge: "items", figure: "12.8 GB", accessibleText: "Apps and AI, 12.8 GB, 9 GB can be cleaned",
          splitParts: [{ part: "safe", bytes: 6e9 }, { part: "comesBack", bytes: 3e9 }, { part: "yourCall", bytes: 2.8e9 }, { part: "inUse", bytes: 1e9 }] },
        { section: "developerAgents", title: "Developer tools", symbol: "terminal", group: 1, groupTitle: "Clean Up",
          badge: "items", figure: "3.4 GB", accessibleText: "Developer tools, 3.4 GB",
          splitParts: [{ part: "yourCall", bytes: 2e9 }, { part: "needs", bytes: 1.4e9 }] },
        { section: "quarantine", title: "Quarantine", symbol: "clock.arrow.circlepath", group: 1, groupTitle: "Clean Up",
          badge: "bytes", figure: "512 MB", accessibleText: "Quarantine, 512 MB" }
    ]
    property string freeValue: "118.4"
    property string freeUnit: "GB"
    property bool hasDiskBar: true
    property var diskBar: ({ buckets: { needs: 30e9, safe: 8e9, comesBack: 6e9, yourCall: 12e9, notShown: 4e9 }, quarantine: 1e9 })
    property int statusRevision: 0
    property var status: ({ text: "Scanned 5 min. ago", isNeutral: false })

    function statusLine(now) { return status }
    // The sections as the window state's pages name them; none of their pages is in this fake's build.
    property QtObject pages: QtObject {
        readonly property var sections: ["overview", "systemData", "aiApps", "developerAgents", "quarantine", "settings"]
        readonly property var titles: ({ overview: "Overview", systemData: "System Data", aiApps: "Apps and AI",
                                         developerAgents: "Developer tools", quarantine: "Quarantine", settings: "Settings" })
        function sectionName(section) { return sections[section] ?? "" }
        function title(section) { return titles[section] ?? titles.overview }
        function symbol(section) { return "" }
        function pageType(section) { return "" }
        function pageUrl(section) { return "" }
        function pageProperties(section) { return ({}) }
    }
    function viewUrl(typeName) { return "" }
    function sectionTotals(section) { return ({}) }
}
