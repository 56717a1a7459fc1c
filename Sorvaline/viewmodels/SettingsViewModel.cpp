/*
 * Holds the settings in memory between the preference store and the page. The constructor loads
 * them without signals or writes; a setter then changes its member, emits the signal and writes to
 * the store, and callbacks of the shell run after that write. A failed write is logged and the
 * member keeps its new value. Permission work runs as coroutines owned by tasks_, with two flags
 * that limit how often it starts by itself. Cleanup rules live in cleanupRules_ and are mirrored
 * into ruleList_, so both have to change together.
 */
#include "viewmodels/SettingsViewModel.h"

#include "model/ProductIdentity.h"
#include "monitor/MonitoringLog.h"
#include "scan/ScanOptions.h"
#include "services/AppBundle.h"
#include "vocabulary/AgentSetup.h"
#include "vocabulary/AppText.h"
#include "vocabulary/CleanupRuleTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QVariantMap>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(settingsLog, "com.marrowfield.sorvaline.settings")

QString displayName()
{
    // Looked up once per process; a bundle name that is missing or not a string gives the built-in
    // name.
    static const QString name = [] {
        const QVariant value = AppBundle::main().info.value(QStringLiteral("CFBundleName"));
        return value.typeId() == QMetaType::QString ? value.toString() : ProductIdentity::appName;
    }();
    return name;
}

bool isHour(std::int64_t hour) { return hour >= 0 && hour <= 23; }

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Compares the files themselves first, so a symbolic or hard link to the same file counts as
    // the same.
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec)
        return true;
    ec.clear();
    // Reached when the files differ or could not be compared, for example because neither exists
    // yet. The paths are then compared with links and dot segments resolved as far as they exist;
    // a path that cannot be resolved counts as different.
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return false;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

int clampedDays(std::optional<std::int64_t> stored, int fallback, int lowest, int highest)
{
    // Clamped in 64 bits before narrowing: a stored 5'000'000'000 becomes the highest allowed
    // value, where a plain cast to int would give an unrelated number. A missing value takes the
    // fallback.
    return int(std::clamp<std::int64_t>(stored.value_or(fallback), lowest, highest));
}

} // namespace

SettingsViewModel::SettingsViewModel(PreferenceStoring& preferences, SettingsPorts ports,
                                     std::shared_ptr<Notifying> notifications, QObject* parent)
    : QObject(parent), preferences_(preferences), ports_(std::move(ports)), notifications_(std::move(notifications))
{
    monitoringEnabled_ = preferences_.boolValue(PreferenceKey::monitoringEnabled).value_or(false);
    const auto hour = preferences_.intValue(PreferenceKey::monitoringHour);
    // An hour outside 0 to 23 is dropped, not clamped: a stored 24 gives 10, the same as no stored
    // hour.
    monitoringHour_ = hour && isHour(*hour) ? int(*hour) : 10;
    // A stored consent counts only in a build where crash reporting is configured; otherwise the
    // setting reads as off.
    crashReportsEnabled_ = crashReportingConfigured()
        && preferences_.boolValue(PreferenceKey::crashReportsEnabled).value_or(false);
    // The members are filled from the finished options, so the page shows the values as
    // ScanOptions holds them.
    const ScanOptions options = ScanOptions::make(
        clampedDays(preferences_.intValue(PreferenceKey::idleDays), 30, ScanOptions::idleDaysMin, ScanOptions::idleDaysMax),
        clampedDays(preferences_.intValue(PreferenceKey::worktreeStaleDays), 7, ScanOptions::worktreeStaleDaysMin,
                    ScanOptions::worktreeStaleDaysMax),
        preferences_.boolValue(PreferenceKey::githubMergeCheck).value_or(true));
    idleDays_ = options.idleDays;
    worktreeStaleDays_ = options.worktreeStaleDays;
    githubMergeCheckEnabled_ = options.githubMergeCheck;
    claudeAutoTidyEnabled_ = preferences_.boolValue(PreferenceKey::claudeAutoTidy).value_or(false);
    mcpCleanEnabled_ = preferences_.boolValue(PreferenceKey::mcpCleanEnabled).value_or(false);
    cleanupRules_ = decodeCleanupRules(preferences_.stringValue(PreferenceKey::cleanupRules));
    // The list model gets its own call here because setCleanupRules, which normally keeps the two
    // in step, would also emit a signal.
    ruleList_.setRules(cleanupRules_);
}

