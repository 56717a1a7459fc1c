#pragma once
// Wake notices from logind's PrepareForSleep on the system bus (when logind is there), clock steps from
// a real-time timer that the kernel cancels when the clock is set, and time-zone changes from a watch
// on the folder holding the zone link, confirmed by the zone actually differing.
#include "services/SystemClockEvents.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace sorvaline {

class LinuxClockEvents : public SystemClockEvents {
    Q_OBJECT

public:
    struct Options {
        // The system bus by default.
        QDBusConnection bus = QDBusConnection::systemBus();
        // Where the zone is configured, and how the current zone is read.
        QString zoneFolder = QStringLiteral("/etc");
        std::function<QByteArray()> zoneID;
    };

    LinuxClockEvents();
    explicit LinuxClockEvents(Options options, QObject* parent = nullptr);
    ~LinuxClockEvents() override;

    // Whether each source of notices could be set up.
    bool watchesSleep() const { return watchesSleep_; }
    bool watchesClockSteps() const { return clockNotifier_ != nullptr; }

    // The zone as /etc/localtime's link and /etc/timezone name it.
    static QByteArray systemZoneID();

private Q_SLOTS:
    void onPrepareForSleep(bool starting);

private:
    bool armClockTimer();
    void onClockTimer();
    void checkZone();

    Options options_;
    bool watchesSleep_ = false;
    int clockFd_ = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier_;
    QFileSystemWatcher zoneWatcher_;
    QByteArray zone_;
};

} // namespace sorvaline
