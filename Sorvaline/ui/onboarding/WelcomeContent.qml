import QtQuick
import QtQuick.Layouts
import Sorvaline

// The welcome page's column: what the application does, and that the scan only reads sizes.
ColumnLayout {
    spacing: 16

    OnboardingTitle {
        text: Texts.text("See what is filling your Mac")
        Layout.fillWidth: true
    }
    OnboardingBody {
        text: Texts.text("%@ breaks System Data, developer tools and caches down item by item. Each item says whether it is safe to remove, comes back on its own, or is your call.", [OnboardingTexts.appDisplayName])
        Layout.fillWidth: true
    }
    RowLayout {
        objectName: "promise"
        spacing: 6
        Layout.topMargin: 8
        Layout.fillWidth: true
        Symbol {
            symbol: "lock"
            tint: Theme.textTertiary
            size: 12
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        OnboardingText {
            text: Texts.text("The scan only reads sizes. Nothing leaves this Mac.")
            style: "callout"
            color: Theme.textTertiary
            Layout.fillWidth: true
        }
    }
}
