#pragma once
// The onboarding screen's link to its flow ("OnboardingDriver"): forwards page actions to the screen
// model and runs its automatic advance on a real timer.
#include "viewmodels/OnboardingScreenModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace sorvaline {

class OnboardingDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::OnboardingFlow* flow READ flow WRITE setFlow NOTIFY flowChanged)

public:
    using QObject::QObject;

    OnboardingFlow* flow() const { return flow_; }
    void setFlow(OnboardingFlow* flow);

    // action: {kind, send} as OnboardingTexts gives it; pageStep: the step the page was built for.
    Q_INVOKABLE void perform(const QVariantMap& action, int pageStep);

Q_SIGNALS:
    void flowChanged();
    void openSettingsRequested();

private:
    QPointer<OnboardingFlow> flow_;
    std::unique_ptr<OnboardingScreenModel> model_;
};

} // namespace sorvaline
