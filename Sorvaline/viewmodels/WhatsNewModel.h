#pragma once
// The one optional What's New presentation of the application and the four ways it changes: at
// launch after an update, from the Help menu, by the answer to its crash-report question, and by
// closing it. Lives on the GUI thread.
#include "services/CrashReporting.h"
#include "services/WhatsNew.h"
#include "vocabulary/LaunchHistory.h"
#include "vocabulary/PreferenceStoring.h"

#include <QObject>

#include <functional>
#include <optional>

namespace sorvaline {

class WhatsNewModel : public QObject {
    Q_OBJECT

public:
    struct Ports {
        PreferenceStoring* preferences = nullptr;
        QString currentVersion;
        CrashReportingConfiguration crashConfiguration = CrashReportingConfiguration::notConfigured;
        std::function<bool()> onboardingActive;
        // An apply awaiting confirmation, or a support mail waiting in its fallback sheet.
        std::function<bool()> otherSheetPending;
        std::function<void(bool)> setCrashReportsEnabled;
    };

    explicit WhatsNewModel(Ports ports, QObject* parent = nullptr);

    const std::optional<WhatsNewPresentation>& presentation() const { return presentation_; }

    void presentIfNeeded(const LaunchKind& launch);
    void dismiss();
    bool canShow() const;
    void showFromMenu();
    void answerCrash(bool send);
    void recordLastSeenVersion();

Q_SIGNALS:
    void presentationChanged();

private:
    void setPresentation(std::optional<WhatsNewPresentation> presentation);

    Ports ports_;
    std::optional<WhatsNewPresentation> presentation_;
};

} // namespace sorvaline
