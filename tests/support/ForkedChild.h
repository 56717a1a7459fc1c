#pragma once
// Runs a check in a forked child and hands its verdict back: empty text for success, else what failed.
// `inMountNamespace` gives the child a private mount namespace, so the mounts it makes vanish with it; for
// a normal user, inside a user namespace in which the child keeps its own ids.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace sorvaline::test {

struct ChildVerdict {
    bool skipped = false; // the child could not get its mount namespace; `failure` says why
    std::string failure;  // empty when the check passed
};

namespace detail {

inline bool writeWhole(const char* file, const std::string& text)
{
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return whole;
}

// For a child only: a mount namespace of its own whose mounts are private. Where only root may make one,
// it is made inside a user namespace that maps the child's ids to themselves. Empty when made, else why not.
inline std::string ownPrivateMounts()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (errno != EPERM)
            return std::string("no private mount namespace here: ") + std::strerror(errno);
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no private mount namespace here: a user namespace is refused: ") + std::strerror(errno);
        if (!writeWhole("/proc/self/setgroups", "deny") || !writeWhole("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
            || !writeWhole("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return std::string("no private mount namespace here: the user namespace's ids cannot be mapped: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no private mount namespace here: its mounts cannot be made private: ") + std::strerror(errno);
    return {};
}

// The child's verdict; with a limit, a child that has not answered in time is killed and fails.
inline ChildVerdict runForked(const std::function<std::string()>& body, bool inMountNamespace,
                              std::optional<std::chrono::milliseconds> limit)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, "fork failed"};
    if (pid == 0) {
        ::close(fds[0]);
        if (inMountNamespace) {
            if (const std::string why = ownPrivateMounts(); !why.empty()) {
                (void)!::write(fds[1], why.data(), why.size());
                ::_exit(77);
            }
        }
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& e) {
            failure = std::string("threw ") + e.what();
        } catch (...) {
            failure = "threw";
        }
        (void)!::write(fds[1], failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    std::string message;
    bool late = false;
    for (;;) {
        if (limit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{fds[0], POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&readable, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                late = true;
                break;
            }
        }
        char buffer[512];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        message.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    if (late)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (late)
        return {false, "no answer within " + std::to_string(limit->count()) + " ms"};
    if (inMountNamespace && WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return {true, message};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, message.empty() ? std::string("the child failed without a message") : message};
    return {false, {}};
}

} // namespace detail

inline ChildVerdict runInChild(const std::function<std::string()>& body, bool inMountNamespace = false)
{
    return detail::runForked(body, inMountNamespace, std::nullopt);
}

// As runInChild, for code that may hang or throw: a child that has not answered within `limit` is
// killed, and an exception that leaves `body` is a failure.
inline ChildVerdict runInChildWithin(const std::function<std::string()>& body, std::chrono::milliseconds limit)
{
    return detail::runForked(body, false, limit);
}

// Whether this process may make files another user's or become that user: only root may.
inline bool mayActAsAnotherUser() { return ::geteuid() == 0; }

// For a child only: becomes uid and gid 65534 for good, so that permissions apply as they do to users.
// A child of a normal user is one already: it stays who it is.
inline bool dropToNobody()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0
        && ::setresuid(65534, 65534, 65534) == 0;
}

// For a child only: leaves it no right to start a thread, as a user at its process limit has none (a
// process limit of none, as nobody where it is root). Empty when no thread can start, else why not.
inline std::string withoutThreads()
{
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0 || !dropToNobody())
        return "could not take the right to start threads";
    try {
        std::thread([] {}).join();
        return "a thread could still start; nothing to show";
    } catch (const std::system_error&) {
    }
    return {};
}

// For a child only: moves it into a user namespace of its own, its ids the same, whose share of inotify
// instances is none, as a user's are once editors and file watchers have taken them all. False when that
// cannot be done here.
inline bool withoutWatchInstances()
{
    const auto write = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny")
        || !write("/proc/self/uid_map", uid + " " + uid + " 1") || !write("/proc/self/gid_map", gid + " " + gid + " 1")
        || !write("/proc/sys/user/max_inotify_instances", "0"))
        return false;
    const int events = ::inotify_init1(IN_CLOEXEC);
    if (events >= 0)
        ::close(events);
    return events < 0 && errno == EMFILE;
}

// For a child in a user namespace of its own: a mount namespace of its own whose /tmp is an empty file
// system no other process changes, gone with the child.
inline bool ownQuietTmp()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) == 0;
}

// For a child: both of the above. Empty when done, else a table row's "skip: " and why. Every folder of a
// watched path changes with an entry made in it: the quiet /tmp keeps other tests' folders out.
inline std::string withoutWatchesInAQuietTmp()
{
    if (!withoutWatchInstances())
        return "skip: no user namespace whose watch instances can be used up";
    if (!ownQuietTmp())
        return "skip: no /tmp of its own";
    return {};
}

} // namespace sorvaline::test
