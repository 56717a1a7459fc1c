/*
 * Tests the store operation lock with real advisory file locks. Such a lock belongs to an open
 * file description, so a second open in this process competes with it just as a forked child does.
 * A test makes a lock object on a path in a temporary folder, takes leases with acquire or
 * tryAcquire, and checks the outcome against fileIsFree, which probes the file on its own
 * descriptor. The beforeAttempt hook runs on the polling thread, so a test can count polls,
 * release a lease or request a stop at an exact poll without a second thread.
 */
#include "files/LockFile.h"
#include "actions/StoreOperationLock.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

using namespace sorvaline;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Another process holding the lock file until it is destroyed.
class LockHolderProcess {
public:
    // Returns once the child has reported on the ready pipe that it holds the lock, so a test can
    // count on the file being taken from the next line on.
    explicit LockHolderProcess(const fs::path& lockFile)
    {
        int ready[2], quit[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(quit), 0);
        pid_ = ::fork();
        // The child closes its copy of quit[1], since its own open write end would keep the read
        // below from ever seeing end of file. It leaves through _exit, which skips the exit
        // handlers and stream buffers copied from the test runner.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(quit[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "1", 1);
            char byte;
            (void)!::read(quit[0], &byte, 1); // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(quit[0]);
        quit_ = quit[1];
        char byte = 0;
        // A child that failed to lock exits without writing. Because the parent has already closed
        // ready[1], the read then returns 0 and the expectation fails instead of blocking.
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    // Closing the last write end of quit wakes the child, whose exit drops the lock. Waiting for
    // it means the file is free, and no zombie is left, once the destructor returns.
    ~LockHolderProcess()
    {
        ::close(quit_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int quit_ = -1;
};

// Whether a separate open of the file (its own open file description) could lock it now.
bool fileIsFree(const fs::path& lockFile)
{
    // Opened without O_CREAT so that the probe does not create the file it asks about. A file that
    // cannot be opened, a missing one included, counts as free.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // If the probe does get the lock, closing the descriptor gives it back, so asking changes
    // nothing for later attempts.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

template <typename Error>
bool holds(const StoreOperationLock::AcquireError& error)
{
    return std::holds_alternative<Error>(error);
}

} // namespace

TEST(StoreOperationLock, IsBusyWhileAnotherProcessHoldsTheFile)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    auto lock = StoreOperationLock::make(path, 150ms, 10ms);
    int attempts = 0;
    lock->beforeAttempt = [&] { ++attempts; };

    LockHolderProcess holder(path);
    const auto got = lock->acquire();
    ASSERT_FALSE(got);
    EXPECT_EQ(std::get<StoreOperationError>(got.error()), StoreOperationError::busy());
    // 150 ms at 10 ms intervals leaves room for about 15 attempts. Asking for only two proves
    // polling and still passes on a slow machine.
    EXPECT_GE(attempts, 2);

    // For tryAcquire a busy lock is no error: the result holds a value, and that value is a null
    // lease.
    const auto once = lock->tryAcquire();
    ASSERT_TRUE(once);
    EXPECT_EQ(*once, nullptr);
}

TEST(StoreOperationLock, SecondCallerWaitsUnlessHandedTheLiveLease)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    auto lock = StoreOperationLock::make(path, 60ms, 10ms);

    auto outer = lock->acquire();
    ASSERT_TRUE(outer);
    EXPECT_FALSE(fileIsFree(path));

    // The file lock is this process's, but a caller without the lease is excluded all the same.
    const auto stranger = lock->acquire();
    ASSERT_FALSE(stranger);
    EXPECT_TRUE(holds<StoreOperationError>(stranger.error()));

    // Passing the live lease re-enters at once. Two leases now share the file lock, and it must
    // stay until both are released.
    auto inner = lock->acquire(outer->get());
    ASSERT_TRUE(inner);
    (*inner)->release();
    (*inner)->release(); // a second release must not give away the outer's share
    EXPECT_FALSE(fileIsFree(path));
    EXPECT_EQ(*lock->tryAcquire(), nullptr);

    (*outer)->release();
    EXPECT_TRUE(fileIsFree(path));
    (*outer)->release();
    // The outer lease was also released twice, which must leave the lock usable for a fresh
    // caller.
    auto again = lock->tryAcquire();
    ASSERT_TRUE(again);
    EXPECT_NE(*again, nullptr);
}

TEST(StoreOperationLock, ADestroyedLeaseGivesTheLockBack)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    auto lock = StoreOperationLock::make(path, 0ms, 10ms);
    {
        // Nothing calls release here; leaving the block has to free the file by itself.
        auto lease = lock->acquire();
        ASSERT_TRUE(lease);
        EXPECT_FALSE(fileIsFree(path));
    }
    EXPECT_TRUE(fileIsFree(path));
}

TEST(StoreOperationLock, AReleasedLeaseDoesNotReenter)
{
    test::TempDir tmp;
    auto lock = StoreOperationLock::make(tmp / StoreOperationLock::fileName, 50ms, 10ms);
    auto first = lock->acquire();
    ASSERT_TRUE(first);
    (*first)->release();
    auto live = lock->acquire();
    ASSERT_TRUE(live);
    // The first lease object still exists but is spent, so it counts as no lease: the call waits
    // out its 50 ms against the live one and ends as busy.
    const auto withStale = lock->acquire(first->get());
    ASSERT_FALSE(withStale);
    EXPECT_TRUE(holds<StoreOperationError>(withStale.error()));
}

