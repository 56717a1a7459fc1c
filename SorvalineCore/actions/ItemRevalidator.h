#pragma once
// Confirms before an action that an item is still what the scan showed, against a fresh scan of its
// source. One re-scan per source is shared for 30 seconds while developer mode and the scan options
// stay the same; callers that arrive while it runs wait for the same scan. A source that looks again
// for each action shares none: its engine can change at any moment, and its re-scan is cheap.
#include "model/ScanItem.h"
#include "model/ScanResult.h"
#include "model/SourceID.h"
#include "scan/ScanContext.h"
#include "scan/ScanOptions.h"
#include "scan/ScanSource.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sorvaline {

class ItemRevalidator {
public:
    using ContextMaker = std::function<ScanContext()>;
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 reuseSeconds = 30;

    ItemRevalidator(std::vector<std::shared_ptr<const ScanSource>> sources, ContextMaker makeContext, Clock now);
    // Stops and waits for re-scans still running.
    ~ItemRevalidator();
    ItemRevalidator(const ItemRevalidator&) = delete;
    ItemRevalidator& operator=(const ItemRevalidator&) = delete;

    // Nothing when the item may be acted on; otherwise the sentence to report instead. Never fails.
    std::optional<QString> revalidate(const ScanItem& item);

private:
    struct Cached {
        QDateTime startedAt;
        ScanOptions options;
        bool developerMode = false;
        std::shared_future<ScanSource::Recheck> scan;
    };

    std::optional<std::shared_future<ScanSource::Recheck>> freshScan(SourceID source);

    const std::vector<std::shared_ptr<const ScanSource>> sources_;
    const ContextMaker makeContext_;
    const Clock now_;

    std::mutex mutex_;
    std::map<SourceID, Cached> cache_;
    struct Worker {
        std::jthread thread;
        std::shared_future<ScanSource::Recheck> done;
    };
    std::vector<Worker> workers_;
};

} // namespace sorvaline
