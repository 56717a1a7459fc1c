#pragma once
// Collects children that were still there after their command gave up on them, so that none stays a
// zombie. Its one thread belongs to the reaper and ends when the reaper is destroyed.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvaline {

class ChildReaper {
public:
    explicit ChildReaper(std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    // Ends and joins the thread; children not yet collected are left to the system.
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Collects `pid` once it has ended; the thread starts with the first child handed over.
    // False when no thread could be started (the child then stays a zombie until this process ends).
    bool adopt(pid_t pid);
    // Children handed over and not yet collected.
    std::size_t pending() const;

    // The command runners' reaper. Made on first use, so its thread touches nothing made before it
    // and ends before anything made before it is destroyed.
    static ChildReaper& shared();

private:
    void run();

    const std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<pid_t> children_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sorvaline
