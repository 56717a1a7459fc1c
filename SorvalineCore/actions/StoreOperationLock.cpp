/*
 * Hands out leases on one lock file: the first attempt takes the file lock, and later ones in this
 * process join it by raising a count when they show a live lease. `acquire` and `tryAcquire` both
 * go through `attempt`; a success there has already raised the count, and the lease built next
 * owes one `releaseOne`. The file lock goes when the count falls from 1 to 0. `mutex_` guards that
 * count and is not held while `acquire` sleeps, so a holder can release meanwhile.
 */
#include "actions/StoreOperationLock.h"

#include "files/FilePaths.h"

#include <condition_variable>

namespace sorvaline {

StoreOperationLock::StoreOperationLock(std::filesystem::path url, std::chrono::milliseconds timeout,
                                       std::chrono::milliseconds pollInterval)
    : url_(std::move(url)), timeout_(timeout), pollInterval_(pollInterval)
{
}

std::shared_ptr<StoreOperationLock> StoreOperationLock::make(std::filesystem::path url,
                                                             std::chrono::milliseconds timeout,
                                                             std::chrono::milliseconds pollInterval)
{
    // A shared_ptr must own the object from the start, since `shared_from_this` needs one when a
    // lease is made.
    return std::shared_ptr<StoreOperationLock>(new StoreOperationLock(std::move(url), timeout, pollInterval));
}

std::shared_ptr<StoreOperationLock> StoreOperationLock::besideFile(const std::filesystem::path& file,
                                                                   std::chrono::milliseconds timeout,
                                                                   std::chrono::milliseconds pollInterval)
{
    return make(deletingLastComponent(file) / fileName, timeout, pollInterval);
}

std::expected<bool, FileLockError> StoreOperationLock::attempt(const StoreOperationLease* outer)
{
    std::lock_guard guard(mutex_);
    if (holding_.count < 1) {
        auto taken = ExclusiveFileLock::tryAcquire(url_);
        if (!taken)
            return std::unexpected(taken.error());
        if (!*taken)
            return false;
        holding_ = Holding{1, std::move(*taken)};
        return true;
    }
    // A released lease, or one of another lock, does not join. `isReleased` takes the lease's
    // mutex while `mutex_` is held, which fixes the nesting order. With one holder, joining raises
    // the count from 1 to 2.
    if (outer && outer->lock() == this && !outer->isReleased()) {
        ++holding_.count;
        return true;
    }
    return false;
}

void StoreOperationLock::releaseOne()
{
    std::lock_guard guard(mutex_);
    if (holding_.count == 1) {
        holding_ = Holding{};
    } else if (holding_.count > 1) {
        --holding_.count;
    }
}

std::expected<StoreOperationLock::Lease, StoreOperationLock::AcquireError>
StoreOperationLock::acquire(const StoreOperationLease* outer, std::stop_token stop)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    std::mutex sleepMutex;
    std::condition_variable_any wake;
    while (true) {
        if (beforeAttempt)
            beforeAttempt();
        auto got = attempt(outer);
        if (!got)
            return std::unexpected(AcquireError(got.error()));
        if (*got)
            return Lease(new StoreOperationLease(shared_from_this()));
        // Tested after the attempt, so a zero time-out still tries once, and the last sleep can
        // overrun the deadline by about one poll interval.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(AcquireError(StoreOperationError::busy()));
        std::unique_lock sleeping(sleepMutex);
        // Nobody notifies `wake`: the wait ends on the poll interval or on a stop request.
        if (wake.wait_for(sleeping, stop, pollInterval_, [] { return false; }); stop.stop_requested())
            return std::unexpected(AcquireError(OperationCancelled{}));
    }
}

std::expected<StoreOperationLock::Lease, FileLockError> StoreOperationLock::tryAcquire(const StoreOperationLease* outer)
{
    auto got = attempt(outer);
    if (!got)
        return std::unexpected(got.error());
    if (!*got)
        return Lease{};
    return Lease(new StoreOperationLease(shared_from_this()));
}

} // namespace sorvaline
