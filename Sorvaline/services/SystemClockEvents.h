#pragma once
// The notices the daily check's schedule follows: the machine woke from sleep, the clock was set, the
// time zone changed.
#include <QObject>

namespace sorvaline {

class SystemClockEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void didWake();
    void clockDidChange();
    void timeZoneDidChange();
};

} // namespace sorvaline
