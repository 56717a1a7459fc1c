#include "files/PathWatch.h"

#include "files/FileStatus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)
#include <sys/inotify.h>
#endif

namespace sorvaline {

#if defined(__linux__) && !defined(SORVALINE_PORTABLE_FILES)

namespace {

// The user's share of watches or of watch instances is used up, or the kernel's memory for them.
bool usedUp(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == ENOMEM;
}

bool operator<=(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

} // namespace

PathWatch::PathWatch(const std::filesystem::path& path)
    : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!path.is_absolute())
        return;
    if (!events_) {
        watching_ = usedUp(errno) && confirmByIdentity(path);
        return;
    }
    constexpr std::uint32_t changes = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_DONT_FOLLOW;
    std::filesystem::path step;
    for (const auto& part : path.lexically_normal()) {
        if (part.empty())
            continue;
        step /= part;
        if (::inotify_add_watch(events_.get(), step.c_str(), changes) < 0) {
            watching_ = usedUp(errno) && confirmByIdentity(path);
            events_ = FileDescriptor();
            return;
        }
    }
    watching_ = true;
}

// A change stamps the time of its clock tick: a step changed in the current tick could change again
// unseen, so its stamp is first let fall behind the clock.
bool PathWatch::confirmByIdentity(const std::filesystem::path& path)
{
    path_ = path.lexically_normal();
    // A tick is at most 10 ms; a stamp that stays ahead of the clock longer confirms nothing.
    for (int wait = 0; wait < 100; ++wait) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        auto found = steps();
        if (!found)
            return false;
        if (std::ranges::none_of(*found, [&](const Step& step) { return now <= step.changed; })) {
            steps_ = std::move(*found);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A step other than the root whose entries alone changed, in a folder whose entries did not, stayed where
// it was; any other change of its times may be a move.
bool PathWatch::moved(const std::vector<Step>& before, const std::vector<Step>& now, std::size_t step)
{
    const Step& was = before[step];
    const Step& is = now[step];
    if (!(was.identity == is.identity))
        return true;
    if (was.changed == is.changed && was.modified == is.modified)
        return false;
    const bool entriesOnly = is.changed == is.modified;
    return !entriesOnly || (step > 0 && !(before[step - 1].modified == now[step - 1].modified));
}

std::optional<std::vector<PathWatch::Step>> PathWatch::steps() const
{
    std::vector<Step> found;
    std::filesystem::path step;
    for (const auto& part : path_) {
        if (part.empty())
            continue;
        step /= part;
        const auto status = statusOf(step, FollowLinks::no);
        if (!status)
            return std::nullopt;
        found.push_back({FileIdentity::of(status->stat), status->stat.st_ctim, status->stat.st_mtim});
    }
    return found;
}

bool PathWatch::disturbed() const
{
    if (!watching_ || disturbed_)
        return true;
    if (!events_) {
        const auto now = steps();
        disturbed_ = !now || now->size() != steps_.size();
        for (std::size_t step = 0; !disturbed_ && step < steps_.size(); ++step)
            disturbed_ = moved(steps_, *now, step);
        return disturbed_;
    }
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