SettingsViewModel::~SettingsViewModel() = default;

std::vector<CleanupRule> SettingsViewModel::decodeCleanupRules(const std::optional<QString>& stored)
{
    std::vector<CleanupRule> rules;
    if (!stored)
        return rules;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    // Text that is not valid JSON gives a null document, which is not an array either, so both
    // cases end with no rules.
    if (!document.isArray())
        return rules;
    for (const QJsonValue& element : document.array()) {
        auto rule = CleanupRule::fromJson(element);
        // Rules are told apart by id, and the first one with an id wins: stored ids A, B, A give
        // A, B. Removal relies on the id to name one rule.
        if (rule && std::ranges::none_of(rules, [&](const CleanupRule& kept) { return kept.id() == rule->id(); }))
            rules.push_back(std::move(*rule));
    }
    return rules;
}

// MARK: - Derived values

QString SettingsViewModel::lastCleanupRuleID() const
{
    // Written without braces; removeCleanupRule parses this form back into the same id.
    return cleanupRules_.empty() ? QString() : cleanupRules_.back().id().toString(QUuid::WithoutBraces);
}

QString SettingsViewModel::loginItemStatusName() const
{
    switch (loginItemStatus_) {
    case LoginItemStatus::enabled: return QStringLiteral("enabled");
    case LoginItemStatus::notRegistered: return QStringLiteral("notRegistered");
    case LoginItemStatus::requiresApproval: return QStringLiteral("requiresApproval");
    case LoginItemStatus::notFound: return QStringLiteral("notFound");
    }
    // Reached only for a value outside the enumeration, which then reads like the default status.
    return QStringLiteral("notRegistered");
}

bool SettingsViewModel::launchAtLoginOn() const
{
    // Waiting for approval counts as on, since the registration was made; the switch would
    // otherwise jump back after the user turned it on.
    return loginItemStatus_ == LoginItemStatus::enabled || loginItemStatus_ == LoginItemStatus::requiresApproval;
}

QString SettingsViewModel::notificationPermissionName() const
{
    if (!notificationPermission_)
        return {};
    switch (*notificationPermission_) {
    case NotificationPermission::notDetermined: return QStringLiteral("notDetermined");
    case NotificationPermission::allowed: return QStringLiteral("allowed");
    case NotificationPermission::denied: return QStringLiteral("denied");
    }
    return {};
}

bool SettingsViewModel::crashReportingConfigured() const
{
    return ports_.crashConfiguration == CrashReportingConfiguration::configured;
}

// MARK: - Texts

QString SettingsViewModel::scheduleText() const
{
    const QString time = QString::asprintf("%02d:00", monitoringHour_);
    return AppText::text(QStringLiteral("Checks once a day at %@."), {time});
}

std::optional<QString> SettingsViewModel::monitoringNote() const
{
    // Tests for enabled alone, so the note stays while the login item waits for approval, even
    // though launchAtLoginOn is already true then.
    if (!monitoringEnabled_ || loginItemStatus_ == LoginItemStatus::enabled)
        return std::nullopt;
    return AppText::text(QStringLiteral("Daily checks run only while %@ is open."), {displayName()});
}

QString SettingsViewModel::crashReportsNote() const
{
    // Both sentences are looked up at the first call and kept for the life of the process.
    static const QString configured = AppText::text(QStringLiteral("Sends crash details without file names or paths. Off by default."));
    static const QString notConfigured = AppText::text(QStringLiteral("Crash reporting is not set up in this build."));
    return crashReportingConfigured() ? configured : notConfigured;
}

// Defines a getter that looks its text up at the first call and returns that same string
// afterwards. It suits sentences without arguments; one with a changing number needs a function of
// its own.
#define SORVALINE_STATIC_TEXT(name, english)                                                                       \
    QString SettingsViewModel::name()                                                                              \
    {                                                                                                              \
        static const QString text = AppText::text(QStringLiteral(english));                                       \
        return text;                                                                                               \
    }

