#pragma once
// The root of the application layer: owns every view model and main-thread service of the running
// application, ties them together, and offers the window, the menus, the delegate and the tray the few
// operations that need more than one of them (the launch sequence, the first scan, What's New, support
// mail). Built once; GUI thread only.
#include "vocabulary/LaunchHistory.h"
#include "viewmodels/Navigator.h"
#include "vocabulary/PreferenceStoring.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "monitor/StatusMenuModel.h"
#include "async/OwnedTasks.h"
#include "services/SupportMail.h"
#include "viewmodels/WhatsNewModel.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/PermissionFlow.h"
#include "viewmodels/QuarantineViewModel.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/SettingsViewModel.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#endif

namespace sorvaline {

// Where the Full Disk Access decision stands.
enum class AccessState { unknown, granted, skipped, needsDecision };
QString rawValue(AccessState state);

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scanObject CONSTANT)
    Q_PROPERTY(sorvaline::AccountingViewModel* accounting READ accountingObject CONSTANT)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actionsObject CONSTANT)
    Q_PROPERTY(sorvaline::Navigator* navigator READ navigatorObject CONSTANT)
    Q_PROPERTY(sorvaline::SupportMailer* support READ supportObject CONSTANT)
    Q_PROPERTY(sorvaline::PermissionFlow* permissions READ permissionsObject CONSTANT)
    Q_PROPERTY(sorvaline::OnboardingFlow* onboarding READ onboardingObject CONSTANT)
    Q_PROPERTY(sorvaline::QuarantineViewModel* quarantine READ quarantineObject CONSTANT)
    Q_PROPERTY(sorvaline::SettingsViewModel* settings READ settingsObject CONSTANT)
    Q_PROPERTY(sorvaline::ItemFilterStore* filters READ filtersObject CONSTANT)
    Q_PROPERTY(QString accessState READ accessStateName NOTIFY stateChanged)
    Q_PROPERTY(bool onboardingActive READ onboardingActive NOTIFY stateChanged)
    Q_PROPERTY(bool canStartScan READ canStartScan NOTIFY stateChanged)
    Q_PROPERTY(bool canShowWhatsNew READ canShowWhatsNew NOTIFY stateChanged)
    Q_PROPERTY(bool hasWhatsNew READ hasWhatsNew NOTIFY whatsNewChanged)
    Q_PROPERTY(QVariantMap whatsNew READ whatsNewMap NOTIFY whatsNewChanged)
    Q_PROPERTY(bool hasMailFallback READ hasMailFallback NOTIFY mailFallbackChanged)
    Q_PROPERTY(QVariantMap mailFallback READ mailFallbackMap NOTIFY mailFallbackChanged)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(bool hasConfirmRequest READ hasConfirmRequest NOTIFY stateChanged)
    Q_PROPERTY(qint64 quarantinedBytes READ quarantinedBytes NOTIFY quarantinedBytesChanged)

