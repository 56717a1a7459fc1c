import QtQuick
import Sorvaline

// The heading of an onboarding page; wraps, never cut.
OnboardingText {
    style: "title1"
    weight: Font.DemiBold
    color: Theme.text
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
