#include "PrivateBus.h"

#include "ProcessEnd.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace sorvaline::test {

PrivateBus::PrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        reason_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder for the bus");
        return;
    }
    QProcess process;
    process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--address=unix:path=") + dir_.filePath(QStringLiteral("bus")),
                           QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        reason_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(process.readAllStandardError());
        process.kill();
        return;
    }
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        reason_ = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    address_ = lines.at(0).trimmed();
    pid_ = lines.at(1).trimmed().toLongLong();
    if (pid_ > 0)
        daemon_ = openProcessHandle(pid_t(pid_));
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
    // Signalled through its handle, which a reused process number cannot redirect; its folder goes only
    // once it has ended, since it removes its socket there as it goes.
    if (daemon_.isOpen()) {
        if (::syscall(SYS_pidfd_send_signal, daemon_.get(), SIGTERM, nullptr, 0) == 0)
            test::waitUntilEnded(daemon_, 10'000);
    } else if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGTERM);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    // Qt keeps connections by name for the whole process: each bus gets names of its own.
    static int serial = 0;
    const QString unique = name + QLatin1Char('-') + QString::number(++serial);
    connections_.append(unique);
    return QDBusConnection::connectToBus(address_, unique);
}

} // namespace sorvaline::test
