#pragma once
// A single-flight builder: the first caller builds, callers arriving meanwhile wait for that same
// build, a success is kept for good, and a failure is forgotten so the next call builds afresh.
// Thread-safe; value() blocks its caller, which decides the thread.
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace sorvaline {

template <typename T, typename E>
class AsyncOnce {
public:
    using Result = std::expected<T, E>;
    using Build = std::function<Result()>;

    // The build runs on the thread of the caller that starts it, without the lock held, so later
    // callers can join at any time. Every caller waiting on a failed build receives the same error;
    // only the starter forgets it. A build that throws reaches its waiters as the same exception.
    Result value(const Build& build)
    {
        std::unique_lock lock(mutex_);
        if (building_) {
            std::shared_future<Result> flight = *building_;
            ++waiting_;
            lock.unlock();
            struct Joined {
                AsyncOnce& once;
                ~Joined()
                {
                    std::lock_guard lock(once.mutex_);
                    --once.waiting_;
                }
            } joined{*this};
            return flight.get();
        }
        auto promise = std::make_shared<std::promise<Result>>();
        auto flight = std::make_shared<std::shared_future<Result>>(promise->get_future().share());
        building_ = flight;
        lock.unlock();

        try {
            Result result = build();
            if (!result)
                forget(flight);
            promise->set_value(result);
            return result;
        } catch (...) {
            forget(flight);
            promise->set_exception(std::current_exception());
            throw;
        }
    }

    // Callers waiting now on a build another caller started: the only sign that one has joined it.
    std::size_t waiting() const
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    void forget(const std::shared_ptr<std::shared_future<Result>>& flight)
    {
        std::lock_guard lock(mutex_);
        if (building_ == flight)
            building_.reset();
    }

    mutable std::mutex mutex_;
    std::shared_ptr<std::shared_future<Result>> building_;
    std::size_t waiting_ = 0;
};

} // namespace sorvaline
