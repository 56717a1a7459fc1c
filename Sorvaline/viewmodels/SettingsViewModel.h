#pragma once
// Every setting the settings page edits: read once from the preference store, written under its key at
// the moment it really changes, and the page's side effects (launch at login, notification permission,
// crash-report consent, cleanup rules, the deletion-log export) with the sentences the rows show.
#include "async/OwnedTasks.h"
#include "monitor/Notifying.h"
#include "rules/CleanupRule.h"
#include "vocabulary/LoginItemControlling.h"
#include "vocabulary/PreferenceStoring.h"
#include "viewmodels/CleanupRuleListModel.h"
#include "viewmodels/SettingsPorts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace sorvaline {

class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool monitoringEnabled READ monitoringEnabled NOTIFY monitoringEnabledChanged)
    Q_PROPERTY(int monitoringHour READ monitoringHour NOTIFY monitoringHourChanged)
    Q_PROPERTY(bool crashReportsEnabled READ crashReportsEnabled NOTIFY crashReportsEnabledChanged)
    Q_PROPERTY(int idleDays READ idleDays NOTIFY idleDaysChanged)
    Q_PROPERTY(int worktreeStaleDays READ worktreeStaleDays NOTIFY worktreeStaleDaysChanged)
    Q_PROPERTY(bool githubMergeCheckEnabled READ githubMergeCheckEnabled NOTIFY githubMergeCheckEnabledChanged)
    Q_PROPERTY(bool claudeAutoTidyEnabled READ claudeAutoTidyEnabled NOTIFY claudeAutoTidyEnabledChanged)
    Q_PROPERTY(bool mcpCleanEnabled READ mcpCleanEnabled NOTIFY mcpCleanEnabledChanged)
    Q_PROPERTY(QAbstractListModel* cleanupRuleList READ cleanupRuleList CONSTANT)
    Q_PROPERTY(int cleanupRuleCount READ cleanupRuleCount NOTIFY cleanupRulesChanged)
    Q_PROPERTY(QString lastCleanupRuleID READ lastCleanupRuleID NOTIFY cleanupRulesChanged)
    // "enabled", "notRegistered", "requiresApproval" or "notFound".
    Q_PROPERTY(QString loginItemStatus READ loginItemStatusName NOTIFY loginItemStatusChanged)
    Q_PROPERTY(bool launchAtLoginOn READ launchAtLoginOn NOTIFY loginItemStatusChanged)
    // Empty while the last change succeeded.
    Q_PROPERTY(QString loginItemError READ loginItemErrorText NOTIFY loginItemErrorChanged)
    Q_PROPERTY(bool canExportDeletionLog READ canExportDeletionLog NOTIFY canExportDeletionLogChanged)
    // Empty until the first export.
    Q_PROPERTY(QString exportMessage READ exportMessageText NOTIFY exportMessageChanged)
    // Empty while unknown, else "notDetermined", "allowed" or "denied".
    Q_PROPERTY(QString notificationPermission READ notificationPermissionName NOTIFY notificationPermissionChanged)
    Q_PROPERTY(bool crashReportingConfigured READ crashReportingConfigured CONSTANT)

    Q_PROPERTY(QString scheduleText READ scheduleText NOTIFY monitoringHourChanged)
    Q_PROPERTY(QString monitoringNote READ monitoringNoteText NOTIFY monitoringNoteChanged)
    Q_PROPERTY(QString crashReportsNote READ crashReportsNote CONSTANT)
    Q_PROPERTY(QString loginItemNote READ loginItemNote CONSTANT)
    Q_PROPERTY(QString approvalNote READ approvalNote CONSTANT)
    Q_PROPERTY(QString emptyLogNote READ emptyLogNote CONSTANT)
    Q_PROPERTY(QString automaticCleanupNote READ automaticCleanupNote CONSTANT)
    Q_PROPERTY(QString cleanupNeedsMonitoringNote READ cleanupNeedsMonitoringNote CONSTANT)
    Q_PROPERTY(QString claudeAutoTidyNote READ claudeAutoTidyNote CONSTANT)
    Q_PROPERTY(QString mcpCleanNote READ mcpCleanNote CONSTANT)
    Q_PROPERTY(QString notificationsOffNote READ notificationsOffNote CONSTANT)
    // The command that links the helper into /usr/local/bin, and [{title, text, isCursor}] that connect
    // Claude Code, Codex and Cursor to it.
    Q_PROPERTY(QString linkCommand READ linkCommand CONSTANT)
    Q_PROPERTY(QVariantList agentLines READ agentLines CONSTANT)

