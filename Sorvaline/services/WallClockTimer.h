#pragma once
// A one-shot timer on the wall clock. System timers count time the machine is awake, so after a
// suspend or a clock step they fire early or late: this one checks the real time whenever it wakes,
// runs the handler only once that time has come, and otherwise waits again for the rest.
#include "vocabulary/MonitorTiming.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace sorvaline {

class WallClockTimer : public QObject, public MonitorTiming {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The longest single wait: an absent suspend notice or clock-step notice delays the handler by
    // at most this much beyond its time.
    static constexpr std::chrono::milliseconds longestWait{std::chrono::minutes(5)};

    explicit WallClockTimer(Clock now = [] { return QDateTime::currentDateTimeUtc(); }, QObject* parent = nullptr);

    void schedule(const QDateTime& date, std::function<void()> handler) override;
    void cancel() override;

    bool isScheduled() const { return bool(handler_); }
    const QDateTime& fireDate() const { return date_; }

    // Looks at the clock again now, after a wake or a clock change; runs the handler if it is due.
    void recheck();

private:
    void arm();

    Clock now_;
    QTimer timer_;
    QDateTime date_;
    std::function<void()> handler_;
};

} // namespace sorvaline
