#pragma once
// A D-Bus daemon of the test's own, started in a temporary folder and stopped with this object, so
// D-Bus tests never see the user's session. When none can start, `address` is empty and `reason` says why.
#include "files/FileDescriptor.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sorvaline::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    const QString& reason() const { return reason_; }

    // A new connection, a separate peer on the bus; closed when the bus stops.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir dir_;
    QString address_;
    QString reason_;
    // The daemon, which forked away from the test: it must end before its folder goes.
    FileDescriptor daemon_;
    qint64 pid_ = 0;
    QStringList connections_;
};

} // namespace sorvaline::test