SORVALINE_STATIC_TEXT(loginItemNote, "Appears in System Settings > General > Login Items.")
SORVALINE_STATIC_TEXT(approvalNote, "Waiting for your approval in Login Items.")
SORVALINE_STATIC_TEXT(emptyLogNote, "Nothing has been removed yet.")
SORVALINE_STATIC_TEXT(automaticCleanupNote, "Runs after the daily check. Only moves items to quarantine or archive. Never runs commands.")
SORVALINE_STATIC_TEXT(cleanupNeedsMonitoringNote, "Turn on Monitoring to use automatic cleanup.")
SORVALINE_STATIC_TEXT(claudeAutoTidyNote, "Only worktrees the rules allow. They can be restored from quarantine for 7 days.")
SORVALINE_STATIC_TEXT(mcpCleanNote, "Agents can always read scan results. Cleaning moves items to quarantine for 7 days.")
SORVALINE_STATIC_TEXT(loginItemFailure, "Launch at login could not be changed. Nothing was changed.")
SORVALINE_STATIC_TEXT(exportSucceeded, "Deletion log saved.")
SORVALINE_STATIC_TEXT(exportFailed, "The file could not be saved. Nothing was changed.")

#undef SORVALINE_STATIC_TEXT

QString SettingsViewModel::exportSucceededLeavingOut(qint64 unreadableLines)
{
    // Built anew at each call, because the number differs from export to export.
    return AppText::text(QStringLiteral("Deletion log saved. %lld lines could not be read and were left out."),
                         {unreadableLines});
}

QString SettingsViewModel::linkCommand() const
{
    return CommandLineTool::linkCommand(ports_.helperPath);
}

QVariantList SettingsViewModel::agentLines() const
{
    QVariantList result;
    for (const AgentSetup::Line& line : AgentSetup{ports_.helperPath}.lines())
        result.append(QVariantMap{{QStringLiteral("title"), AgentSetup::title(line.agent)},
                                  {QStringLiteral("text"), line.text},
                                  {QStringLiteral("isCursor"), line.agent == AgentSetup::Agent::cursor}});
    return result;
}

QString SettingsViewModel::notificationsOffNote()
{
    static const QString text = AppText::text(
        QStringLiteral("Notifications are off for %@. Alerts still appear in the menu bar."), {displayName()});
    return text;
}

QString SettingsViewModel::appDisplayName()
{
    return displayName();
}

QString SettingsViewModel::suggestedExportName()
{
    return AppText::text(QStringLiteral("%@ Deletion Log.csv"), {displayName()});
}

// MARK: - Persisting setters

void SettingsViewModel::write(PreferenceKey key, bool value)
{
    // A failed write is only logged. The callers have already changed their member and signalled
    // it, so the page goes on showing the new value.
    if (auto written = preferences_.set(key, value); !written)
        qCWarning(settingsLog, "setting %s not written: %s", qPrintable(rawValue(key)), qPrintable(written.error()));
}

void SettingsViewModel::write(PreferenceKey key, std::int64_t value)
{
    if (auto written = preferences_.set(key, value); !written)
        qCWarning(settingsLog, "setting %s not written: %s", qPrintable(rawValue(key)), qPrintable(written.error()));
}

void SettingsViewModel::write(PreferenceKey key, const QString& value)
{
    if (auto written = preferences_.set(key, value); !written)
        qCWarning(settingsLog, "setting %s not written: %s", qPrintable(rawValue(key)), qPrintable(written.error()));
}

void SettingsViewModel::assignMonitoringEnabled(bool on)
{
    if (monitoringEnabled_ == on)
        return;
    monitoringEnabled_ = on;
    Q_EMIT monitoringEnabledChanged();
    // The note depends on this flag too, so its own signal has to follow or the page would keep
    // the old sentence.
    Q_EMIT monitoringNoteChanged();
}

void SettingsViewModel::assignMonitoringHour(int hour)
{
    // The range is checked here as well, because the shell can call this directly without going
    // through setMonitoringHour.
    if (monitoringHour_ == hour || !isHour(hour))
        return;
    monitoringHour_ = hour;
    Q_EMIT monitoringHourChanged();
}

