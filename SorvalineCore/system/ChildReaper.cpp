/*
 * Process ids handed over under the mutex are polled by one lazily started thread, which drops
 * those that have ended. It polls once per interval while ids remain, and otherwise sleeps until a
 * new id or the destructor wakes it.
 */
#include "system/ChildReaper.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>

namespace sorvaline {

ChildReaper::ChildReaper(std::chrono::milliseconds interval) : interval_(interval) {}

ChildReaper::~ChildReaper()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined with the mutex released, because the thread must take it again to leave its wait and
    // see the flag.
    if (thread_.joinable())
        thread_.join();
}

bool ChildReaper::adopt(pid_t pid)
{
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        children_.push_back(pid);
    }
    changed_.notify_all();
    return true;
}

std::size_t ChildReaper::pending() const
{
    std::lock_guard lock(mutex_);
    return children_.size();
}

ChildReaper& ChildReaper::shared()
{
    static ChildReaper reaper;
    return reaper;
}

void ChildReaper::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Asked without blocking, so that a child that never ends cannot keep the thread from stopping.
        std::erase_if(children_, [](pid_t pid) {
            pid_t r;
            do
                r = ::waitpid(pid, nullptr, WNOHANG);
            while (r < 0 && errno == EINTR);
            // ECHILD means there is no such child left to collect; keeping its id would have it
            // polled for ever.
            return r == pid || (r < 0 && errno == ECHILD);
        });
        if (children_.empty())
            changed_.wait(lock, [&] { return stopping_ || !children_.empty(); });
        else
            changed_.wait_for(lock, interval_, [&] { return stopping_; });
    }
}

} // namespace sorvaline
