import QtQuick

// The application model as the window reads it, with every call recorded.
QtObject {
    id: fake

    property string accessState: "granted"
    property bool onboardingActive: false
    property bool canStartScan: true
    property bool canShowWhatsNew: true
    property bool hasConfirmRequest: false
    property bool hasWhatsNew: false
    property var whatsNew: ({})
    property bool hasMailFallback: false
    property var mailFallback: ({})
    property var calls: []

    property QtObject navigator: QtObject {
        property string selection: "overview"
        property string focusItemID: ""
        property int focusSerial: 0
    }
    property QtObject scan: QtObject {
        property bool isScanning: false
    }
    property QtObject actions: QtObject {
        function cancelConfirm() { fake.record("cancelConfirm") }
        function startConfirm() { fake.record("confirm") }
    }
    property QtObject quarantine: null
    property QtObject settings: null
    property QtObject filters: null
    property QtObject onboarding: null

    function record(call) { calls = calls.concat([call]) }
    function selectSection(section) { record("select:" + section); navigator.selection = section }
    function scanButtonPressed() { record("scanButton") }
    function skipAccess() { record("skip") }
    function dismissWhatsNew() { record("dismissWhatsNew"); hasWhatsNew = false }
    function answerWhatsNewCrashReports(send) { record("answer:" + send) }
    function clearMailFallback() { record("clearFallback"); hasMailFallback = false }
    function copySupportAddress() { record("copyAddress") }
    function copyMailDetails() { record("copyDetails") }
    function writeToSupport(kind) { record("support:" + kind) }
}
