#pragma once
// Starts the updater once and tracks whether "Check for Updates…" can run now; with a build that is
// not set up for updates it never makes an updater and the command stays disabled.
#include "services/UpdaterConfiguration.h"
#include "services/UpdaterDriving.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace sorvaline {

class UpdatesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool commandEnabled READ commandEnabled NOTIFY commandEnabledChanged)

public:
    using UpdaterFactory = std::function<std::unique_ptr<UpdaterDriving>()>;

    UpdatesModel(UpdaterConfiguration configuration, UpdaterFactory makeUpdater, QObject* parent = nullptr);

    static QString menuTitle();

    const UpdaterConfiguration& configuration() const { return configuration_; }
    bool started() const { return started_; }
    bool canCheck() const { return canCheck_; }
    bool commandEnabled() const { return configuration_.isConfigured() && started_ && canCheck_; }
    UpdaterDriving* updater() const { return updater_.get(); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdates();

Q_SIGNALS:
    void startedChanged();
    void canCheckChanged();
    void commandEnabledChanged();

private:
    void setCanCheck(bool value);

    UpdaterConfiguration configuration_;
    UpdaterFactory makeUpdater_;
    std::unique_ptr<UpdaterDriving> updater_;
    bool started_ = false;
    bool canCheck_ = false;
};

} // namespace sorvaline
