/*
 * Owns the screen model for whichever flow QML assigns and translates QML's action maps into typed
 * actions for it. Assigning a flow builds a new model with a real timer and relays its request to
 * open settings; without a flow there is no model and perform() does nothing.
 */
#include "viewmodels/OnboardingDriver.h"

#include "viewmodels/QtOneShotTimer.h"

namespace sorvaline {

void OnboardingDriver::setFlow(OnboardingFlow* onboarding)
{
    if (onboarding == flow_)
        return;
    // The model refers to the old flow, so it goes before the pointer is replaced.
    model_.reset();
    flow_ = onboarding;
    if (onboarding) {
        model_ = std::make_unique<OnboardingScreenModel>(*onboarding, std::make_unique<QtOneShotTimer>());
        connect(model_.get(), &OnboardingScreenModel::openSettingsRequested, this,
                &OnboardingDriver::openSettingsRequested);
        // The model holds the flow by reference: it must not outlive it.
        connect(onboarding, &QObject::destroyed, this, [this] {
            model_.reset();
            Q_EMIT flowChanged();
        });
    }
    Q_EMIT flowChanged();
}

void OnboardingDriver::perform(const QVariantMap& action, int pageStep)
{
    // The range check keeps the cast below on known steps; it relies on welcome being the first
    // enumerator and crashReports the last.
    if (!model_ || pageStep < int(OnboardingStep::welcome) || pageStep > int(OnboardingStep::crashReports))
        return;
    const QString kind = action.value(QStringLiteral("kind")).toString();
    OnboardingAction value;
    // A missing "send" reads as false, which means no reports.
    if (kind == QLatin1String("chooseCrashReports"))
        value = OnboardingAction::chooseCrashReports(action.value(QStringLiteral("send")).toBool());
    else if (kind == QLatin1String("next"))
        value = OnboardingAction::next();
    else if (kind == QLatin1String("skipAccess"))
        value = OnboardingAction::skipAccess();
    else if (kind == QLatin1String("openSettings"))
        value = OnboardingAction::openSettings();
    else
        return;
    model_->perform(value, OnboardingStep(pageStep));
}

} // namespace sorvaline
