import QtQuick
import Sorvaline

// The access page on its own, shown outside the onboarding while access needs a decision. Always
// the not-granted state, with no step marks.
//   signal skip()           go on without access (the window records it and asks for the first scan)
//   signal openSettings()   open the Full Disk Access pane
OnboardingPage {
    id: screen

    signal skip()
    signal openSettings()

    progress: null
    buttons: OnboardingTexts.accessScreenButtons()
    panel: AccessPanel { granted: false }
    content: AccessContent { granted: false }
    onPerform: action => {
        if (action.kind === "skipAccess")
            screen.skip()
        else if (action.kind === "openSettings")
            screen.openSettings()
    }
}
