/*
 * Builds the running application's object graph and connects its view models through hooks.
 * makeLiveAppModel() creates the scan and action view models first, then the AppModel that takes
 * them, then the model's helpers, and finally installs all the hooks at once. Hooks made before
 * their target exists read it through a shared QPointer that is filled later, so they must cope
 * with null. Building the executor and running actions happen on a thread pool, and changes to the
 * safety net are announced through one shared SafetyNetChanges object.
 */
#include "shell/LiveAppModel.h"

#include "platform/ThisMachine.h"
#include "services/AppBundle.h"
#include "services/CrashReporting.h"
#include "services/linux/FileManagerRevealer.h"
#include "shell/LiveMonitoring.h"
#include "shell/LiveSafetyNet.h"
#include "shell/LiveSettingsPorts.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/OverviewQuarantineReload.h"
#include "viewmodels/QuarantineViewModel.h"
#include "viewmodels/SettingsViewModel.h"
#include "services/UserDefaultsPreferences.h"
#include "viewmodels/CrashReportsAnswering.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/PermissionFlow.h"
#include "system/DiskParts.h"
#include "system/FullDiskAccessProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <atomic>
#include <system_error>

namespace sorvaline {

Q_LOGGING_CATEGORY(liveAppLog, "sorvaline.app")

namespace {

// Finds the key whose stored name matches. An unknown name gives none, so the ports below answer
// with no value on reading and ignore a write.
std::optional<PreferenceKey> preferenceKey(const QString& name)
{
    for (PreferenceKey key : allPreferenceKeys)
        if (rawValue(key) == name)
            return key;
    return std::nullopt;
}

ActionFailure actionFailure(const ActionExecutor::Error& error)
{
    // Cancellation and snapshot errors become plain text, for example "snapshot: 2" for a kind
    // with the value 2. Other alternatives must convert to ActionFailure by themselves, so adding
    // one that cannot stops the build here.
    return std::visit(
        [](const auto& e) -> ActionFailure {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, OperationCancelled>)
                return OtherFailure{QStringLiteral("cancelled")};
            else if constexpr (std::is_same_v<E, SnapshotError>)
                return OtherFailure{QStringLiteral("snapshot: %1").arg(int(e.kind))};
            else
                return e;
        },
        error);
}

// Whether the finished action left something in the quarantine or the archives.
bool reachedSafetyNet(const ActionOutcome& outcome)
{
    if (outcome.is<ActionOutcome::Quarantined>() || outcome.is<ActionOutcome::Archived>())
        return true;
    // A removed worktree counts only when something of it was kept; otherwise there is nothing new
    // to show in the safety net.
    const auto* removed = std::get_if<ActionOutcome::WorktreeRemoved>(&outcome.value);
    return removed && removed->kept;
}

// The executor, with each action run off the GUI thread. What reaches the safety net is announced.
class LiveActionPerformer final : public ActionPerforming {
public:
    // The pool is held as a plain pointer and must outlive this object; the announcer may
    // disappear earlier, which the QPointer reveals.
    LiveActionPerformer(std::shared_ptr<ActionExecutor> executor, QThreadPool* pool, QPointer<SafetyNetChanges> changes)
        : executor_(std::move(executor)), pool_(pool), changes_(std::move(changes))
    {
    }

    QCoro::Task<Attempt<ActionOutcome>> perform(ScanItem item, bool confirmed) override
    {
        // The job holds its own share of the executor and its own item, so it does not depend on
        // this object while it runs.
        auto run = QtConcurrent::run(pool_, [executor = executor_, item = std::move(item), confirmed] {
            Ran ran;
            if (auto result = executor->run(item, confirmed))
                ran.outcome = std::move(*result);
            else
                ran.failure = actionFailure(result.error());
            return ran;
        });
        // Copied into the coroutine before it suspends: this performer may be gone when the job
        // ends, so no member is read after the wait.
        const QPointer<SafetyNetChanges> changes = changes_;
        Ran ran = co_await run;
        // Announced before the result is examined, because a failed action can still have moved
        // files.
        if (changes && ran.reachedSafetyNet())
            changes->announce();
        if (ran.failure)
            co_return Attempt<ActionOutcome>(std::move(*ran.failure));
        co_return Attempt<ActionOutcome>(std::move(*ran.outcome));
    }

private:
    // std::expected does not travel through a coroutine here (see Attempt).
    struct Ran {
        // The job sets exactly one of the two, so perform() may read the outcome once it has found
        // no failure.
        std::optional<ActionOutcome> outcome;
        std::optional<ActionFailure> failure;

