/*
 * Decides whether an item may still be acted on by scanning its source again and comparing the
 * item with its fresh counterpart. revalidate gets a shared future from freshScan, waits for it
 * without holding the lock, then compares lock state, action and paths, and for actions that
 * remove files also what was recorded at the scan. freshScan hands out a recent scan or starts one
 * on a thread of its own; mutex_ guards the cache and the worker list.
 */
#include "actions/ItemRevalidator.h"

#include "actions/DockerImageRemoval.h"
#include "actions/RequireUnchangedPaths.h"
#include "texts/CopyActions.h"

#include <algorithm>

namespace sorvaline {

ItemRevalidator::ItemRevalidator(std::vector<std::shared_ptr<const ScanSource>> sources, ContextMaker makeContext,
                                 Clock now)
    : sources_(std::move(sources)), makeContext_(std::move(makeContext)), now_(std::move(now))
{
}

ItemRevalidator::~ItemRevalidator()
{
    std::lock_guard guard(mutex_);
    // All workers are asked to stop before the first is joined, so they wind down side by side
    // instead of one after another.
    for (auto& worker : workers_)
        worker.thread.request_stop();
    // The jthreads join as the vector goes.
}

// Gives nothing when no source has this id, or when the source needs developer mode and it is off;
// revalidate reports both as a changed item.
std::optional<std::shared_future<ScanSource::Recheck>> ItemRevalidator::freshScan(SourceID sourceID)
{
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const auto& source) { return source && source->id() == sourceID; });
    if (found == sources_.end())
        return std::nullopt;
    const std::shared_ptr<const ScanSource> source = *found;

    ScanContext context = makeContext_();
    if (!context.developerMode && source->requiresDeveloperMode())
        return std::nullopt;
    const QDateTime now = now_();

    std::lock_guard guard(mutex_);
    if (const auto cached = cache_.find(sourceID); cached != cache_.end() && !source->looksAgainForEachAction()) {
        // Age counts from the start of the scan, since what it read may date from then: 29,999 ms
        // is still reused, 30,000 ms is not. A clock set back makes the age negative, which also
        // forces a new scan.
        const qint64 age = cached->second.startedAt.msecsTo(now);
        if (age >= 0 && age < reuseSeconds * 1000 && cached->second.options == context.options
            && cached->second.developerMode == context.developerMode)
            return cached->second.scan;
    }

    // Finished workers are let go before a new one starts.
    std::erase_if(workers_, [](const Worker& worker) {
        // A zero wait only polls. Once the future is ready the thread has little left to do, so
        // the join that comes with erasing it is short.
        return worker.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The packaged task carries an exception from the scan into the future, where get() rethrows
    // it; thrown straight out of the thread it would end the process.
    std::packaged_task<ScanSource::Recheck(std::stop_token)> task(
        [source, context](std::stop_token stop) mutable {
            // The context gets the worker thread's own token, so that request_stop in the
            // destructor reaches the scan.
            context.stopToken = std::move(stop);
            return source->scanToCheck(context);
        });
    std::shared_future<ScanSource::Recheck> scan = task.get_future().share();
    // Stored while the lock is still held, so the next caller finds this scan and waits for it
    // instead of starting another.
    cache_[sourceID] = Cached{now, context.options, context.developerMode, scan};
    workers_.push_back(
        Worker{std::jthread([task = std::move(task)](std::stop_token stop) mutable { task(std::move(stop)); }), scan});
    return scan;
}

std::optional<QString> ItemRevalidator::revalidate(const ScanItem& item)
{
    const QString changed = Copy::itemChangedSinceScan();
    const auto scan = freshScan(item.source);
    if (!scan)
        return changed;
    ScanSource::Recheck recheck;
    try {
        // Blocks until the scan is done. The value is copied out of the shared state, and result
        // below refers to that local copy.
        recheck = scan->get();
    } catch (...) {
        return changed; // a source that broke its promise not to fail proves nothing
    }
    const ScanResult& result = recheck.result;

    const auto fresh = std::find_if(result.items.begin(), result.items.end(),
                                    [&](const ScanItem& candidate) { return candidate.id == item.id; });
    if (fresh == result.items.end()) {
        // Its tool would not look (Docker's engine stopped): the item is unknown, not changed, and the
        // reason is the one the removal itself would have met.
        if (recheck.unanswered)
            return DockerImageRemoval::unansweredSentence(*recheck.unanswered);
        return changed;
    }
    if (fresh->safety == SafetyLevel::locked)
        return fresh->lockReason ? *fresh->lockReason : changed;
    // A lock reason stops the action even when the safety level itself is not locked.
    if (fresh->lockReason)
        return *fresh->lockReason;
    if (!(fresh->action == item.action))
        return changed;
    if (fresh->urls.size() != item.urls.size())
        return changed;
    // Paths are compared by position and exact text, so the same paths in another order count as
    // changed.
    for (std::size_t i = 0; i < item.urls.size(); ++i) {
        if (fresh->urls[i].native() != item.urls[i].native())
            return changed;
    }
    // A fresh scan offers whatever bears the names now: what is removed must be what was scanned.
    const bool removesFiles = item.action.is<ActionKind::Quarantine>() || item.action.is<ActionKind::Archive>()
        || item.action.is<ActionKind::RemoveRegenerable>();
    // The check uses the caller's item, not the fresh one, because only the caller's carries the
    // state recorded when it was first shown.
    if (removesFiles && !item.scannedAs.empty())
        if (const auto unchanged = requireUnchangedPaths(item.urls, item.scannedAs); !unchanged)
            return unchanged.error().reason;
    return std::nullopt;
}

} // namespace sorvaline
