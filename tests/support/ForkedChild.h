#pragma once
// Runs a check in a forked child and hands its verdict back: empty text for success, else what failed.
// `inMountNamespace` gives the child a private mount namespace, so the mounts it makes vanish with it.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace sorvaline::test {

struct ChildVerdict {
    bool skipped = false; // the child could not get its mount namespace
    std::string failure;  // empty when the check passed
};

inline ChildVerdict runInChild(const std::function<std::string()>& body, bool inMountNamespace = false)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, "fork failed"};
    if (pid == 0) {
        ::close(fds[0]);
        if (inMountNamespace
            && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
            ::_exit(77);
        const std::string failure = body();
        (void)!::write(fds[1], failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, std::size_t(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return {true, {}};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, message.empty() ? std::string("the child failed without a message") : message};
    return {false, {}};
}

// For a child only: becomes uid and gid 65534 for good, so that permissions apply as they do to users.
inline bool dropToNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0
        && ::setresuid(65534, 65534, 65534) == 0;
}

} // namespace sorvaline::test