TEST(StoreOperationLock, ALeaseOfAnotherLockObjectDoesNotReenter)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    auto one = StoreOperationLock::make(path, 40ms, 10ms);
    auto two = StoreOperationLock::make(path, 40ms, 10ms);
    // The lease is live and for the same path, yet only the lock object that issued it may accept
    // it for re-entry.
    auto lease = one->acquire();
    ASSERT_TRUE(lease);
    // Two lock objects on one file exclude each other like two processes.
    const auto other = two->acquire(lease->get());
    ASSERT_FALSE(other);
    EXPECT_TRUE(holds<StoreOperationError>(other.error()));
}

TEST(StoreOperationLock, AZeroTimeoutStillMakesOneAttempt)
{
    test::TempDir tmp;
    auto lock = StoreOperationLock::make(tmp / StoreOperationLock::fileName, 0ms, 10ms);
    int attempts = 0;
    lock->beforeAttempt = [&] { ++attempts; };
    // With a timeout of zero the deadline has passed at once, so the attempt has to come before
    // the deadline is checked.
    auto lease = lock->acquire();
    ASSERT_TRUE(lease);
    EXPECT_EQ(attempts, 1);
}

TEST(StoreOperationLock, AnUnusableLockFileFailsAtOnce)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    // A directory cannot be opened for writing, so the failure is one that waiting cannot cure.
    // The 10 s timeout would allow about 1000 polls; a count of 1 shows there was no retry.
    fs::create_directory(path);
    auto lock = StoreOperationLock::make(path, 10s, 10ms);
    int attempts = 0;
    lock->beforeAttempt = [&] { ++attempts; };
    const auto got = lock->acquire();
    ASSERT_FALSE(got);
    EXPECT_EQ(std::get<FileLockError>(got.error()), FileLockError{path});
    EXPECT_EQ(attempts, 1);
    const auto once = lock->tryAcquire();
    ASSERT_FALSE(once);
    EXPECT_EQ(once.error(), FileLockError{path});
}

TEST(StoreOperationLock, ADanglingLinkAtTheLockPathIsRefused)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    // Opening with creation through this link would make the target file. The last check proves
    // that the refusal left nothing at the other end.
    fs::create_symlink(tmp / "planted", path);
    auto lock = StoreOperationLock::make(path, 10s, 10ms);
    const auto got = lock->acquire();
    ASSERT_FALSE(got);
    EXPECT_TRUE(holds<FileLockError>(got.error()));
    EXPECT_FALSE(fs::exists(tmp / "planted"));
}

TEST(StoreOperationLock, AWaitingCallerCanBeCancelled)
{
    test::TempDir tmp;
    const auto path = tmp / StoreOperationLock::fileName;
    auto lock = StoreOperationLock::make(path, 60s, 20ms);
    auto held = lock->acquire();
    ASSERT_TRUE(held);

    std::stop_source stop;
    int attempts = 0;
    // The stop is requested from inside the third poll, so cancellation ends a wait that could
    // otherwise last 60 s.
    lock->beforeAttempt = [&] {
        if (++attempts == 3)
            stop.request_stop();
    };
    const auto got = lock->acquire(nullptr, stop.get_token());
    ASSERT_FALSE(got);
    EXPECT_TRUE(holds<OperationCancelled>(got.error()));
    // The waiter's failure left the holder's lock as it was.
    EXPECT_FALSE(fileIsFree(path));
}

TEST(StoreOperationLock, BesideAFileNamesTheSharedLockFile)
{
    test::TempDir tmp;
    // The folder of the given file is kept and its name replaced, so operations on different files
    // in one folder meet at one lock.
    auto lock = StoreOperationLock::besideFile(tmp / "quarantine-manifest.json");
    EXPECT_EQ(lock->url(), tmp / "store-operation.lock");
}

TEST(StoreOperationError, ReadsAsTheBusySentence)
{
    EXPECT_EQ(StoreOperationError::busy().errorDescription(),
              QStringLiteral("Another window or command is working on the quarantine or archive. Try again in a moment."));
}

TEST(StoreOperationLock, AWaitingCallerGetsTheLockOnceTheHolderLetsGo)
{
    test::TempDir tmp;
    auto lock = StoreOperationLock::make(tmp / StoreOperationLock::fileName, 30s, 5ms);
    auto held = lock->acquire();
    ASSERT_TRUE(held);
    int attempts = 0;
    // The holder lets go while the second caller is polling.
    lock->beforeAttempt = [&] {
        // The hook runs before the attempt it announces: polls 1 and 2 find the lock held, and
        // poll 3 finds it just released and succeeds, hence exactly 3.
        if (++attempts == 3)
            (*held)->release();
    };
    auto second = lock->acquire();
    ASSERT_TRUE(second);
    EXPECT_EQ(attempts, 3);
}
