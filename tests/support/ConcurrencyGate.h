#pragma once
// Holds each caller until more than `bound` callers are inside at once, or until a while has passed, and
// records the most that were inside together: calls that can overlap do, and a bound that holds shows.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace sorvaline::test {

class ConcurrencyGate {
public:
    // `open`: nobody waits (calls one after another have nothing to wait for).
    explicit ConcurrencyGate(std::size_t bound, bool open = false) : bound_(bound), open_(open) {}

    void pass()
    {
        std::unique_lock lock(mutex_);
        most_ = std::max(most_, ++inside_);
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(3), [&] { return open_ || inside_ > bound_; })) {
            open_ = true;
            changed_.notify_all();
        }
        --inside_;
    }

    std::size_t most() const
    {
        std::lock_guard lock(mutex_);
        return most_;
    }

private:
    const std::size_t bound_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t inside_ = 0, most_ = 0;
    bool open_ = false;
};

} // namespace sorvaline::test