        // A failed log still moved the files.
        bool reachedSafetyNet() const
        {
            if (outcome)
                return sorvaline::reachedSafetyNet(*outcome);
            // An ActionError may carry the outcome reached before the error. If that outcome was a
            // quarantine, the lists still have to reload.
            const auto* error = failure ? std::get_if<ActionError>(&*failure) : nullptr;
            return error && error->outcome && sorvaline::reachedSafetyNet(*error->outcome);
        }
    };

    std::shared_ptr<ActionExecutor> executor_;
    QThreadPool* pool_;
    QPointer<SafetyNetChanges> changes_;
};

// The onboarding's crash-report question answered through the model's settings hooks.
class CrashAnswers : public QObject, public CrashReportsAnswering {
public:
    CrashAnswers(CrashReportingConfiguration configuration, QPointer<AppModel> model, QObject* parent)
        : QObject(parent), configuration_(configuration), model_(std::move(model))
    {
    }
    CrashReportingConfiguration crashConfiguration() const override { return configuration_; }
    void setCrashReportsEnabled(bool enabled) override
    {
        // The hook is empty until makeLiveAppModel() installs the parts, and calling an empty
        // std::function throws. An answer is dropped when reporting is not configured, the model
        // is gone or the hook is not yet set.
        if (configuration_ == CrashReportingConfiguration::configured && model_ && model_->parts().setCrashReportsEnabled)
            model_->parts().setCrashReportsEnabled(enabled);
    }

private:
    CrashReportingConfiguration configuration_;
    QPointer<AppModel> model_;
};

AccessState accessState(PermissionFlow::State state)
{
    // There is no default case, so a compiler can warn when a new state lacks a mapping. The
    // return after the switch serves values outside the enumeration.
    switch (state) {
    case PermissionFlow::State::unknown:
        return AccessState::unknown;
    case PermissionFlow::State::granted:
        return AccessState::granted;
    case PermissionFlow::State::skipped:
        return AccessState::skipped;
    case PermissionFlow::State::needsDecision:
        return AccessState::needsDecision;
    }
    return AccessState::unknown;
}

} // namespace

ScanPreferences scanPreferences(std::shared_ptr<PreferenceStoring> preferences)
{
    ScanPreferences ports;
    // Each hook holds a share of the store, so the ports stay usable after the caller has let go
    // of its own.
    ports.boolValue = [preferences](const QString& name) -> std::optional<bool> {
        const auto key = preferenceKey(name);
        return key ? preferences->boolValue(*key) : std::nullopt;
    };
    ports.intValue = [preferences](const QString& name) -> std::optional<std::int64_t> {
        const auto key = preferenceKey(name);
        return key ? preferences->intValue(*key) : std::nullopt;
    };
    ports.setBool = [preferences](const QString& name, bool value) {
        if (const auto key = preferenceKey(name)) {
            // The port returns nothing, so a failed write shows up only in the log.
            if (auto written = preferences->set(*key, value); !written)
                qCWarning(liveAppLog) << "could not store" << name << written.error();
        }
    };
    return ports;
}

std::vector<CleanupRule> loadCleanupRules(const PreferenceStoring& preferences)
{
    const auto text = preferences.stringValue(PreferenceKey::cleanupRules);
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Malformed JSON and a top level that is not an array are treated like a missing setting: no
    // rules and no error to the caller.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    std::vector<CleanupRule> rules;
    for (const QJsonValue& value : document.array()) {
        auto rule = CleanupRule::fromJson(value);
        // One rule the decoder refuses voids the whole list.
        if (!rule)
            return {};
        rules.push_back(std::move(*rule));
    }
    return rules;
}

