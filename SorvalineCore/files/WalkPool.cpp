#include "files/WalkPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace sorvaline {

namespace {

constexpr auto growthWindow = std::chrono::milliseconds(100);
constexpr double worthwhileGain = 1.10;

std::size_t cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

WalkPool::WalkPool() : WalkPool(Limits{}) {}

WalkPool::WalkPool(Limits limits) : limits_(limits)
{
    if (limits_.threads == 0)
        limits_.threads = cores();
    if (limits_.maxThreads == 0)
        limits_.maxThreads = 4 * cores();
    limits_.maxThreads = std::max(limits_.maxThreads, limits_.threads);
}

WalkPool::~WalkPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::size_t WalkPool::threadCount() const
{
    std::lock_guard lock(mutex_);
    return threads_.size();
}

bool WalkPool::isHungry() const
{
    if (!started_.load(std::memory_order_relaxed))
        return true; // the first hand-over starts the threads
    return idleShown_.load(std::memory_order_relaxed) > queuedShown_.load(std::memory_order_relaxed);
}

void WalkPool::submit(Task task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        queuedShown_ = queue_.size();
        if (threads_.empty())
            startThreads(limits_.threads);
    }
    wake_.notify_one();
}

bool WalkPool::runOneOf(const void* owner)
{
    Task task;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(queue_.rbegin(), queue_.rend(), [&](const Task& t) { return t.owner == owner; });
        if (found == queue_.rend())
            return false;
        task = std::move(*found);
        queue_.erase(std::next(found).base());
        queuedShown_ = queue_.size();
    }
    task.run();
    return true;
}

void WalkPool::noteProgress(std::uint64_t entries)
{
    progress_.fetch_add(entries, std::memory_order_relaxed);
    // Every thread busy: a moment to ask whether one more would read faster.
    if (idleShown_.load(std::memory_order_relaxed) == 0 && started_.load(std::memory_order_relaxed)
        && !growthStopped_.load(std::memory_order_relaxed)) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && !stopping_)
            considerGrowing(lock);
    }
}

void WalkPool::forEach(std::size_t count, const std::function<void(std::size_t)>& body)
{
    struct Batch {
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t left = 0;
        std::exception_ptr failure;
    };
    Batch batch;
    batch.left = count;
    const auto runOne = [&batch, &body](std::size_t index) {
        std::exception_ptr failure;
        try {
            body(index);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(batch.mutex);
        if (failure && !batch.failure)
            batch.failure = failure;
        if (--batch.left == 0)
            batch.ended.notify_all();
    };
    // The first call stays here; the others wait in the queue for whichever thread comes first.
    for (std::size_t index = 1; index < count; ++index)
        submit({&batch, [&runOne, index] { runOne(index); }});
    if (count > 0)
        runOne(0);
    while (runOneOf(&batch)) {
    }
    std::unique_lock lock(batch.mutex);
    batch.ended.wait(lock, [&] { return batch.left == 0; });
    if (batch.failure)
        std::rethrow_exception(batch.failure);
}

void WalkPool::startThreads(std::size_t count)
{
    for (std::size_t i = 0; i < count && threads_.size() < limits_.maxThreads; ++i)
        threads_.emplace_back([this] { workerLoop(); });
    started_ = true;
    lastGrowth_ = std::chrono::steady_clock::now();
    progressAtGrowth_ = progress_.load();
}

void WalkPool::considerGrowing(std::unique_lock<std::mutex>&)
{
    // Add one more thread when the last addition paid off.
    if (growthStopped_ || threads_.size() >= limits_.maxThreads)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = now - lastGrowth_;
    if (elapsed < growthWindow)
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double rate = double(progress_ - progressAtGrowth_) / seconds;
    if (rateBeforeGrowth_ > 0 && rate < rateBeforeGrowth_ * worthwhileGain) {
        growthStopped_ = true;
        return;
    }
    rateBeforeGrowth_ = rate;
    startThreads(1);
}

void WalkPool::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        idleShown_ = ++idle_;
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        idleShown_ = --idle_;
        if (stopping_)
            return;
        // The oldest task first: it lies highest in its tree, with the most work below it.
        Task task = std::move(queue_.front());
        queue_.pop_front();
        queuedShown_ = queue_.size();
        lock.unlock();
        task.run();
        lock.lock();
    }
}

} // namespace sorvaline
