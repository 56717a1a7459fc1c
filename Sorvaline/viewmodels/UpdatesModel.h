#pragma once
// Starts the updater once and tracks whether "Check for Updates…" can run now; with a build that is
// not set up for updates it never makes an updater and the command stays disabled. Holds how the last
// check ended until the user has read it.
#include "services/UpdaterConfiguration.h"
#include "services/UpdaterDriving.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace sorvaline {

class UpdatesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool commandEnabled READ commandEnabled NOTIFY commandEnabledChanged)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY outcomeChanged)
    Q_PROPERTY(QString outcomeMessage READ outcomeMessage NOTIFY outcomeChanged)
    Q_PROPERTY(QString outcomeDetail READ outcomeDetail NOTIFY outcomeChanged)

public:
    using UpdaterFactory = std::function<std::unique_ptr<UpdaterDriving>()>;

    UpdatesModel(UpdaterConfiguration configuration, UpdaterFactory makeUpdater, QObject* parent = nullptr);

    static QString menuTitle();

    const UpdaterConfiguration& configuration() const { return configuration_; }
    bool started() const { return started_; }
    bool canCheck() const { return canCheck_; }
    bool commandEnabled() const { return configuration_.isConfigured() && started_ && canCheck_; }
    UpdaterDriving* updater() const { return updater_.get(); }
    const std::optional<UpdateCheckOutcome>& outcome() const { return outcome_; }
    bool hasOutcome() const { return outcome_.has_value(); }
    QString outcomeMessage() const { return outcome_ ? outcome_->message() : QString(); }
    QString outcomeDetail() const { return outcome_ ? outcome_->detail() : QString(); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdates();
    // The user has read the outcome.
    Q_INVOKABLE void dismissOutcome();

Q_SIGNALS:
    void startedChanged();
    void canCheckChanged();
    void commandEnabledChanged();
    void outcomeChanged();

private:
    void setCanCheck(bool value);
    void setOutcome(std::optional<UpdateCheckOutcome> outcome);

    UpdaterConfiguration configuration_;
    UpdaterFactory makeUpdater_;
    std::unique_ptr<UpdaterDriving> updater_;
    bool started_ = false;
    bool canCheck_ = false;
    std::optional<UpdateCheckOutcome> outcome_;
};

} // namespace sorvaline
