import QtQuick
import Sorvaline

// The paragraph under an onboarding page's heading, with 4 points between its lines.
OnboardingText {
    id: body
    style: "body"
    color: Theme.textSecondary
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.ceil(metrics.height) + 4

    FontMetrics { id: metrics; font: body.font }
}
