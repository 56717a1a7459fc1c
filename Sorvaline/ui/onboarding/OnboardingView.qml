import QtQuick
import Sorvaline

// The first-launch onboarding, shown instead of the window's whole content while the flow is active.
//   required property OnboardingFlow flow
//   required property int macOSMajor  the running system's major version, for the folder-prompts page
//   signal openSettings()             open the Full Disk Access pane
// Each page reports its buttons with the step it was built for, so a press on a page that is being
// replaced is dropped; 2 seconds after access shows granted the flow moves on by itself. The keys go to
// the page shown, whose Return presses its primary button.
FocusScope {
    id: view

    required property OnboardingFlow flow
    required property int macOSMajor

    signal openSettings()

    // OnboardingStep's values.
    readonly property int welcome: 0
    readonly property int fullDiskAccess: 1
    readonly property int promptsHeadsUp: 2
    readonly property int crashReports: 3

    readonly property int step: flow ? flow.step : welcome
    readonly property bool accessGranted: flow ? flow.accessGranted : false
    readonly property var progress: flow ? ({ index: flow.currentIndex, count: flow.stepCount }) : null
    readonly property Item page: pageLoader.item

    implicitWidth: 760
    implicitHeight: 520
    focus: true

    OnboardingDriver {
        id: driver
        flow: view.flow
        onOpenSettingsRequested: view.openSettings()
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
        focus: true
        sourceComponent: view.step === view.fullDiskAccess ? accessPage
                       : view.step === view.promptsHeadsUp ? promptsPage
                       : view.step === view.crashReports ? crashPage
                       : welcomePage
    }

    Component {
        id: welcomePage
        OnboardingPage {
            objectName: "welcomePage"
            progress: view.progress
            buttons: OnboardingTexts.buttons(view.welcome, false)
            panel: WelcomePanel {}
            content: WelcomeContent {}
            onPerform: action => driver.perform(action, view.welcome)
        }
    }
    Component {
        id: accessPage
        OnboardingPage {
            objectName: "accessPage"
            progress: view.progress
            buttons: OnboardingTexts.buttons(view.fullDiskAccess, view.accessGranted)
            panel: AccessPanel { granted: view.accessGranted }
            content: AccessContent { granted: view.accessGranted }
            onPerform: action => driver.perform(action, view.fullDiskAccess)
        }
    }
    Component {
        id: promptsPage
        OnboardingPage {
            objectName: "promptsPage"
            progress: view.progress
            buttons: OnboardingTexts.buttons(view.promptsHeadsUp, false)
            panel: PromptsPanel {}
            content: PromptsContent { rows: OnboardingTexts.promptRows(view.macOSMajor) }
            onPerform: action => driver.perform(action, view.promptsHeadsUp)
        }
    }
    Component {
        id: crashPage
        OnboardingPage {
            objectName: "crashPage"
            progress: view.progress
            buttons: OnboardingTexts.buttons(view.crashReports, false)
            note: Texts.text("Your first scan starts next.")
            panel: CrashPanel {}
            content: CrashContent {}
            onPerform: action => driver.perform(action, view.crashReports)
        }
    }
}
