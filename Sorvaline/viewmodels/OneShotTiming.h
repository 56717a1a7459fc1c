#pragma once
// A single pending delayed call that can be called off, so tests decide when time passes.
#include <chrono>
#include <functional>

namespace sorvaline {

class OneShotTiming {
public:
    virtual ~OneShotTiming() = default;
    // Replaces any pending call.
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    virtual void cancel() = 0;
};

} // namespace sorvaline