bool hasAgentOrXcode(const std::filesystem::path& home, const std::filesystem::path& xcodeAppURL)
{
    std::error_code error;
    // symlink_status() does not follow links, so a dangling link named .claude counts as present.
    // A probe that fails, for instance for lack of permission, counts as absent.
    if (std::filesystem::symlink_status(home / ".claude", error).type() != std::filesystem::file_type::not_found &&
        !error)
        return true;
    // The first probe may have left an error behind; the second is judged by its own.
    error.clear();
    return std::filesystem::symlink_status(xcodeAppURL, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

ScanViewModel::Ports scanPorts(const AppEnvironment& environment)
{
    ScanViewModel::Ports ports;
    ports.home = environment.home;
    ports.xcodeAppURL = environment.xcodeAppURL;
    ports.layout = environment.layout;
    ports.scanShell = environment.scanShell;
    ports.processes = environment.processes;
    ports.readDiskSpace = environment.readDiskSpace;
    ports.runner = environment.runner;
    ports.otherUsers = environment.accounting.otherUsers;
    // The layout is copied into the hook, which may run long after the environment passed in is
    // gone.
    ports.yourFilesRoots = [layout = environment.layout](const std::filesystem::path& home,
                                                         const std::vector<std::filesystem::path>& otherUsers) {
        return DiskParts::yourFilesRoots(layout, home, otherUsers);
    };
    ports.accounting.isEnabled = environment.accounting.isEnabled;
    // Captures a copy of the whole environment for the same reason. Disk space, quarantine root
    // and access are all looked up when the measurement runs, not when the ports are built.
    ports.accounting.measureDisk = [environment](const ScanReport& report, std::stop_token stop,
                                                 std::shared_ptr<MeasureCache> scanned) -> std::optional<AccountingResult> {
        // Without the disk's figures there is nothing to account against, so no result is given.
        const auto space = environment.readDiskSpace(environment.home);
        if (!space)
            return std::nullopt;
        std::vector<std::filesystem::path> quarantineRoots;
        // A missing quarantine root only leaves the list empty; the accounting still goes ahead.
        if (auto root = environment.quarantineRoot(environment.home))
            quarantineRoots.push_back(*root);
        // Asked for each measurement, since access can be granted or withdrawn while the
        // application runs.
        const bool access = environment.accounting.hasFullDiskAccess(environment.home);
        const DiskAccounting accounting = ThisMachine::diskAccounting(
            environment.layout, environment.home, environment.accounting.shell, access, std::move(quarantineRoots));
        return accounting.account(report, *space, environment.accounting.otherUsers(), stop, std::move(scanned));
    };
    return ports;
}

AppModel* makeLiveAppModel(const AppEnvironment& environment, std::shared_ptr<PreferenceStoring> preferences,
                           LiveAppModelOptions options, QObject* parent)
{
    // Jobs and helpers keep this plain pointer, so a pool passed in the options must outlive what
    // is built here.
    QThreadPool* pool = options.pool ? options.pool : QThreadPool::globalInstance();

    auto* scan = new ScanViewModel(scanPorts(environment), scanPreferences(preferences), pool);
    // The default is worked out once here and never written.
    scan->setDeveloperModeValue(preferences->boolValue(PreferenceKey::developerMode)
                                    .value_or(hasAgentOrXcode(environment.home, environment.xcodeAppURL)));

    // The re-validator asks for these on a pool thread: the options are read from the settings file
    // afresh, the mode from a copy kept in step with the scan view model.
    auto developerMode = std::make_shared<std::atomic<bool>>(scan->developerMode());
    // The atomic starts with the current mode and this connection carries later changes. Pool jobs
    // share ownership of it, so they never touch the view model from their thread.
    QObject::connect(scan, &ScanViewModel::developerModeChanged, scan,
                     [developerMode, scan] { developerMode->store(scan->developerMode()); });

    // Whatever moves files into or out of the safety net says so here; the model owns it once it exists.
    const QPointer<SafetyNetChanges> safetyNetChanges = new SafetyNetChanges;

    // One factory for the action view model and the scheduled cleanup; the environment builds the
    // executor once for both.
    const auto makeExecutor = [environment, developerMode, pool, safetyNetChanges]() -> QCoro::Task<ActionViewModel::ExecutorResult> {
        // Carries the result across the wait as two plain fields, one of which is filled. After
        // the wait the coroutine still reads the pool and the announcer from the lambda's
        // captures, so the callable must outlive a call in progress.
        struct Built {
            std::shared_ptr<ActionExecutor> executor;
            std::optional<ActionFailure> failure;
        };
        auto build = QtConcurrent::run(pool, [environment, developerMode] {
            auto executor = environment.executor(
                [] {
                    // A store of its own for each question, so the pool thread does not use the
                    // object that the view models share.
                    auto store = std::make_shared<UserDefaultsPreferences>();
                    return scanOptionsFromPreferences(scanPreferences(store));
                },
                [developerMode] { return developerMode->load(); });
            return executor ? Built{*executor, std::nullopt} : Built{nullptr, actionFailure(executor.error())};
        });
        Built built = co_await build;
        if (built.failure)
            co_return ActionViewModel::ExecutorResult(std::move(*built.failure));
        // Each call wraps the executor in a new performer, tied to the same pool and announcer.
        co_return ActionViewModel::ExecutorResult(
            std::shared_ptr<ActionPerforming>(std::make_shared<LiveActionPerformer>(built.executor, pool, safetyNetChanges)));
    };
    ActionViewModel::Ports actionPorts;
    actionPorts.makeExecutor = makeExecutor;
    // Backups are not checked on this platform.
    actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus::notChecked(); };
    actionPorts.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Shared by the action view model and the quarantine view model below, so both work through
    // one safety net.
    const auto safetyNet = std::make_shared<LiveSafetyNet>(environment, pool, safetyNetChanges);
    actionPorts.safetyNet = safetyNet;
    auto* actions = new ActionViewModel(*scan, std::move(actionPorts));

    // Filled once the model exists: the hooks below read it.
    auto modelRef = std::make_shared<QPointer<AppModel>>();
    // Settled once from the bundle. The diagnostics, the What's New model and the onboarding
    // answers all receive this same value.
    const auto crashConfiguration = CrashReportOptions::make(AppBundle::main())
                                        ? CrashReportingConfiguration::configured
                                        : CrashReportingConfiguration::notConfigured;
    // Probes afresh at each call. The support diagnostics and the permission flow both use it, so
    // they apply the same test.
    const auto hasAccess = [layout = environment.layout, home = environment.home] {
        return FullDiskAccessProbe::hasFullDiskAccess(layout, home);
    };

    auto* support = new SupportMailer(SupportPorts{options.openURL, options.copy}, [preferences, hasAccess,
                                                                                   crashConfiguration] {
        // Worked out when diagnostics are requested. A user who has not answered the question
        // counts as having reports off, as does a bundle without crash options.
        const bool crash = crashConfiguration == CrashReportingConfiguration::configured &&
                           preferences->boolValue(PreferenceKey::crashReportsEnabled).value_or(false);
        return SupportDiagnostics::make(SupportDiagnostics::Inputs::current(), crash, hasAccess());
    });

    WhatsNewModel::Ports whatsNewPorts;
    // A plain pointer; the shared owner goes into the model's services below.
    whatsNewPorts.preferences = preferences.get();
    whatsNewPorts.currentVersion = LaunchInputs::live(environment).currentVersion;
    whatsNewPorts.crashConfiguration = crashConfiguration;
    // Answers false while the model does not exist yet, and again after it is gone.
    whatsNewPorts.onboardingActive = [modelRef] { return *modelRef && (*modelRef)->onboardingActive(); };
    whatsNewPorts.otherSheetPending = [modelRef] {
        return *modelRef && ((*modelRef)->hasConfirmRequest() || (*modelRef)->hasMailFallback());
    };
    whatsNewPorts.setCrashReportsEnabled = [modelRef, preferences](bool on) {
        // The hook is preferred because it goes through the settings view model, which then knows
        // of the change. Before the parts are installed the key is written directly, and a failed
        // write is ignored.
        if (*modelRef && (*modelRef)->parts().setCrashReportsEnabled)
            (*modelRef)->parts().setCrashReportsEnabled(on);
        else
            (void)preferences->set(PreferenceKey::crashReportsEnabled, on);
    };
    auto* whatsNew = new WhatsNewModel(std::move(whatsNewPorts));

    AppModel::Services services;
    services.preferences = preferences;
    services.launchInputs = LaunchInputs::live(environment);
    services.support = support;
    services.whatsNew = whatsNew;
    auto* model = new AppModel(scan, actions, std::move(services), parent);
    *modelRef = model;
    // Created without a parent because the action hooks needed it before there was a model. From
    // here it is deleted with the model, and the QPointer copies in the hooks then turn null.
    safetyNetChanges->setParent(model);

    auto* permissions = new PermissionFlow(hasAccess, *preferences, model);
    // The model is passed twice: as the object whose hook receives the answer and as the Qt
    // parent.
    auto* answers = new CrashAnswers(crashConfiguration, model, model);
    auto* onboarding = new OnboardingFlow(*permissions, *answers, *preferences, model);
    // After a first-launch onboarding the first scan comes from its finish.
    onboarding->onFinish = [modelRef] {
        if (*modelRef)
            (*modelRef)->scanIfReady();
    };
    // The model reads access and onboarding through hooks, so it has to be told when their answers
    // may have changed. Both signals lead to the same notification.
    QObject::connect(permissions, &PermissionFlow::stateChanged, model, &AppModel::notifyStateChanged);
    QObject::connect(onboarding, &OnboardingFlow::isActiveChanged, model, &AppModel::notifyStateChanged);

    AppModel::Parts parts;
    parts.permissions = permissions;
    parts.onboarding = onboarding;
    // The plain pointers captured by these hooks stay valid because the objects are children of
    // the model.
    parts.accessState = [permissions] { return accessState(permissions->state()); };
    parts.refreshAccess = [permissions] { permissions->refresh(); };
    parts.skipAccess = [permissions] { permissions->skip(); };
    parts.onboardingActive = [onboarding] { return onboarding->isActive(); };
    parts.startOnboarding = [onboarding](const LaunchKind& kind) { onboarding->start(kind); };
    parts.refreshOnboardingAccess = [onboarding] { onboarding->refreshAccess(); };
    parts.afterOnboarding = [onboarding](std::function<void()> step) {
        // Appended to a list, so several steps can wait for the same finish.
        onboarding->pendingAfterFinish.push_back(std::move(step));
    };
    auto* quarantine = new QuarantineViewModel(
        safetyNet, std::make_shared<FileManagerRevealer>(QDBusConnection::sessionBus()), model);
    // The byte count is read through a hook set below; this signal tells the model that its figure
    // may be out of date.
    QObject::connect(quarantine, &QuarantineViewModel::entriesChanged, model, &AppModel::notifyQuarantinedBytesChanged);
    // The lists, the sidebar's figure and the overview's cell follow the stores, whichever page shows.
    quarantine->follow(*safetyNetChanges);
    new OverviewQuarantineReload(model->navigator(), *scan, *quarantine, quarantine);
    parts.quarantine = quarantine;
    parts.quarantinedBytes = [quarantine] { return quarantine->quarantinedBytes(); };
    parts.quarantineLoaded = [quarantine] { return quarantine->quarantineLoaded(); };
    // Monitoring receives a copy of this hook further down, so it must be set before the
    // monitoring inputs are filled.
    parts.purgeExpired = [quarantine]() -> QCoro::Task<> {
        auto purge = quarantine->purgeExpired();
        co_await purge;
    };
    parts.loadQuarantine = [quarantine]() -> QCoro::Task<> {
        // Switched off before loading, so that the entries the load brings in do not appear as
        // animated changes.
        quarantine->setAnimatesEntryChanges(false);
        auto load = quarantine->load();
        co_await load;
    };

    auto* filters = new ItemFilterStore(model);
    parts.filters = filters;
    // Set after construction because the filter store is a child of the model, which itself needs
    // the action view model first.
    actions->hiddenByFilter = [filters](const ScanReport& report, const QDateTime& date) {
        return filters->hiddenItemIDs(report, date);
    };

    // Read by monitoring, which is built first: the settings view model needs its notifier.
    auto settingsRef = std::make_shared<QPointer<SettingsViewModel>>();

    LiveMonitoring::Inputs monitoringInputs;
    monitoringInputs.scan = scan;
    // Refuses a scan when the model is gone.
    monitoringInputs.canStart = [modelRef] { return *modelRef && (*modelRef)->canStartScan(); };
    monitoringInputs.settings = [settingsRef] {
        const QPointer<SettingsViewModel>& settings = *settingsRef;
        // While there is no settings view model, monitoring reads as disabled with 10 as the hour.
        // This covers the time until the settings view model is created below and the time after
        // it is destroyed.
        return settings ? MonitorSettings{settings->monitoringEnabled(), settings->monitoringHour()}
                        : MonitorSettings{false, 10};
    };
    monitoringInputs.cleanupRules = [settingsRef] {
        return *settingsRef ? (*settingsRef)->cleanupRules() : std::vector<CleanupRule>{};
    };
    // A copy of the hook, so the later move of the parts leaves it intact.
    monitoringInputs.purge = parts.purgeExpired;
    monitoringInputs.makeExecutor = makeExecutor;
    monitoringInputs.notifications = options.notifications;
    monitoringInputs.clockEvents = options.clockEvents;
    monitoringInputs.pool = pool;
    auto* monitoring = new LiveMonitoring(environment, std::move(monitoringInputs), model);
    // These hooks check a QPointer, so once monitoring is destroyed the commands do nothing and
    // the queries report not running, no last check and no alerts.
    const QPointer<LiveMonitoring> monitor(monitoring);
    parts.scheduleNext = [monitor] {
        if (monitor)
            monitor->scheduler().scheduleNext();
    };
    parts.catchUp = [monitor] {
        if (monitor)
            monitor->scheduler().catchUp();
    };
    parts.checkNow = [monitor] {
        if (monitor)
            monitor->scheduler().checkNow();
    };
    parts.isChecking = [monitor] { return monitor && monitor->check().isRunning(); };
    parts.lastCheck = [monitor] { return monitor ? monitor->check().lastRun() : std::nullopt; };
    parts.currentAlerts = [monitor] { return monitor ? monitor->check().current() : std::vector<RoutedAlert>{}; };
    parts.stopMonitoring = [monitor] {
        if (monitor)
            monitor->stop();
    };

    // Needs the notifier from monitoring, so it is built second. Filling the shared reference
    // right after closes the circle, and monitoring then sees the real settings and rules.
    auto* settings = new SettingsViewModel(*preferences, makeLiveSettingsPorts(environment),
                                           monitoring->notifying(), model);
    *settingsRef = settings;
    // A changed schedule has to be planned anew.
    settings->onScheduleChange = [monitor] {
        if (monitor)
            monitor->scheduler().scheduleNext();
    };
    // The capture hides the plain pointer of the same name behind a QPointer, so the reader
    // answers false once the scan view model is gone.
    settings->developerModeReader = [scan = QPointer<ScanViewModel>(scan)] { return scan && scan->developerMode(); };
    parts.settings = settings;
    parts.monitoringEnabled = [settings] { return settings->monitoringEnabled(); };
    parts.crashReportsEnabled = [settings] { return settings->crashReportsEnabled(); };
    // The onboarding answers and the What's New model look up this hook, so their choice takes the
    // same path as the switch in the settings.
    parts.setCrashReportsEnabled = [settings](bool on) { settings->setCrashReportsEnabled(on); };
    parts.checkNotificationPermission = [settings] { settings->checkNotificationPermission(); };
    parts.startCrashReporter = [settings] {
        // The ports may have no crash reporter, in which case nothing starts.
        if (const auto& reporter = settings->ports().crashReporter)
            reporter->start();
    };

    // Comes last because the parts are moved into the model: a hook added to the local object
    // after this line would not reach it.
    model->install(std::move(parts));
    return model;
}

} // namespace sorvaline