void SettingsViewModel::setMonitoringEnabled(bool on)
{
    if (monitoringEnabled_ == on)
        return;
    // The member changes before the callbacks run, so a callback that reads this model sees the
    // new value.
    assignMonitoringEnabled(on);
    write(PreferenceKey::monitoringEnabled, on);
    if (onMonitoringChange)
        onMonitoringChange(on);
    if (onScheduleChange)
        onScheduleChange();
    // Permission is asked for when monitoring is turned on, not when it is turned off.
    if (on)
        requestNotificationAuthorization();
}

void SettingsViewModel::setMonitoringHour(int hour)
{
    // Repeats the test of assignMonitoringHour, which returns nothing: without it a refused hour
    // such as 24 would still be written and reported to the shell.
    if (hour == monitoringHour_ || !isHour(hour))
        return;
    assignMonitoringHour(hour);
    write(PreferenceKey::monitoringHour, std::int64_t(hour));
    if (onScheduleChange)
        onScheduleChange();
}

void SettingsViewModel::setIdleDays(int days)
{
    // A value out of range is refused and the old one stays, unlike at construction, where a
    // stored value is clamped.
    if (days == idleDays_ || days < ScanOptions::idleDaysMin || days > ScanOptions::idleDaysMax)
        return;
    idleDays_ = days;
    Q_EMIT idleDaysChanged();
    write(PreferenceKey::idleDays, std::int64_t(days));
}

void SettingsViewModel::setWorktreeStaleDays(int days)
{
    if (days == worktreeStaleDays_ || days < ScanOptions::worktreeStaleDaysMin || days > ScanOptions::worktreeStaleDaysMax)
        return;
    worktreeStaleDays_ = days;
    Q_EMIT worktreeStaleDaysChanged();
    write(PreferenceKey::worktreeStaleDays, std::int64_t(days));
}

void SettingsViewModel::setGithubMergeCheckEnabled(bool on)
{
    if (on == githubMergeCheckEnabled_)
        return;
    githubMergeCheckEnabled_ = on;
    Q_EMIT githubMergeCheckEnabledChanged();
    write(PreferenceKey::githubMergeCheck, on);
}

void SettingsViewModel::setMcpCleanEnabled(bool on)
{
    if (on == mcpCleanEnabled_)
        return;
    mcpCleanEnabled_ = on;
    Q_EMIT mcpCleanEnabledChanged();
    write(PreferenceKey::mcpCleanEnabled, on);
}

void SettingsViewModel::setClaudeAutoTidyEnabled(bool on)
{
    if (on == claudeAutoTidyEnabled_)
        return;
    claudeAutoTidyEnabled_ = on;
    Q_EMIT claudeAutoTidyEnabledChanged();
    write(PreferenceKey::claudeAutoTidy, on);
}

void SettingsViewModel::setCrashReportsEnabled(bool on)
{
    // Without a configured reporter nothing changes, not even the stored consent.
    if (!crashReportingConfigured())
        return;
    if (crashReportsEnabled_ != on) {
        crashReportsEnabled_ = on;
        Q_EMIT crashReportsEnabledChanged();
    }
    // Written and applied every time, so a reporter that drifted from the setting is brought back.
    write(PreferenceKey::crashReportsEnabled, on);
    if (ports_.crashReporter) {
        if (on)
            ports_.crashReporter->start();
        else
            ports_.crashReporter->stop();
    }
}

// MARK: - Launch at login and refresh

void SettingsViewModel::setLoginItemStatus(LoginItemStatus status)
{
    if (status == loginItemStatus_)
        return;
    const bool wasEnabled = loginItemStatus_ == LoginItemStatus::enabled;
    loginItemStatus_ = status;
    Q_EMIT loginItemStatusChanged();
    // The note tells enabled apart from all other states, so its signal is sent only when that
    // answer flips. Going from notRegistered to requiresApproval changes the status but not the
    // note.
    if (wasEnabled != (status == LoginItemStatus::enabled))
        Q_EMIT monitoringNoteChanged();
}

void SettingsViewModel::setLoginItemError(std::optional<QString> error)
{
    if (error == loginItemError_)
        return;
    loginItemError_ = std::move(error);
    Q_EMIT loginItemErrorChanged();
}

