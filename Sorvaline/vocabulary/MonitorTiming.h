#pragma once
// The daily check's one-shot timer: at most one handler waits, and scheduling replaces it.
#include <QDateTime>

#include <functional>

namespace sorvaline {

class MonitorTiming {
public:
    virtual ~MonitorTiming() = default;
    // Runs `handler` once on the GUI thread at `date`, replacing whatever was scheduled.
    virtual void schedule(const QDateTime& date, std::function<void()> handler) = 0;
    // Drops what was scheduled; nothing runs.
    virtual void cancel() = 0;
};

} // namespace sorvaline
