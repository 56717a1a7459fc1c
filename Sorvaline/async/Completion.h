#pragma once
// A one-shot completion that any number of coroutines can await; complete() resumes them on the
// calling thread, in the order they started waiting. Confined to one thread (the GUI thread).
#include <coroutine>
#include <utility>
#include <vector>

namespace sorvaline {

class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    bool isComplete() const { return complete_; }

    // Resumes every waiter once; later calls do nothing.
    void complete()
    {
        if (complete_)
            return;
        complete_ = true;
        // A resumed waiter may destroy this object or wait on another one: take the list first.
        std::vector<std::coroutine_handle<>> waiters = std::exchange(waiters_, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    struct Awaiter {
        Completion& completion;
        bool await_ready() const noexcept { return completion.complete_; }
        void await_suspend(std::coroutine_handle<> waiter) { completion.waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }

private:
    bool complete_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace sorvaline