void SettingsViewModel::setLaunchAtLogin(bool on)
{
    if (!ports_.loginItem)
        return;
    const auto changed = on ? ports_.loginItem->registerItem() : ports_.loginItem->unregisterItem();
    // A success also clears the message left by an earlier failure.
    setLoginItemError(changed ? std::nullopt : std::optional<QString>(loginItemFailure()));
    // The status is read back after success and failure alike, so the page shows what the service
    // reports and not what was asked for.
    setLoginItemStatus(ports_.loginItem->status());
}

void SettingsViewModel::refresh()
{
    // The status can change outside this program, in the system's own settings, so it is read
    // again here.
    if (ports_.loginItem)
        setLoginItemStatus(ports_.loginItem->status());
    const bool hasContent = ports_.deletionLog.hasContent();
    if (hasContent != canExportDeletionLog_) {
        canExportDeletionLog_ = hasContent;
        Q_EMIT canExportDeletionLogChanged();
    }
}

// MARK: - Notification permission

void SettingsViewModel::setNotificationPermission(NotificationPermission permission)
{
    if (notificationPermission_ == permission)
        return;
    notificationPermission_ = permission;
    Q_EMIT notificationPermissionChanged();
}

QCoro::Task<> SettingsViewModel::readPermission()
{
    auto reading = tasks_.guard(notifications_->permission());
    // Awaited on its own line: as the argument of a member call, the call's object is reached before
    // the guard can end the task.
    const NotificationPermission permission = co_await reading;
    setNotificationPermission(permission);
}

QCoro::Task<> SettingsViewModel::askForAuthorization()
{
    // The failure is logged even when this model has gone meanwhile.
    const std::stop_token gone = tasks_.stopToken();
    // Awaited without the guard that readPermission uses, so the answer still arrives here and its
    // error can be logged.
    auto asking = notifications_->requestAuthorization();
    const AuthorizationAnswer answer = co_await asking;
    if (answer.error)
        logMonitoringFailure("notification authorization failed", {QStringLiteral("Notifications"), 1});
    // From here on members are used again, so a task whose model has gone must end first.
    if (gone.stop_requested())
        throw TaskStopped();
    // The answer itself is not stored; the permission is read afresh, so notificationPermission_
    // is set in one way only.
    auto reading = readPermission();
    co_await reading;
}

QCoro::Task<> SettingsViewModel::refreshNotificationPermission()
{
    if (!notifications_)
        co_return;
    auto reading = readPermission();
    co_await reading;
    // Asks only when monitoring is on, the system has no decision yet and no request was made
    // before. The values are checked after the wait, because they may have changed during it.
    if (monitoringEnabled_ && notificationPermission_ == NotificationPermission::notDetermined
        && !hasRequestedAuthorization_) {
        // Set before the wait, so a second refresh that runs meanwhile does not ask again.
        hasRequestedAuthorization_ = true;
        auto asking = askForAuthorization();
        co_await asking;
    }
}

void SettingsViewModel::startRefreshingNotificationPermission()
{
    // Leaves hasAuthorizationTask_ alone, so a refresh started here does not use up the single
    // launch check.
    tasks_.start(refreshNotificationPermission(), "notification permission");
}

void SettingsViewModel::checkNotificationPermission()
{
    // Does nothing once a check or a request has been started, and does not count a call made
    // while monitoring is off.
    if (!monitoringEnabled_ || hasAuthorizationTask_)
        return;
    hasAuthorizationTask_ = true;
    tasks_.start(refreshNotificationPermission(), "notification permission");
}

void SettingsViewModel::requestNotificationAuthorization()
{
    // Marks the request as made before any task starts, which keeps refreshNotificationPermission
    // from asking a second time.
    hasRequestedAuthorization_ = true;
    if (!notifications_)
        return;
    hasAuthorizationTask_ = true;
    tasks_.start(askForAuthorization(), "notification permission");
}

// MARK: - Cleanup rules

void SettingsViewModel::setCleanupRules(std::vector<CleanupRule> rules)
{
    if (rules == cleanupRules_)
        return;
    cleanupRules_ = std::move(rules);
    // The list model is updated before the signal, so a receiver finds the list, the count and the
    // last id in agreement.
    ruleList_.setRules(cleanupRules_);
    Q_EMIT cleanupRulesChanged();
}