public:
    SettingsViewModel(PreferenceStoring& preferences, SettingsPorts ports,
                      std::shared_ptr<Notifying> notifications, QObject* parent = nullptr);
    ~SettingsViewModel() override;

    // Set by the shell after construction.
    std::function<void(bool)> onMonitoringChange;
    std::function<void()> onScheduleChange;
    // Whether developer mode is on now; decides which sources a new rule may name. Without it every
    // source a rule may ever name is allowed.
    std::function<bool()> developerModeReader;

    bool monitoringEnabled() const { return monitoringEnabled_; }
    int monitoringHour() const { return monitoringHour_; }
    bool crashReportsEnabled() const { return crashReportsEnabled_; }
    int idleDays() const { return idleDays_; }
    int worktreeStaleDays() const { return worktreeStaleDays_; }
    bool githubMergeCheckEnabled() const { return githubMergeCheckEnabled_; }
    bool claudeAutoTidyEnabled() const { return claudeAutoTidyEnabled_; }
    bool mcpCleanEnabled() const { return mcpCleanEnabled_; }
    const std::vector<CleanupRule>& cleanupRules() const { return cleanupRules_; }
    LoginItemStatus loginItemStatus() const { return loginItemStatus_; }
    const std::optional<QString>& loginItemError() const { return loginItemError_; }
    bool canExportDeletionLog() const { return canExportDeletionLog_; }
    const std::optional<QString>& exportMessage() const { return exportMessage_; }
    std::optional<NotificationPermission> notificationPermission() const { return notificationPermission_; }
    bool hasRequestedAuthorization() const { return hasRequestedAuthorization_; }
    const SettingsPorts& ports() const { return ports_; }

    CleanupRuleListModel* cleanupRuleList() { return &ruleList_; }
    int cleanupRuleCount() const { return int(cleanupRules_.size()); }
    QString lastCleanupRuleID() const;
    QString loginItemStatusName() const;
    bool launchAtLoginOn() const;
    QString loginItemErrorText() const { return loginItemError_.value_or(QString()); }
    QString exportMessageText() const { return exportMessage_.value_or(QString()); }
    QString notificationPermissionName() const;
    bool crashReportingConfigured() const;

    QString scheduleText() const;
    std::optional<QString> monitoringNote() const;
    QString monitoringNoteText() const { return monitoringNote().value_or(QString()); }
    QString crashReportsNote() const;
    static QString loginItemNote();
    static QString approvalNote();
    static QString emptyLogNote();
    static QString automaticCleanupNote();
    static QString cleanupNeedsMonitoringNote();
    static QString claudeAutoTidyNote();
    static QString mcpCleanNote();
    static QString notificationsOffNote();
    QString linkCommand() const;
    QVariantList agentLines() const;
    static QString loginItemFailure();
    static QString exportSucceeded();
    static QString exportSucceededLeavingOut(qint64 unreadableLines);
    static QString exportFailed();
    // The file name the save panel proposes.
    static QString suggestedExportName();
    // The application's name as the settings texts show it.
    static QString appDisplayName();

    Q_INVOKABLE void setMonitoringEnabled(bool on);
    Q_INVOKABLE void setMonitoringHour(int hour);
    Q_INVOKABLE void setIdleDays(int days);
    Q_INVOKABLE void setWorktreeStaleDays(int days);
    Q_INVOKABLE void setGithubMergeCheckEnabled(bool on);
    Q_INVOKABLE void setMcpCleanEnabled(bool on);
    Q_INVOKABLE void setClaudeAutoTidyEnabled(bool on);
    Q_INVOKABLE void setCrashReportsEnabled(bool on);
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void refresh();

    // Reads the permission, and once per process asks for it while monitoring is on and nobody decided.
    QCoro::Task<> refreshNotificationPermission();
    Q_INVOKABLE void startRefreshingNotificationPermission();
    void checkNotificationPermission();
    void requestNotificationAuthorization();

    void addCleanupRule(const std::set<SourceID>& sources, std::int64_t minimumIdleDays, std::int64_t minimumBytes);
    // Sources by their raw names; an unknown name refuses the whole rule.
    Q_INVOKABLE void addCleanupRule(const QStringList& sources, int minimumIdleDays, qint64 minimumBytes);
    void removeCleanupRule(const QUuid& id);
    Q_INVOKABLE void removeCleanupRule(const QString& id);

    bool exportDeletionLog(const std::filesystem::path& destination);
    // Asks for the destination first; a cancelled choice changes nothing and returns false.
    Q_INVOKABLE bool exportDeletionLogThroughPanel();

    // Observed values that the shell may set while it builds the object: nothing is written.
    void assignMonitoringEnabled(bool on);
    void assignMonitoringHour(int hour);

    // The stored list, element by element: a broken element is dropped, the others kept in order.
    static std::vector<CleanupRule> decodeCleanupRules(const std::optional<QString>& stored);

