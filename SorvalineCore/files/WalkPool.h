#pragma once
// Threads that walk folder trees side by side, owned by whoever runs the walks (a scan, for all of its
// sources) and joined when it goes, so that none outlives its owner. One thread per core to
// begin with; while every thread is busy but often waits on the disk (a cold disk answers many requests
// at once, however few the cores), it doubles, up to a bound.
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvaline {

class WalkPool {
public:
    struct Limits {
        std::size_t threads = 0;    // to begin with; 0 means one per core
        std::size_t maxThreads = 0; // 0 means enough to fill a disk's queue: 64, or four per core if more
    };

    // One stretch of reading, as growing sees it.
    struct ReadingWindow {
        std::size_t threads = 0;
        std::uint64_t folders = 0; // listed in the window
        std::uint64_t waits = 0;   // times the pool's threads gave up the processor to wait, running tasks
    };
    static std::size_t threadsToAdd(const ReadingWindow& window, std::size_t maxThreads);

    WalkPool();
    explicit WalkPool(Limits limits);
    ~WalkPool(); // joins its threads; no walk may still be running
    WalkPool(const WalkPool&) = delete;
    WalkPool& operator=(const WalkPool&) = delete;

    std::size_t threadCount() const;

    // For the walker: a unit of work, tagged by the walk it belongs to.
    struct Task {
        const void* owner = nullptr;
        std::function<void()> run;
    };
    // Whether a thread is waiting for work that a walk could hand over.
    bool isHungry() const;
    void submit(Task task);
    // Runs one waiting task of `owner`, if there is one; false when none waits.
    bool runOneOf(const void* owner);
    // Counts a folder read, against which waiting on the disk is told.
    void noteFolderRead();

    // Runs `body` for every index below `count`, on the pool's threads and the caller's side by side, and
    // returns once every call has ended. Rethrows on the caller's thread the first exception a call threw.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    void startThreads(std::size_t count);
    void workerLoop();
    void considerGrowing(std::unique_lock<std::mutex>& lock);

    Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    // Read without the lock, so that asking whether to hand work over costs no waiting.
    std::atomic<std::size_t> idleShown_{0};
    std::atomic<std::size_t> queuedShown_{0};
    std::atomic<bool> started_{false};
    std::atomic<std::uint64_t> folders_{0};
    std::atomic<std::uint64_t> waits_{0}; // of pool threads running tasks
    // Growth: where the current window began.
    std::chrono::steady_clock::time_point windowStart_{};
    std::uint64_t foldersAtWindow_ = 0;
    std::uint64_t waitsAtWindow_ = 0;
};

} // namespace sorvaline
