#pragma once
// The pages of the first-launch onboarding, in the order they can appear.
#include <QMetaType>

namespace sorvaline {

enum class OnboardingStep { welcome, fullDiskAccess, promptsHeadsUp, crashReports };

} // namespace sorvaline
