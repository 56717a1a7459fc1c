#pragma once
// The daily check's timer for tests: nothing runs until the test fires it.
#include "vocabulary/MonitorTiming.h"

#include <utility>

namespace sorvaline::testing {

class FakeMonitorTimer : public MonitorTiming {
public:
    QDateTime scheduledAt;
    std::function<void()> handler;
    int cancels = 0;

    void schedule(const QDateTime& date, std::function<void()> h) override
    {
        scheduledAt = date;
        handler = std::move(h);
    }
    void cancel() override
    {
        ++cancels;
        scheduledAt = QDateTime();
        handler = nullptr;
    }
    // Runs the pending handler once, as the timer would; false when none is pending.
    bool fire()
    {
        if (!handler)
            return false;
        auto h = std::exchange(handler, nullptr);
        scheduledAt = QDateTime();
        h();
        return true;
    }
};

} // namespace sorvaline::testing
