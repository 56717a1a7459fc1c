/*
 * Holds the launch sequence and the rules that span several view models: when a scan may start,
 * what the tray menu shows and when the first scan begins. Most answers are computed at the time
 * of the call from the child models and the hooks in parts_, and stateChanged tells readers to ask
 * again. install must come before launch, since launch passes over empty hooks. In launch the kind
 * is settled first because What's New and the onboarding depend on it, and the first scan comes
 * last. The quarantine purge is a coroutine that may still be running when the later steps are
 * taken.
 */
#include "viewmodels/AppModel.h"

#include "vocabulary/AppText.h"
#include "vocabulary/SidebarSection.h"

#include <QVariantList>

namespace sorvaline {

QString rawValue(AccessState state)
{
    switch (state) {
    case AccessState::unknown:
        return QStringLiteral("unknown");
    case AccessState::granted:
        return QStringLiteral("granted");
    case AccessState::skipped:
        return QStringLiteral("skipped");
    case AccessState::needsDecision:
        return QStringLiteral("needsDecision");
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new enumerator is left out of the switch.
    return QStringLiteral("unknown");
}

AppModel::AppModel(ScanViewModel* scan, ActionViewModel* actions, Services services, QObject* parent)
    : QObject(parent), scan_(scan), actions_(actions), navigator_(new Navigator(this)), services_(std::move(services))
{
    scan_->setParent(this);
    actions_->setParent(this);
    // support and whatsNew are used without a null check here and throughout the class, so both
    // must be set in the services handed in. Being children, they outlive tasks_, which goes with
    // the members before QObject deletes its children.
    services_.support->setParent(this);
    services_.whatsNew->setParent(this);
    if (!services_.now)
        services_.now = [] { return QDateTime::currentDateTimeUtc(); };

    // canStartScan and hasConfirmRequest are computed from these two models and share stateChanged
    // as their notify signal; without these connections, bindings would keep showing old values.
    connect(scan_, &ScanViewModel::isScanningChanged, this, &AppModel::stateChanged);
    connect(actions_, &ActionViewModel::isBusyChanged, this, &AppModel::stateChanged);
    connect(actions_, &ActionViewModel::confirmRequestChanged, this, &AppModel::stateChanged);
    connect(services_.support, &SupportMailer::fallbackChanged, this, &AppModel::stateChanged);
    connect(services_.support, &SupportMailer::fallbackChanged, this, &AppModel::mailFallbackChanged);
    connect(services_.whatsNew, &WhatsNewModel::presentationChanged, this, &AppModel::whatsNewChanged);
}

void AppModel::install(Parts parts)
{
    // Replaced before the signals go out, so handlers already read the new hooks. The page objects
    // among the parts are CONSTANT properties that announce no change, so install has to come
    // before the pages bind to them.
    parts_ = std::move(parts);
    Q_EMIT stateChanged();
    Q_EMIT quarantinedBytesChanged();
}

void AppModel::notifyStateChanged()
{
    Q_EMIT stateChanged();
}

void AppModel::setLaunchKind(const LaunchKind& kind)
{
    if (launchKind_ == kind)
        return;
    launchKind_ = kind;
    Q_EMIT launchKindChanged();
}

AccessState AppModel::accessState() const
{
    return parts_.accessState ? parts_.accessState() : AccessState::unknown;
}

bool AppModel::onboardingActive() const
{
    return parts_.onboardingActive && parts_.onboardingActive();
}

bool AppModel::canStartScan(bool onboardingActive, AccessState access, bool isScanning, bool actionsBusy)
{
    if (onboardingActive)
        return false;
    // Skipping the access decision permits a scan just as granting it does; unknown and
    // needsDecision both block. With no onboarding, access skipped, no scan running and no busy
    // action the answer is true.
    if (access != AccessState::granted && access != AccessState::skipped)
        return false;
    if (isScanning)
        return false;
    return !actionsBusy;
}

bool AppModel::canStartScan() const
{
    return canStartScan(onboardingActive(), accessState(), scan_->isScanning(), actions_->isBusy());
}

StatusMenuState AppModel::statusMenuState() const
{
    StatusMenuState state;
    if (parts_.lastCheck)
        state.lastCheck = parts_.lastCheck();
    // Without a report yet, reclaimableBytes keeps the default of StatusMenuState.
    if (scan_->report())
        state.reclaimableBytes = scan_->report()->reclaimableBytes();
    if (parts_.currentAlerts)
        state.alerts = parts_.currentAlerts();
    // A check by hand needs monitoring switched on, no check in progress and everything a scan
    // needs. An empty isChecking hook counts as no check in progress.
    state.canCheckNow = services_.preferences->boolValue(PreferenceKey::monitoringEnabled).value_or(false) &&
                        !(parts_.isChecking && parts_.isChecking()) && canStartScan();
    return state;
}

void AppModel::launch()
{
    // Sets launchKind_, which the next step hands to What's New.
    resolveLaunchKind();
    presentWhatsNewIfNeeded();
    startAutoPurge();
    if (parts_.crashReportsEnabled && parts_.crashReportsEnabled() && parts_.startCrashReporter)
        parts_.startCrashReporter();
    if (parts_.checkNotificationPermission)
        parts_.checkNotificationPermission();
    if (parts_.refreshAccess)
        parts_.refreshAccess();
    if (parts_.scheduleNext)
        parts_.scheduleNext();
    if (parts_.catchUp)
        parts_.catchUp();
    // Last, because it depends on the onboarding that resolveLaunchKind may have started and on
    // the access state; a running onboarding holds the scan back.
    scanIfReady();
}

void AppModel::resolveLaunchKind()
{
    const LaunchInputs& inputs = services_.launchInputs;
    // Both probes are asked, always.
    const bool updaterTrace = inputs.hasUpdaterTrace && inputs.hasUpdaterTrace();
    const bool storeFiles = inputs.hasStoreFiles && inputs.hasStoreFiles();
    const std::optional<QString> lastSeen = services_.preferences->stringValue(PreferenceKey::lastSeenVersion);
    LaunchKind kind;
    // A stored version decides alone. Without one, a trace of the updater, store files or a stored
    // preference shows that the application ran before, so this is an upgrade from an unknown
    // version; with none of them it is a first run.
    if (lastSeen)
        kind = LaunchHistory::kind(*lastSeen, inputs.currentVersion);
    else if (updaterTrace || storeFiles || LaunchHistory::hasAnyPreference(*services_.preferences))
        kind = LaunchKind::upgrade(std::nullopt);
    else
        kind = LaunchKind::firstRun();
    setLaunchKind(kind);
    // Called for each kind of launch; the hook gets the kind and settles whether an onboarding
    // follows. The signal after it makes bindings read onboardingActive again.
    if (parts_.startOnboarding)
        parts_.startOnboarding(kind);
    Q_EMIT stateChanged();
}

void AppModel::presentWhatsNewIfNeeded()
{
    services_.whatsNew->presentIfNeeded(launchKind_);
}

void AppModel::startAutoPurge()
{
    // autoPurge_ is never reset, so the purge runs at most once in the life of this model.
    if (autoPurge_)
        return;
    // Must be set before runAutoPurge is called: a QCoro task runs at once up to its first
    // suspension, and its first statement copies this pointer.
    autoPurge_ = std::make_shared<Completion>();
    tasks_.start(runAutoPurge(), "quarantine purge at launch");
}

QCoro::Task<> AppModel::runAutoPurge()
{
    const std::shared_ptr<Completion> done = autoPurge_;
    if (parts_.purgeExpired) {
        auto purging = tasks_.guard(parts_.purgeExpired());
        co_await purging;
    }
    // Loading comes after the purge, so the lists hold what the purge left. An empty
    // quarantineLoaded hook counts as not loaded.
    if (!(parts_.quarantineLoaded && parts_.quarantineLoaded()) && parts_.loadQuarantine) {
        auto loading = tasks_.guard(parts_.loadQuarantine());
        co_await loading;
    }
    // Sent even when neither hook ran, and before completion, so the byte count is announced
    // before anyone waiting on the completion goes on.
    Q_EMIT quarantinedBytesChanged();
    done->complete();
}

void AppModel::scanIfReady()
{
    // While the onboarding is up, only its own view of the access is refreshed and no scan starts.
    if (onboardingActive()) {
        if (parts_.refreshOnboardingAccess)
            parts_.refreshOnboardingAccess();
        return;
    }
    // Refreshed before it is read, so a decision changed since the last call counts now.
    if (parts_.refreshAccess)
        parts_.refreshAccess();
    const AccessState access = accessState();
    if (access != AccessState::granted && access != AccessState::skipped)
        return;
    // An existing report ends the call, which makes it harmless to call this repeatedly: only the
    // first scan starts from here.
    if (scan_->hasReport())
        return;
    if (scan_->isScanning())
        return;
    scan_->startScan();
}

bool AppModel::canShowWhatsNew() const
{
    return services_.whatsNew->canShow();
}

void AppModel::showWhatsNewFromMenu()
{
    services_.whatsNew->showFromMenu();
}

void AppModel::dismissWhatsNew()
{
    services_.whatsNew->dismiss();
}

void AppModel::answerWhatsNewCrashReports(bool send)
{
    services_.whatsNew->answerCrash(send);
}

void AppModel::writeToSupport(int kind)
{
    dismissWhatsNew();
    // Any number other than that of feature is treated as a problem report, so an unexpected value
    // still opens a message.
    services_.support->write(kind == int(SupportKind::feature) ? SupportKind::feature : SupportKind::problem);
}

void AppModel::clearMailFallback()
{
    services_.support->setFallback(std::nullopt);
}

void AppModel::copySupportAddress()
{
    services_.support->copy(SupportMailer::supportAddress);
}

void AppModel::copyMailDetails()
{
    if (const auto& fallback = services_.support->fallback())
        services_.support->copy(fallback->body);
}

void AppModel::skipAccess()
{
    if (parts_.skipAccess)
        parts_.skipAccess();
    // The hook has recorded the choice by now, so bindings read the new state before the first
    // scan is tried.
    Q_EMIT stateChanged();
    scanIfReady();
}

void AppModel::selectSection(const QString& section)
{
    // A name that matches no section is ignored and the current page stays.
    if (const auto value = sidebarSectionFromRaw(section))
        navigator_->select(*value);
}

void AppModel::selectSectionAt(const QString& section, const QString& itemID)
{
    if (const auto value = sidebarSectionFromRaw(section))
        navigator_->showAt(*value, itemID);
}

void AppModel::scanButtonPressed()
{
    // Tested first because canStartScan is false during a scan; the other way round, the button
    // could never stop one.
    if (scan_->isScanning())
        scan_->cancelScan();
    else if (canStartScan())
        scan_->startScan();
}

bool AppModel::hasWhatsNew() const
{
    return services_.whatsNew->presentation().has_value();
}

QVariantMap AppModel::whatsNewMap() const
{
    const auto& presentation = services_.whatsNew->presentation();
    if (!presentation)
        return {};
    QVariantList items;
    for (const WhatsNewItem& item : presentation->entry.items)
        items.append(QVariantMap{{QStringLiteral("symbol"), item.symbol},
                                 {QStringLiteral("title"), AppText::text(item.title)},
                                 {QStringLiteral("body"), AppText::text(item.body)}});
    QVariantMap map{
        {QStringLiteral("id"), presentation->id()},
        {QStringLiteral("version"), presentation->entry.version},
        {QStringLiteral("items"), items},
        {QStringLiteral("asksCrashReports"), presentation->asksCrashReports},
        {QStringLiteral("origin"), presentation->origin == WhatsNewPresentation::Origin::update
                                       ? QStringLiteral("update")
                                       : QStringLiteral("menu")},
    };
    // The key is present only when the earlier version is known, so readers must allow for its
    // absence.
    if (presentation->updatedFrom)
        map.insert(QStringLiteral("updatedFrom"), *presentation->updatedFrom);
    return map;
}

bool AppModel::hasMailFallback() const
{
    return services_.support->fallback().has_value();
}

QVariantMap AppModel::mailFallbackMap() const
{
    const auto& fallback = services_.support->fallback();
    if (!fallback)
        return {};
    return {{QStringLiteral("subject"), fallback->subject}, {QStringLiteral("body"), fallback->body}};
}

bool AppModel::hasConfirmRequest() const
{
    return actions_->confirmRequest().has_value();
}

qint64 AppModel::quarantinedBytes() const
{
    return parts_.quarantinedBytes ? parts_.quarantinedBytes() : 0;
}

} // namespace sorvaline
