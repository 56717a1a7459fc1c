#include "actions/StoreOperationLease.h"

#include "actions/StoreOperationLock.h"

namespace sorvaline {

StoreOperationLease::StoreOperationLease(std::shared_ptr<StoreOperationLock> lock) : lock_(std::move(lock)) {}

StoreOperationLease::~StoreOperationLease()
{
    release();
}

void StoreOperationLease::release()
{
    {
        std::lock_guard guard(mutex_);
        if (released_)
            return;
        released_ = true;
    }
    // The lease's own mutex is let go before the lock's is taken: attempts nest them the other way.
    lock_->releaseOne();
}

bool StoreOperationLease::isReleased() const
{
    std::lock_guard guard(mutex_);
    return released_;
}

} // namespace sorvaline
