/*
 * Runs numbered pieces of work on the caller and a set of waiting threads. share starts missing
 * threads, publishes the round under the mutex, wakes them and works as worker 0; serve joins the
 * rounds its number falls in, and take hands out indices through one atomic counter. The caller
 * then waits for busy_ to reach zero, so the borrowed work function outlives its use. One share
 * must end before the next begins on the same object.
 */
#include "platform/linux/SharedWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sorvaline::inuse {

void shareOut(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work)
{
    Workers once;
    once.share(count, workers, work);
}

Workers::~Workers()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void Workers::share(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work)
{
    // Threads beyond the first few, or that the system cannot start, are never asked for.
    while (threads_.size() + 1 < std::min(workers, count)) {
        try {
            threads_.emplace_back(&Workers::serve, this, threads_.size() + 1);
        } catch (const std::system_error&) {
            break;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        // With 3 pieces, 8 workers allowed and two threads started, this is min(8, 3) = 3 and
        // busy_ becomes 2, as the caller is not counted.
        workers_ = std::min(workers, threads_.size() + 1);
        next_ = 0;
        settled_ = false;
        failure_ = nullptr;
        busy_ = workers_ - 1;
        ++round_;
    }
    wake_.notify_all();
    take(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    work_ = nullptr;
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void Workers::serve(std::size_t worker)
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return ending_ || round_ != seen; });
            if (ending_)
                return;
            seen = round_;
            // A thread started after an earlier round may see that round first, but its number is
            // at least that round's workers_, so it goes back to waiting without touching busy_.
            if (worker >= workers_)
                continue;
        }
        take(worker);
        {
            const std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

// Takes pieces until none is left or the answer is settled. What a piece throws is thrown again on the
// caller's thread, never left to end the program.
void Workers::take(std::size_t worker)
{
    while (!settled_) {
        const std::size_t at = next_++;
        if (at >= count_)
            return;
        try {
            if ((*work_)(worker, at))
                settled_ = true;
        } catch (...) {
            const std::lock_guard lock(mutex_);
            settled_ = true;
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
}

} // namespace sorvaline::inuse
