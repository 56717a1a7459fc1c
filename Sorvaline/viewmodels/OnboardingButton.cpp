/*
 * Supplies the button rows for the onboarding pages, the access screen and the release-notes sheet
 * as plain values. Each button pairs a title with an action and a role; nothing is carried out
 * here.
 */
#include "viewmodels/OnboardingButton.h"

namespace sorvaline {

namespace {

using Role = OnboardingButton::Role;

const QString continueTitle = QStringLiteral("Continue");
// The title doubles as the localization key, so the curly apostrophe must match the translation
// entry exactly.
const QString dontSendTitle = QStringLiteral("Don\u2019t Send");

} // namespace

std::vector<OnboardingButton> OnboardingButton::buttons(OnboardingStep step, bool accessGranted)
{
    switch (step) {
    case OnboardingStep::welcome:
        return {{continueTitle, OnboardingAction::next(), Role::primary}};
    case OnboardingStep::fullDiskAccess:
        // Once access is granted, skipping and opening settings have no purpose, so the pair
        // shrinks to one Continue button.
        if (accessGranted)
            return {{continueTitle, OnboardingAction::next(), Role::primary}};
        return accessScreenButtons();
    case OnboardingStep::promptsHeadsUp:
        return {{QStringLiteral("Allow Full Disk Access instead"), OnboardingAction::openSettings(), Role::plain},
                {continueTitle, OnboardingAction::next(), Role::primary}};
    case OnboardingStep::crashReports:
        return {{dontSendTitle, OnboardingAction::chooseCrashReports(false), Role::choice},
                {QStringLiteral("Send Reports"), OnboardingAction::chooseCrashReports(true), Role::choice}};
    }
    // Reached only by a value outside the enumerators, which yields no buttons.
    return {};
}

std::vector<OnboardingButton> OnboardingButton::accessScreenButtons()
{
    return {{QStringLiteral("Skip for now"), OnboardingAction::skipAccess(), Role::secondary},
            {QStringLiteral("Open Settings"), OnboardingAction::openSettings(), Role::primary}};
}

std::vector<OnboardingButton> OnboardingButton::whatsNewCrashButtons()
{
    // Built once at the first call; callers receive a copy and cannot alter the shared list.
    static const std::vector<OnboardingButton> buttons = {
        {dontSendTitle, OnboardingAction::chooseCrashReports(false), Role::choice},
        {QStringLiteral("Send"), OnboardingAction::chooseCrashReports(true), Role::choice},
    };
    return buttons;
}

} // namespace sorvaline
