#pragma once
// The one cross-process lock that serialises every change to the quarantine and the archive: an
// exclusive flock on "store-operation.lock", re-entered in this process only through a live lease.
#include "files/ExclusiveFileLock.h"
#include "files/FileLockError.h"
#include "actions/OperationCancelled.h"
#include "actions/StoreOperationError.h"
#include "actions/StoreOperationLease.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>

namespace sorvaline {

class StoreOperationLock : public std::enable_shared_from_this<StoreOperationLock> {
public:
    static constexpr const char* fileName = "store-operation.lock";
    static constexpr std::chrono::milliseconds defaultTimeout{10'000};
    static constexpr std::chrono::milliseconds defaultPollInterval{50};

    using AcquireError = std::variant<StoreOperationError, FileLockError, OperationCancelled>;
    using Lease = std::shared_ptr<StoreOperationLease>;

    static std::shared_ptr<StoreOperationLock> make(std::filesystem::path url,
                                                    std::chrono::milliseconds timeout = defaultTimeout,
                                                    std::chrono::milliseconds pollInterval = defaultPollInterval);
    // The lock file named `fileName` in the folder of `file`.
    static std::shared_ptr<StoreOperationLock> besideFile(const std::filesystem::path& file,
                                                          std::chrono::milliseconds timeout = defaultTimeout,
                                                          std::chrono::milliseconds pollInterval = defaultPollInterval);

    // Polls until the time-out; at least one attempt is made. A live lease of this lock re-enters at once.
    std::expected<Lease, AcquireError> acquire(const StoreOperationLease* outer = nullptr,
                                               std::stop_token stop = {});
    // Exactly one attempt, without the hook; nullptr when the lock is held elsewhere.
    std::expected<Lease, FileLockError> tryAcquire(const StoreOperationLease* outer = nullptr);

    const std::filesystem::path& url() const { return url_; }
    // Run before every attempt of `acquire`; empty unless set. Set it before the lock is shared.
    std::function<void()> beforeAttempt;

private:
    friend class StoreOperationLease;
    struct Holding {
        int count = 0;
        std::optional<ExclusiveFileLock> lock;
    };

    StoreOperationLock(std::filesystem::path url, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds pollInterval);
    std::expected<bool, FileLockError> attempt(const StoreOperationLease* outer);
    void releaseOne();

    std::filesystem::path url_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds pollInterval_;
    std::mutex mutex_;
    Holding holding_;
};

} // namespace sorvaline
