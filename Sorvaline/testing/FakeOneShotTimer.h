#pragma once
// A delayed call that happens only when the test fires it.
#include "viewmodels/OneShotTiming.h"

#include <memory>
#include <utility>

namespace sorvaline::testing {

class FakeOneShotTimer : public OneShotTiming {
public:
    struct State {
        std::chrono::milliseconds delay{0};
        std::function<void()> work;
        int schedules = 0;
        int cancels = 0;
    };

    // The state outlives the timer's owner, so a test can still look after handing the timer over.
    explicit FakeOneShotTimer(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        state_->delay = delay;
        state_->work = std::move(work);
        ++state_->schedules;
    }
    void cancel() override
    {
        state_->work = nullptr;
        ++state_->cancels;
    }

    // Runs the pending call as the timer would; false when none is pending.
    static bool fire(State& state)
    {
        if (!state.work)
            return false;
        std::exchange(state.work, nullptr)();
        return true;
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace sorvaline::testing