Q_SIGNALS:
    void monitoringEnabledChanged();
    void monitoringHourChanged();
    void crashReportsEnabledChanged();
    void idleDaysChanged();
    void worktreeStaleDaysChanged();
    void githubMergeCheckEnabledChanged();
    void claudeAutoTidyEnabledChanged();
    void mcpCleanEnabledChanged();
    void cleanupRulesChanged();
    void loginItemStatusChanged();
    void loginItemErrorChanged();
    void canExportDeletionLogChanged();
    void exportMessageChanged();
    void notificationPermissionChanged();
    void monitoringNoteChanged();

private:
    QCoro::Task<> readPermission();
    QCoro::Task<> askForAuthorization();
    void setNotificationPermission(NotificationPermission permission);
    void setCleanupRules(std::vector<CleanupRule> rules);
    void storeCleanupRules();
    void setLoginItemStatus(LoginItemStatus status);
    void setLoginItemError(std::optional<QString> error);
    void setExportMessage(QString message);
    void write(PreferenceKey key, bool value);
    void write(PreferenceKey key, std::int64_t value);
    void write(PreferenceKey key, const QString& value);

    bool monitoringEnabled_ = false;
    int monitoringHour_ = 10;
    bool crashReportsEnabled_ = false;
    int idleDays_ = 30;
    int worktreeStaleDays_ = 7;
    bool githubMergeCheckEnabled_ = true;
    bool claudeAutoTidyEnabled_ = false;
    bool mcpCleanEnabled_ = false;
    std::vector<CleanupRule> cleanupRules_;
    LoginItemStatus loginItemStatus_ = LoginItemStatus::notRegistered;
    std::optional<QString> loginItemError_;
    bool canExportDeletionLog_ = false;
    std::optional<QString> exportMessage_;
    std::optional<NotificationPermission> notificationPermission_;

    PreferenceStoring& preferences_;
    SettingsPorts ports_;
    std::shared_ptr<Notifying> notifications_;
    // Whether a permission task was ever started; the launch check starts one at most.
    bool hasAuthorizationTask_ = false;
    bool hasRequestedAuthorization_ = false;
    CleanupRuleListModel ruleList_;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
