#pragma once
// Crash tests: a child process stopped dead by SIGKILL at a seam, as a power cut or a kill would.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

} // namespace sorvaline::test
