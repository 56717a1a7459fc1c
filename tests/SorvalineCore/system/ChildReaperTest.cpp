/*
 * Runs ChildReaper and ProcessShellRunner against real processes. The tests fork a child, pass its
 * pid to adopt(), then ask the kernel whether it has been collected, through waitpid or a kill
 * with signal 0. Collection happens in the background, so it is polled for with a limit instead of
 * checked once.
 */
#include "system/ChildReaper.h"
#include "system/ProcessShellRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace sorvaline;
using namespace std::chrono_literals;

namespace {

pid_t forkSleeper(std::chrono::milliseconds sleep)
{
    const pid_t pid = ::fork();
    // The child leaves through _exit, which skips exit handlers and does not flush output buffers
    // copied from the test process.
    if (pid == 0) {
        ::usleep(static_cast<useconds_t>(sleep.count() * 1000));
        ::_exit(0);
    }
    return pid;
}

template <typename Condition>
bool waitUntil(Condition condition)
{
    // 2000 tries with 5 ms between them give a slow machine at least 10 s before the test fails.
    for (int tries = 0; tries < 2000; ++tries) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

} // namespace

TEST(ChildReaper, CollectsAChildOnceItEnds)
{
    ChildReaper reaper(5ms);
    const pid_t pid = forkSleeper(100ms);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(reaper.adopt(pid));
    EXPECT_TRUE(waitUntil([&] { return reaper.pending() == 0; }));
    // Gone for good: no zombie is left to collect.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildReaper, DestructionEndsItsThreadWhileAChildRunsOn)
{
    const pid_t pid = forkSleeper(30s);
    ASSERT_GT(pid, 0);
    {
        ChildReaper reaper(5ms);
        ASSERT_TRUE(reaper.adopt(pid));
        EXPECT_EQ(reaper.pending(), 1u);
    }
    // The child was left as it was: still ours to end and collect.
    ::kill(pid, SIGKILL);
    // A child can be collected only once, so getting its pid back shows the reaper had not done
    // it.
    EXPECT_EQ(::waitpid(pid, nullptr, 0), pid);
}

TEST(ChildReaper, ACommandsChildThatOutlivesItsKillIsCollected)
{
    std::atomic<pid_t> child = 0;
    ProcessShellRunner runner;
    runner.killGrace = 0.05;
    // A sender that never delivers: the child outlives every signal and ends on its own.
    runner.sendSignal = [&](std::int32_t pid, std::int32_t) { child = pid; };
    const auto outcome = runner.runWithLimit(QStringLiteral("/bin/sleep"), {QStringLiteral("0.5")}, std::nullopt, 50ms);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ShellError::timedOut(QStringLiteral("/bin/sleep")));
    ASSERT_GT(child.load(), 0);
    // Signal 0 delivers nothing and still succeeds on a zombie, so ESRCH means the child was
    // collected, not merely that it ended.
    EXPECT_TRUE(waitUntil([&] { return ::kill(child, 0) != 0 && errno == ESRCH; }));
}
