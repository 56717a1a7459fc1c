#pragma once
// OneShotTiming over a QTimer on the owning thread's event loop.
#include "viewmodels/OneShotTiming.h"

#include <QTimer>

namespace sorvaline {

class QtOneShotTimer final : public OneShotTiming {
public:
    QtOneShotTimer();
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override;
    void cancel() override;

private:
    QTimer timer_;
    std::function<void()> work_;
};

} // namespace sorvaline
