#include "files/WalkPool.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

namespace sorvaline {

namespace {

constexpr auto growthWindow = std::chrono::milliseconds(50);
// About as many requests as a solid-state disk answers at once.
constexpr std::size_t diskQueueDepth = 64;

std::size_t cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// The calling thread's voluntary context switches: a thread that waits on the disk gives up the
// processor; one that only runs short of it is preempted instead, and does not count.
std::uint64_t ownWaits()
{
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return std::uint64_t(usage.ru_nvcsw);
}

// A pool thread's waits while it runs a task, told now and then: its waits for work do not count.
struct WaitSample {
    bool running = false;
    std::uint64_t waits = 0;
    std::uint32_t folders = 0;
};
thread_local WaitSample waitSample;

constexpr std::uint32_t foldersPerSample = 16;

} // namespace

WalkPool::WalkPool() : WalkPool(Limits{}) {}

WalkPool::WalkPool(Limits limits) : limits_(limits)
{
    if (limits_.threads == 0)
        limits_.threads = cores();
    if (limits_.maxThreads == 0)
        limits_.maxThreads = std::max(diskQueueDepth, 4 * cores());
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

void WalkPool::noteFolderRead()
{
    folders_.fetch_add(1, std::memory_order_relaxed);
    if (waitSample.running && ++waitSample.folders % foldersPerSample == 0) {
        const std::uint64_t now = ownWaits();
        waits_.fetch_add(now - std::min(now, waitSample.waits), std::memory_order_relaxed);
        waitSample.waits = now;
    }
    // Every thread busy: a moment to ask whether one more would read faster.
    if (idleShown_.load(std::memory_order_relaxed) == 0 && started_.load(std::memory_order_relaxed)) {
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
    windowStart_ = std::chrono::steady_clock::now();
    foldersAtWindow_ = folders_.load();
    waitsAtWindow_ = waits_.load();
}

std::size_t WalkPool::threadsToAdd(const ReadingWindow& window, std::size_t maxThreads)
{
    // Threads bound by the processors gain nothing from company; only threads that wait on the disk for
    // a good share of the folders they list leave room for more reads at once. Threads added beyond what
    // the disk answers at once only wait too, which costs little, so growing goes on to the bound.
    if (window.folders == 0 || window.waits * 4 < window.folders || window.threads >= maxThreads)
        return 0;
    return std::min(window.threads, maxThreads - window.threads);
}

void WalkPool::considerGrowing(std::unique_lock<std::mutex>&)
{
    if (threads_.size() >= limits_.maxThreads)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ < growthWindow)
        return;
    const std::uint64_t folders = folders_.load(std::memory_order_relaxed);
    const std::uint64_t waits = waits_.load(std::memory_order_relaxed);
    const std::size_t add = threadsToAdd({threads_.size(), folders - foldersAtWindow_, waits - waitsAtWindow_},
                                         limits_.maxThreads);
    if (add > 0) {
        startThreads(add);
        return;
    }
    windowStart_ = now;
    foldersAtWindow_ = folders;
    waitsAtWindow_ = waits;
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
        waitSample = {true, ownWaits(), 0};
        task.run();
        waitSample.running = false;
        const std::uint64_t waits = ownWaits();
        waits_.fetch_add(waits - std::min(waits, waitSample.waits), std::memory_order_relaxed);
        lock.lock();
    }
}

} // namespace sorvaline
