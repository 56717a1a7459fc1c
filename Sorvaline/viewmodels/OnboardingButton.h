#pragma once
// What an onboarding button does and how it looks, and the fixed buttons of each page.
#include "viewmodels/OnboardingStep.h"

#include <QString>

#include <vector>

namespace sorvaline {

struct OnboardingAction {
    enum class Kind { chooseCrashReports, next, skipAccess, openSettings };
    Kind kind = Kind::next;
    // The answer of chooseCrashReports: true sends reports.
    bool sendReports = false;

    static OnboardingAction chooseCrashReports(bool send) { return {Kind::chooseCrashReports, send}; }
    static OnboardingAction next() { return {Kind::next, false}; }
    static OnboardingAction skipAccess() { return {Kind::skipAccess, false}; }
    static OnboardingAction openSettings() { return {Kind::openSettings, false}; }

    bool operator==(const OnboardingAction&) const = default;
};

struct OnboardingButton {
    enum class Role { primary, secondary, plain, choice };

    // English text, the localization key.
    QString title;
    OnboardingAction action;
    Role role = Role::primary;

    bool operator==(const OnboardingButton&) const = default;

    static std::vector<OnboardingButton> buttons(OnboardingStep step, bool accessGranted);
    // The stand-alone access screen's pair.
    static std::vector<OnboardingButton> accessScreenButtons();
    // The crash-report question of the release-notes sheet.
    static std::vector<OnboardingButton> whatsNewCrashButtons();
};

} // namespace sorvaline