void SettingsViewModel::storeCleanupRules()
{
    // Writes the whole list as one JSON string, the form decodeCleanupRules reads at the next
    // start.
    write(PreferenceKey::cleanupRules, CleanupRuleTexts::jsonString(cleanupRules_));
}

void SettingsViewModel::addCleanupRule(const std::set<SourceID>& sources, std::int64_t minimumIdleDays,
                                       std::int64_t minimumBytes)
{
    // New rules are accepted only while monitoring is on, since cleanup follows the daily check.
    if (!monitoringEnabled_)
        return;
    const bool developerMode = developerModeReader ? developerModeReader() : true;
    const auto offerable = CleanupRuleTexts::offerableSources(developerMode);
    // One source that may not be offered refuses the whole rule. An empty set passes this test, so
    // CleanupRule::make is the one to judge it.
    if (!std::ranges::all_of(sources, [&](SourceID s) { return std::ranges::find(offerable, s) != offerable.end(); }))
        return;
    auto rule = CleanupRule::make(QUuid::createUuid(), sources, minimumIdleDays, minimumBytes);
    if (!rule)
        return;
    // Works on a copy, because setCleanupRules compares the new list with the current one; a
    // change made in place would look like no change and send no signal.
    auto rules = cleanupRules_;
    rules.push_back(std::move(*rule));
    setCleanupRules(std::move(rules));
    storeCleanupRules();
}

void SettingsViewModel::addCleanupRule(const QStringList& sources, int minimumIdleDays, qint64 minimumBytes)
{
    std::set<SourceID> ids;
    for (const QString& name : sources) {
        const auto id = sourceIDFromRaw(name);
        if (!id)
            return;
        // A name given twice ends up in the set once.
        ids.insert(*id);
    }
    // The set as first argument selects the other overload, which does the remaining checks.
    addCleanupRule(ids, minimumIdleDays, minimumBytes);
}

void SettingsViewModel::removeCleanupRule(const QUuid& id)
{
    std::vector<CleanupRule> kept;
    std::ranges::copy_if(cleanupRules_, std::back_inserter(kept), [&](const CleanupRule& rule) { return rule.id() != id; });
    // Equal sizes mean that no rule had this id, so nothing is signalled or written.
    if (kept.size() == cleanupRules_.size())
        return;
    setCleanupRules(std::move(kept));
    storeCleanupRules();
}

void SettingsViewModel::removeCleanupRule(const QString& id)
{
    // Text that is not a valid id parses to the null id and is ignored.
    const QUuid uuid(id);
    if (!uuid.isNull())
        removeCleanupRule(uuid);
}

// MARK: - Deletion-log export

void SettingsViewModel::setExportMessage(QString message)
{
    // Before the first export there is no message, which differs from any text, so the first
    // result is signalled. The same result twice in a row is signalled once.
    if (exportMessage_ == message)
        return;
    exportMessage_ = std::move(message);
    Q_EMIT exportMessageChanged();
}

bool SettingsViewModel::exportDeletionLog(const std::filesystem::path& destination)
{
    // Replacing the log with its own export would lose every record the CSV cannot carry back.
    if (sameFile(destination, ports_.deletionLog.log.url)) {
        setExportMessage(exportFailed());
        return false;
    }
    const auto written = ports_.deletionLog.write(destination);
    if (written) {
        // A successful write returns the number of lines it left out: 0 gives the plain sentence,
        // 3 gives the one that names 3 lines.
        setExportMessage(*written > 0 ? exportSucceededLeavingOut(*written) : exportSucceeded());
        return true;
    }
    QString message = exportFailed();
    // An error of the log itself may bring its own description; an empty one, or another kind of
    // error, keeps the general sentence.
    if (const auto* logError = std::get_if<DeletionLogError>(&written.error())) {
        const QString description = logError->description();
        if (!description.isEmpty())
            message = description;
    }
    setExportMessage(message);
    return false;
}

bool SettingsViewModel::exportDeletionLogThroughPanel()
{
    if (!ports_.savePanel)
        return false;
    const auto destination = ports_.savePanel->chooseCSVDestination(suggestedExportName());
    // Returns before exportDeletionLog, so the message of an earlier export stays as it was.
    if (!destination || destination->empty())
        return false;
    return exportDeletionLog(*destination);
}

} // namespace sorvaline