public:
    // What the model asks of the pieces that own the Full Disk Access decision, the first-launch flow,
    // the settings, the safety net and the daily check. Each hook may be left empty: it then does
    // nothing and reads as the neutral value named beside it.
    struct Parts {
        // unknown
        std::function<AccessState()> accessState;
        std::function<void()> refreshAccess;
        std::function<void()> skipAccess;

        // inactive
        std::function<bool()> onboardingActive;
        std::function<void(const LaunchKind&)> startOnboarding;
        std::function<void()> refreshOnboardingAccess;
        // Runs the closure when the onboarding finishes (at once when it is not active).
        std::function<void(std::function<void()>)> afterOnboarding;

        // off
        std::function<bool()> crashReportsEnabled;
        std::function<void(bool)> setCrashReportsEnabled;
        std::function<void()> startCrashReporter;
        std::function<void()> checkNotificationPermission;

        std::function<QCoro::Task<>()> purgeExpired;
        // false
        std::function<bool()> quarantineLoaded;
        // Loads the safety-net lists without animating the change.
        std::function<QCoro::Task<>()> loadQuarantine;
        // 0
        std::function<qint64()> quarantinedBytes;

        std::function<void()> scheduleNext;
        std::function<void()> catchUp;
        std::function<void()> checkNow;
        // off
        std::function<bool()> monitoringEnabled;
        std::function<bool()> isChecking;
        std::function<std::optional<QDateTime>()> lastCheck;
        std::function<std::vector<RoutedAlert>()> currentAlerts;
        // On the way out: the daily check's timer fires no more.
        std::function<void()> stopMonitoring;

        // The objects the pages are given; null until the piece exists.
        QPointer<PermissionFlow> permissions;
        QPointer<OnboardingFlow> onboarding;
        QPointer<QuarantineViewModel> quarantine;
        QPointer<SettingsViewModel> settings;
        QPointer<ItemFilterStore> filters;
    };

    struct Services {
        std::shared_ptr<PreferenceStoring> preferences;
        LaunchInputs launchInputs;
        SupportMailer* support = nullptr;
        WhatsNewModel* whatsNew = nullptr;
        std::function<QDateTime()> now;
    };

    // Takes ownership of the view models and services handed in as children.
    AppModel(ScanViewModel* scan, ActionViewModel* actions, Services services, QObject* parent = nullptr);

    // The pieces that come after construction, since some of them are built over this model's view
    // models. Replaces whatever was installed.
    void install(Parts parts);
    // Call when a state that the command enablement reads changed outside the view models this model
    // watches itself (the access decision, the onboarding).
    Q_INVOKABLE void notifyStateChanged();
    // Call when the safety net's byte count changed.
    void notifyQuarantinedBytesChanged() { Q_EMIT quarantinedBytesChanged(); }

    ScanViewModel& scan() const { return *scan_; }
    ActionViewModel& actions() const { return *actions_; }
    Navigator& navigator() const { return *navigator_; }
    SupportMailer& support() const { return *services_.support; }
    WhatsNewModel& whatsNewModel() const { return *services_.whatsNew; }
    PreferenceStoring& preferences() const { return *services_.preferences; }
    const LaunchInputs& launchInputs() const { return services_.launchInputs; }
    const Parts& parts() const { return parts_; }
    const LaunchKind& launchKind() const { return launchKind_; }
    void setLaunchKind(const LaunchKind& kind);
    bool hasAutoPurge() const { return autoPurge_ != nullptr; }

    AccessState accessState() const;
    bool onboardingActive() const;

    static bool canStartScan(bool onboardingActive, AccessState access, bool isScanning, bool actionsBusy);
    bool canStartScan() const;
    StatusMenuState statusMenuState() const;

    // The launch, in order: classify it (and start the onboarding), What's New, the purge, the crash
    // reporter, the notification permission, the access state, the daily check, the first scan.
    void launch();
    void resolveLaunchKind();
    void presentWhatsNewIfNeeded();
    void startAutoPurge();
    // Starts the first scan after the start when nothing stands in the way; never a rescan.
    Q_INVOKABLE void scanIfReady();

    bool canShowWhatsNew() const;
    Q_INVOKABLE void showWhatsNewFromMenu();
    Q_INVOKABLE void dismissWhatsNew();
    Q_INVOKABLE void answerWhatsNewCrashReports(bool send);

    // Closes What's New, then composes the message and opens it as a mail; without a mail handler the
    // message stays as the fallback.
    Q_INVOKABLE void writeToSupport(int kind);
    Q_INVOKABLE void clearMailFallback();
    Q_INVOKABLE void copySupportAddress();
    // Copies the fallback's whole body while there is one.
    Q_INVOKABLE void copyMailDetails();

    // The Full Disk Access screen's "skip", followed by the first scan.
    Q_INVOKABLE void skipAccess();
    Q_INVOKABLE void selectSection(const QString& section);
    // The section, opened at the row of the item.
    Q_INVOKABLE void selectSectionAt(const QString& section, const QString& itemID);
    // The toolbar button: stops every scan in flight while one runs, else starts one.
    Q_INVOKABLE void scanButtonPressed();

    ScanViewModel* scanObject() const { return scan_; }
    AccountingViewModel* accountingObject() const { return &scan_->accounting(); }
    ActionViewModel* actionsObject() const { return actions_; }
    Navigator* navigatorObject() const { return navigator_; }
    SupportMailer* supportObject() const { return services_.support; }
    PermissionFlow* permissionsObject() const { return parts_.permissions; }
    OnboardingFlow* onboardingObject() const { return parts_.onboarding; }
    QuarantineViewModel* quarantineObject() const { return parts_.quarantine; }
    SettingsViewModel* settingsObject() const { return parts_.settings; }
    ItemFilterStore* filtersObject() const { return parts_.filters; }
    QString accessStateName() const { return rawValue(accessState()); }
    bool hasWhatsNew() const;
    QVariantMap whatsNewMap() const;
    bool hasMailFallback() const;
    QVariantMap mailFallbackMap() const;
    QString supportAddress() const { return SupportMailer::supportAddress; }
    bool hasConfirmRequest() const;
    qint64 quarantinedBytes() const;

Q_SIGNALS:
    void stateChanged();
    void whatsNewChanged();
    void mailFallbackChanged();
    void launchKindChanged();
    void quarantinedBytesChanged();

private:
    QCoro::Task<> runAutoPurge();

    ScanViewModel* scan_;
    ActionViewModel* actions_;
    Navigator* navigator_;
    Services services_;
    Parts parts_;
    LaunchKind launchKind_ = LaunchKind::sameVersion();
    std::shared_ptr<Completion> autoPurge_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
