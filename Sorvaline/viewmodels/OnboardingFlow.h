#pragma once
// The first-launch onboarding as a state machine: whether it runs this launch, which pages it has,
// the page shown, and what happens when it finishes. GUI thread only; the screen reads the steps as
// integers (OnboardingStep's values).
#include "vocabulary/LaunchHistory.h"
#include "vocabulary/PreferenceStoring.h"
#include "viewmodels/CrashReportsAnswering.h"
#include "viewmodels/OnboardingStep.h"
#include "viewmodels/PermissionFlow.h"

#include <QObject>
#include <QVariantList>

#include <functional>
#include <vector>

namespace sorvaline {

class OnboardingFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(int step READ stepValue NOTIFY stepChanged)
    Q_PROPERTY(QVariantList steps READ stepValues NOTIFY stepsChanged)
    Q_PROPERTY(bool accessGranted READ accessGranted NOTIFY accessGrantedChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY positionChanged)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY stepsChanged)

public:
    OnboardingFlow(PermissionFlow& permissions, CrashReportsAnswering& settings, PreferenceStoring& preferences,
                   QObject* parent = nullptr);

    bool isActive() const { return isActive_; }
    OnboardingStep step() const { return step_; }
    const std::vector<OnboardingStep>& steps() const { return steps_; }
    bool accessGranted() const { return accessGranted_; }
    // The position of the step shown, or 0 when it is not among the steps.
    int currentIndex() const;
    int stepCount() const { return int(steps_.size()); }

    PermissionFlow& permissions() const { return permissions_; }
    CrashReportsAnswering& settings() const { return settings_; }

    // Called once when the onboarding finishes.
    std::function<void()> onFinish;
    // Work held back until the onboarding finishes, run in the order appended.
    std::vector<std::function<void()>> pendingAfterFinish;

    // Runs the onboarding unless it was completed; an upgrade only marks it completed.
    void start(const LaunchKind& launch);
    std::vector<OnboardingStep> makeSteps(bool accessGranted) const;
    void goToStep(OnboardingStep step);
    // The next step, or the end after the last.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void skipAccess();
    // Re-probes access while the access page is shown.
    Q_INVOKABLE void refreshAccess();

Q_SIGNALS:
    void isActiveChanged();
    void stepChanged();
    void stepsChanged();
    void accessGrantedChanged();
    void positionChanged();

private:
    int stepValue() const { return int(step_); }
    QVariantList stepValues() const;
    void finish();
    void setActive(bool active);
    void setStep(OnboardingStep step);
    void setSteps(std::vector<OnboardingStep> steps);
    void setAccessGranted(bool granted);

    PermissionFlow& permissions_;
    CrashReportsAnswering& settings_;
    PreferenceStoring& preferences_;
    bool isActive_ = false;
    OnboardingStep step_ = OnboardingStep::welcome;
    std::vector<OnboardingStep> steps_;
    bool accessGranted_ = false;
};

} // namespace sorvaline
