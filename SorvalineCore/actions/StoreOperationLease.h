#pragma once
// A caller's share of the store operation lock; it gives the lock back once, explicitly or when destroyed.
#include <memory>
#include <mutex>

namespace sorvaline {

class StoreOperationLock;

class StoreOperationLease {
public:
    StoreOperationLease(const StoreOperationLease&) = delete;
    StoreOperationLease& operator=(const StoreOperationLease&) = delete;
    ~StoreOperationLease();

    // Safe to call any number of times; only the first call gives the lock back.
    void release();
    bool isReleased() const;
    const StoreOperationLock* lock() const { return lock_.get(); }

private:
    friend class StoreOperationLock; // only the lock makes leases, each for one count it holds
    explicit StoreOperationLease(std::shared_ptr<StoreOperationLock> lock);

    std::shared_ptr<StoreOperationLock> lock_; // keeps the lock alive while the lease exists
    mutable std::mutex mutex_;
    bool released_ = false;
};

} // namespace sorvaline
