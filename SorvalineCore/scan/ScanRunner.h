#pragma once
// Runs every eligible scan source at once and gathers their answers into one report, reporting each
// answer as it arrives; cancel() ends every scan in flight.
#include "model/ScanReport.h"
#include "scan/ScanContext.h"
#include "scan/ScanSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvaline {

class ScanRunner {
public:
    using Progress = std::function<void(SourceID, const ScanResult&)>;

    // The ids must be distinct; a repeated id is a programming error (std::invalid_argument).
    explicit ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources);

    // Blocks until every eligible source has answered or the scan is cancelled; a cancelled scan
    // returns at once, without waiting for sources that are still working. `progress` is called on
    // this thread, once per answer, in arrival order.
    ScanReport scan(const ScanContext& context, const Progress& progress = {});
    void cancel();

    const std::vector<std::shared_ptr<const ScanSource>>& sources() const { return sources_; }
    // Scans in flight (each holds one canceller).
    std::size_t scansInFlight() const;

private:
    std::vector<std::shared_ptr<const ScanSource>> sources_;
    mutable std::mutex mutex_;
    std::uint64_t nextScan_ = 0;
    std::map<std::uint64_t, std::function<void()>> cancellers_;
};

} // namespace sorvaline
