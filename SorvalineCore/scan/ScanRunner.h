#pragma once
// Runs every eligible scan source at once and gathers their answers into one report, reporting each
// answer as it arrives; cancel() ends every scan in flight, a caller's stop token ends only its own.
#include "model/ScanReport.h"
#include "scan/ScanContext.h"
#include "scan/ScanSource.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace sorvaline {

class WalkPool;

class ScanRunner {
public:
    using Progress = std::function<void(SourceID, const ScanResult&)>;

    // How the runner ends its source threads when it is destroyed.
    struct Shutdown {
        // How long to wait for stopped sources before `overrun` is told which are still running.
        std::chrono::milliseconds bound{5000};
        // Called once, on the destroying thread; none: a warning in the log.
        std::function<void(const std::vector<SourceID>& stillRunning)> overrun;
    };

    // The ids must be distinct; a repeated id is a programming error (std::invalid_argument).
    explicit ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources);
    ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources, Shutdown shutdown);
    // Stops every scan and joins every source thread, then the threads its sources measured on. Sources
    // still running after the bound are reported and then still waited for: a thread let go could outlive
    // the runner and reach statics after main returns, so a source that ignores its stop delays this instead.
    ~ScanRunner();
    ScanRunner(const ScanRunner&) = delete;
    ScanRunner& operator=(const ScanRunner&) = delete;

    // Blocks until every eligible source has answered or the scan is stopped (by `stop`, or by
    // cancel()); a stopped scan returns at once, without waiting for sources that are still working,
    // whose threads stay with the runner. Sources see a token that stops with either. `progress` is
    // called on this thread, once per answer, in arrival order.
    ScanReport scan(const ScanContext& context, std::stop_token stop, const Progress& progress = {});
    // As above, stopped by the context's own stop token.
    ScanReport scan(const ScanContext& context, const Progress& progress = {});
    void cancel();

    const std::vector<std::shared_ptr<const ScanSource>>& sources() const { return sources_; }
    // Scans in flight (each holds one canceller).
    std::size_t scansInFlight() const;
    // Source threads started by this runner that have not yet ended.
    std::size_t liveSourceThreads() const;

private:
    struct Threads;
    struct Worker {
        std::thread thread;
        std::uint64_t scan = 0;
    };

    void joinFinished();
    void joinScan(std::uint64_t scanID);

    std::vector<std::shared_ptr<const ScanSource>> sources_;
    Shutdown shutdown_;
    std::shared_ptr<Threads> threads_;
    // Shared by the measuring walks of every scan this runner runs.
    std::unique_ptr<WalkPool> pool_;
    mutable std::mutex mutex_;
    std::uint64_t nextScan_ = 0;
    std::uint64_t nextWorker_ = 0;
    std::map<std::uint64_t, std::function<void()>> cancellers_;
    std::map<std::uint64_t, Worker> workers_;
};

} // namespace sorvaline
