#pragma once
// Crash tests: a child process stopped dead by SIGKILL at a seam, as a power cut or a kill would.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace sorvaline::test {

// Runs `body` in a child process that is expected to die by SIGKILL at a seam.
inline void runUntilKilled(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        ::_exit(0); // the kill point was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at its seam";
}

// How long `body` takes from start to end in a child process: the span in which a kill can land.
inline std::chrono::microseconds durationInChild(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return {};
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Runs `body` in a child process and kills it with SIGKILL once `delay` has passed, wherever it is by
// then, together with the programs it runs (its process group), as a power cut would; a child that ended
// first is left as it ended.
inline void killAfter(std::chrono::microseconds delay, const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setpgid(0, 0);
        body();
        ::_exit(0);
    }
    ::setpgid(pid, pid); // either side may get there first
    std::this_thread::sleep_for(delay);
    ::kill(-pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Programs it started die with the group; make sure none is left writing.
    for (int i = 0; i < 2000 && ::kill(-pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace sorvaline::test
