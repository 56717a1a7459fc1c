/*
 * Runs the first-launch pages as a list of steps plus the step shown. start() decides whether to
 * run at all and builds the list from the access state and crash configuration; advance() walks
 * it, skipAccess() may lengthen it, and running off the end calls finish(). State changes pass
 * through setters that signal only real changes. Permissions, settings and preferences are held by
 * reference and must outlive the flow.
 */
#include "viewmodels/OnboardingFlow.h"

#include <algorithm>

namespace sorvaline {

OnboardingFlow::OnboardingFlow(PermissionFlow& permissions, CrashReportsAnswering& settings,
                               PreferenceStoring& preferences, QObject* parent)
    : QObject(parent)
    , permissions_(permissions)
    , settings_(settings)
    , preferences_(preferences)
{
}

int OnboardingFlow::currentIndex() const
{
    const auto found = std::ranges::find(steps_, step_);
    return found == steps_.end() ? 0 : int(found - steps_.begin());
}

void OnboardingFlow::start(const LaunchKind& launch)
{
    // An unset preference counts as not completed. Both early returns leave the flow inactive, and
    // finish() is not run.
    if (preferences_.boolValue(PreferenceKey::onboardingCompleted).value_or(false))
        return;
    if (launch.kind == LaunchKind::Kind::upgrade) {
        (void)preferences_.set(PreferenceKey::onboardingCompleted, true);
        return;
    }
    // Refreshed before the list is built, because the state read next decides whether the access
    // page is included.
    permissions_.refresh();
    setSteps(makeSteps(permissions_.state() == PermissionState::granted));
    setActive(true);
    goToStep(OnboardingStep::welcome);
}

std::vector<OnboardingStep> OnboardingFlow::makeSteps(bool accessGranted) const
{
    std::vector<OnboardingStep> steps{OnboardingStep::welcome};
    // The promptsHeadsUp page is left out here; skipAccess() inserts it when it is needed.
    if (!accessGranted)
        steps.push_back(OnboardingStep::fullDiskAccess);
    if (settings_.crashConfiguration() == CrashReportingConfiguration::configured)
        steps.push_back(OnboardingStep::crashReports);
    return steps;
}

void OnboardingFlow::goToStep(OnboardingStep step)
{
    setStep(step);
    // The flag can be true only on the access page, so moving to any other page clears it.
    setAccessGranted(step == OnboardingStep::fullDiskAccess && permissions_.state() == PermissionState::granted);
}

void OnboardingFlow::advance()
{
    if (!isActive_)
        return;
    // With three steps, index 1 moves on to 2, and index 2 gives 3, which is past the end and
    // finishes.
    const std::size_t next = std::size_t(currentIndex()) + 1;
    if (next >= steps_.size())
        finish();
    else
        goToStep(steps_[next]);
}

void OnboardingFlow::skipAccess()
{
    if (!isActive_ || step_ != OnboardingStep::fullDiskAccess)
        return;
    permissions_.skip();
    // Inserted just behind the access page, so that advance() lands on it: welcome, access, crash
    // becomes welcome, access, heads-up, crash, and the index goes from 1 to 2. The search keeps a
    // second skip from adding the page twice.
    if (std::ranges::find(steps_, OnboardingStep::promptsHeadsUp) == steps_.end()) {
        auto steps = steps_;
        const auto access = std::ranges::find(steps, OnboardingStep::fullDiskAccess);
        if (access != steps.end()) {
            steps.insert(access + 1, OnboardingStep::promptsHeadsUp);
            setSteps(std::move(steps));
        }
    }
    advance();
}

void OnboardingFlow::refreshAccess()
{
    if (!isActive_ || step_ != OnboardingStep::fullDiskAccess)
        return;
    permissions_.refresh();
    setAccessGranted(permissions_.state() == PermissionState::granted);
}

void OnboardingFlow::finish()
{
    (void)preferences_.set(PreferenceKey::onboardingCompleted, true);
    // The flow is already marked completed and inactive when onFinish and the held-back work run,
    // so they see the finished state.
    setActive(false);
    if (onFinish)
        onFinish();
    // What a deferred function appends while these run waits for a later finish.
    auto pending = std::exchange(pendingAfterFinish, {});
    for (auto& work : pending)
        work();
}

QVariantList OnboardingFlow::stepValues() const
{
    QVariantList values;
    for (OnboardingStep step : steps_)
        values << int(step);
    return values;
}

void OnboardingFlow::setActive(bool active)
{
    if (isActive_ == active)
        return;
    isActive_ = active;
    Q_EMIT isActiveChanged();
}

void OnboardingFlow::setStep(OnboardingStep step)
{
    if (step_ == step)
        return;
    // The index depends on both the step and the list, so this setter and setSteps() each compare
    // it before and after, and signal positionChanged only if it moved.
    const int index = currentIndex();
    step_ = step;
    Q_EMIT stepChanged();
    if (currentIndex() != index)
        Q_EMIT positionChanged();
}

void OnboardingFlow::setSteps(std::vector<OnboardingStep> steps)
{
    if (steps_ == steps)
        return;
    const int index = currentIndex();
    steps_ = std::move(steps);
    Q_EMIT stepsChanged();
    if (currentIndex() != index)
        Q_EMIT positionChanged();
}

void OnboardingFlow::setAccessGranted(bool granted)
{
    if (accessGranted_ == granted)
        return;
    accessGranted_ = granted;
    Q_EMIT accessGrantedChanged();
}

} // namespace sorvaline
