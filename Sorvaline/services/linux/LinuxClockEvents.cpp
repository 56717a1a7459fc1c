/*
 * Turns three system sources into signals for waking, clock steps and time zone changes. Waking
 * and clock steps also lead to checkZone, which compares the current zone with the last one seen
 * and signals only a difference. A source that cannot be set up is left out, and the others still
 * work.
 */
#include "services/linux/LinuxClockEvents.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace sorvaline {

LinuxClockEvents::LinuxClockEvents() : LinuxClockEvents(Options{}) {}

LinuxClockEvents::LinuxClockEvents(Options options, QObject* parent)
    : SystemClockEvents(parent), options_(std::move(options))
{
    if (!options_.zoneID)
        options_.zoneID = &LinuxClockEvents::systemZoneID;

    if (options_.bus.isConnected()) {
        watchesSleep_ = options_.bus.connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }

    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // The notifier exists only if the timer could be armed, which is what watchesClockSteps
    // reports.
    if (clockFd_ >= 0 && armClockTimer()) {
        clockNotifier_ = std::make_unique<QSocketNotifier>(clockFd_, QSocketNotifier::Read);
        connect(clockNotifier_.get(), &QSocketNotifier::activated, this, &LinuxClockEvents::onClockTimer);
    }

    // Read without a signal, as the value later checks compare against.
    zone_ = options_.zoneID();
    zoneWatcher_.addPath(options_.zoneFolder);
    connect(&zoneWatcher_, &QFileSystemWatcher::directoryChanged, this, &LinuxClockEvents::checkZone);
}

LinuxClockEvents::~LinuxClockEvents()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed one.
    clockNotifier_.reset();
    if (clockFd_ >= 0)
        ::close(clockFd_);
}

QByteArray LinuxClockEvents::systemZoneID()
{
    // The result is only compared, never parsed, for example
    // "/usr/share/zoneinfo/Europe/Paris|Europe/Paris". A change in either part counts as a new
    // zone.
    QByteArray id = QFile::symLinkTarget(QStringLiteral("/etc/localtime")).toUtf8();
    QFile named(QStringLiteral("/etc/timezone"));
    if (named.open(QIODevice::ReadOnly))
        id += '|' + named.read(256).trimmed();
    return id;
}

void LinuxClockEvents::onPrepareForSleep(bool starting)
{
    if (starting)
        return;
    Q_EMIT didWake();
    checkZone();
}

bool LinuxClockEvents::armClockTimer()
{
    // An absolute expiry that never comes; the kernel cancels the wait when the clock is set.
    itimerspec expiry{};
    // One hundred years are 3153600000 seconds, more than a 32-bit int holds, so the product is
    // computed in 64 bits.
    expiry.it_value.tv_sec = std::time(nullptr) + std::int64_t(100) * 365 * 86400;
    return ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr) == 0;
}

void LinuxClockEvents::onClockTimer()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(clockFd_, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        // Armed again before anyone is told, so a further step during the signals is noticed too.
        armClockTimer();
        Q_EMIT clockDidChange();
        checkZone();
        return;
    }
    if (n < 0 && errno == EAGAIN)
        return;
    // Reached after a real expiry or another read error; the timer is set another hundred years
    // ahead.
    armClockTimer();
}

void LinuxClockEvents::checkZone()
{
    // The watch is on a folder, which may lose it when it is replaced.
    if (!zoneWatcher_.directories().contains(options_.zoneFolder))
        zoneWatcher_.addPath(options_.zoneFolder);
    const QByteArray zone = options_.zoneID();
    // The folder watch fires for unrelated changes in the folder too, and those end here.
    if (zone == zone_)
        return;
    zone_ = zone;
    Q_EMIT timeZoneDidChange();
}

} // namespace sorvaline
