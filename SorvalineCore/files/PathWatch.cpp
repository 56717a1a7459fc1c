#include "files/PathWatch.h"

#include <cerrno>
#include <unistd.h>

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)
#include <sys/inotify.h>
#endif

namespace sorvaline {

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)

PathWatch::PathWatch(const std::filesystem::path& path)
    : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!events_ || !path.is_absolute())
        return;
    constexpr std::uint32_t changes = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_DONT_FOLLOW;
    std::filesystem::path step;
    for (const auto& part : path.lexically_normal()) {
        if (part.empty())
            continue;
        step /= part;
        if (::inotify_add_watch(events_.get(), step.c_str(), changes) < 0)
            return;
    }
    watching_ = true;
}

bool PathWatch::disturbed() const
{
    if (!watching_ || disturbed_)
        return true;
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(events_.get(), buffer, sizeof buffer);
    // Any event at all: only changes of the steps themselves were asked for (and the kernel's word that
    // a watch ended or events were lost).
    disturbed_ = got != 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR));
    return disturbed_;
}

#else

// Without a way to watch, nothing is watched: every change counts as possible.
PathWatch::PathWatch(const std::filesystem::path&) {}

bool PathWatch::disturbed() const { return true; }

#endif

} // namespace sorvaline
