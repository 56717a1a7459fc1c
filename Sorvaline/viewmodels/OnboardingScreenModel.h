#pragma once
// What the onboarding screen does with its buttons: drops presses from a page that is no longer
// current, applies the rest to the flow, and moves on by itself 2 seconds after access shows granted.
#include "viewmodels/OnboardingButton.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/OneShotTiming.h"

#include <QObject>

#include <memory>

namespace sorvaline {

class OnboardingScreenModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autoAdvanceDelay{2000};

    OnboardingScreenModel(OnboardingFlow& flow, std::unique_ptr<OneShotTiming> timer, QObject* parent = nullptr);

    // An action from the page built for pageStep.
    void perform(const OnboardingAction& action, OnboardingStep pageStep);

Q_SIGNALS:
    // The page asked for the Full Disk Access pane; the flow stays where it is.
    void openSettingsRequested();

private:
    // Restarts the pending advance whenever the shown step or its granted state changes.
    void restartAutoAdvance();

    OnboardingFlow& flow_;
    std::unique_ptr<OneShotTiming> timer_;
    OnboardingStep lastStep_;
    bool lastGranted_;
};

} // namespace sorvaline
