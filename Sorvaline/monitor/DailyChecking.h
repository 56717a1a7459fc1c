#pragma once
// The daily check as its scheduler holds it.
#include "monitor/AlertRoute.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace sorvaline {

class DailyChecking {
public:
    virtual ~DailyChecking() = default;

    virtual bool isRunning() const = 0;
    // The date of the last recorded check, if any.
    virtual std::optional<QDateTime> lastRun() = 0;
    virtual const std::vector<RoutedAlert>& current() const = 0;
    // None when a check runs already or cannot start now; else the running check, yielding whether it
    // completed.
    virtual std::optional<QCoro::Task<bool>> start() = 0;
    // Drops what is remembered of the last run, so the next question reads it afresh (after the clock
    // was set).
    virtual void forgetLastRun() = 0;
};

} // namespace sorvaline
