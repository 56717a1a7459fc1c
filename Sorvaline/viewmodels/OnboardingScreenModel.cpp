/*
 * Carries out page actions on the flow and moves on by itself once access is granted on the access
 * page. The flow's signals restart or cancel a one-shot timer, which calls advance() when it
 * fires. The flow is held by reference and must outlive this object.
 */
#include "viewmodels/OnboardingScreenModel.h"

namespace sorvaline {

OnboardingScreenModel::OnboardingScreenModel(OnboardingFlow& flow, std::unique_ptr<OneShotTiming> timer,
                                             QObject* parent)
    : QObject(parent)
    , flow_(flow)
    , timer_(std::move(timer))
    , lastStep_(flow.step())
    , lastGranted_(flow.accessGranted())
{
    const auto changed = [this] {
        if (flow_.step() == lastStep_ && flow_.accessGranted() == lastGranted_)
            return;
        lastStep_ = flow_.step();
        lastGranted_ = flow_.accessGranted();
        restartAutoAdvance();
    };
    connect(&flow_, &OnboardingFlow::stepChanged, this, changed);
    connect(&flow_, &OnboardingFlow::accessGrantedChanged, this, changed);
    // Finishing leaves the step as it was, so the handler above would not notice it and the timer
    // is cancelled here.
    connect(&flow_, &OnboardingFlow::isActiveChanged, this, [this] {
        if (!flow_.isActive())
            timer_->cancel();
    });
    // The flow may already be on the access page with access granted, in which case no signal
    // would start the timer.
    restartAutoAdvance();
}

void OnboardingScreenModel::perform(const OnboardingAction& action, OnboardingStep pageStep)
{
    // Drops actions from a page already left: a second Continue click on welcome does not skip the
    // page after it.
    if (!flow_.isActive() || flow_.step() != pageStep)
        return;
    switch (action.kind) {
    case OnboardingAction::Kind::next:
        if (pageStep == OnboardingStep::fullDiskAccess && !flow_.accessGranted())
            return;
        flow_.advance();
        return;
    case OnboardingAction::Kind::skipAccess:
        flow_.skipAccess();
        return;
    case OnboardingAction::Kind::openSettings:
        Q_EMIT openSettingsRequested();
        return;
    case OnboardingAction::Kind::chooseCrashReports:
        if (!flow_.isActive() || flow_.step() != OnboardingStep::crashReports)
            return;
        // Stored before advancing, since this may be the last page and advance() would then finish
        // the onboarding.
        flow_.settings().setCrashReportsEnabled(action.sendReports);
        flow_.advance();
        return;
    }
}

void OnboardingScreenModel::restartAutoAdvance()
{
    timer_->cancel();
    if (!flow_.isActive() || flow_.step() != OnboardingStep::fullDiskAccess || !flow_.accessGranted())
        return;
    timer_->schedule(autoAdvanceDelay, [this] {
        // Checked again on firing, as the state may have changed during the delay.
        if (flow_.isActive() && flow_.step() == OnboardingStep::fullDiskAccess && flow_.accessGranted())
            flow_.advance();
    });
}

} // namespace sorvaline
