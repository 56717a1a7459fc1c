#include "scan/ScanRunner.h"

#include "files/WalkPool.h"
#include "scan/ScannedEntries.h"
#include "texts/Copy.h"

#include <QDebug>

#include <condition_variable>
#include <deque>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>

namespace sorvaline {

namespace {

// What one scan shares with its source threads. The threads may outlive the scan (a source that is
// slow to stop), so they hold this, the context and their source by shared ownership; the progress
// callback never leaves the scanning thread.
struct ScanChannel {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<SourceID, ScanResult>> answers;
    bool closed = false;
    std::stop_source stop;

    void deliver(SourceID id, ScanResult result)
    {
        {
            std::lock_guard lock(mutex);
            // An answer after the scan finished is dropped.
            if (closed)
                return;
            answers.emplace_back(id, std::move(result));
        }
        arrived.notify_all();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        arrived.notify_all();
    }
};

ScanResult scanSafely(const ScanSource& source, const ScanContext& context)
{
    try {
        ScanResult result = source.scan(context);
        // The texts name the base folders by their default places; a moved one is named where it is.
        for (ScanItem& item : result.items) {
            item.explanation.what = context.layout.namingFoldersUsed(item.explanation.what, context.home);
            recordScannedEntries(item);
        }
        return result;
    } catch (...) {
        // Sources do not throw; one that does anyway must not take the application down with it.
        ScanResult failed;
        failed.partial = true;
        return failed;
    }
}

} // namespace

// The source threads still running, shared with the threads themselves so that each can say when it ends.
struct ScanRunner::Threads {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::uint64_t, SourceID> running;
    std::vector<std::uint64_t> finished; // ended, not yet joined

    void finish(std::uint64_t worker)
    {
        {
            std::lock_guard lock(mutex);
            running.erase(worker);
            finished.push_back(worker);
        }
        ended.notify_all();
    }
};

ScanRunner::ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources)
    : ScanRunner(std::move(sources), Shutdown{})
{
}

ScanRunner::ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources, Shutdown shutdown)
    : sources_(std::move(sources)), shutdown_(std::move(shutdown)), threads_(std::make_shared<Threads>()),
      pool_(std::make_unique<WalkPool>())
{
    std::set<SourceID> ids;
    for (const auto& source : sources_) {
        if (!source)
            throw std::invalid_argument("ScanRunner: no source given");
        ids.insert(source->id());
    }
    if (ids.size() != sources_.size())
        throw std::invalid_argument("ScanRunner: source ids must be distinct");
}

ScanRunner::~ScanRunner()
{
    cancel();
    std::vector<SourceID> stillRunning;
    {
        std::unique_lock lock(threads_->mutex);
        if (!threads_->ended.wait_for(lock, shutdown_.bound, [&] { return threads_->running.empty(); }))
            for (const auto& [worker, source] : threads_->running)
                stillRunning.push_back(source);
    }
    if (!stillRunning.empty()) {
        try {
            if (shutdown_.overrun) {
                shutdown_.overrun(stillRunning);
            } else {
                for (const SourceID source : stillRunning)
                    qWarning("Scan source %s has not stopped yet; waiting for it.", qPrintable(rawValue(source)));
            }
        } catch (...) {
            // A report that fails must not leave threads behind.
        }
    }
    std::map<std::uint64_t, Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& [id, worker] : workers)
        worker.thread.join();
    // No source is left to walk on them.
    pool_.reset();
}

ScanReport ScanRunner::scan(const ScanContext& context, const Progress& progress)
{
    return scan(context, context.stopToken, progress);
}

ScanReport ScanRunner::scan(const ScanContext& context, std::stop_token stop, const Progress& progress)
{
    joinFinished();

    ScanReport report;
    report.startedAt = QDateTime::currentDateTimeUtc();

    std::vector<std::shared_ptr<const ScanSource>> eligible;
    for (const auto& source : sources_)
        if (context.developerMode || !source->requiresDeveloperMode())
            eligible.push_back(source);

    auto channel = std::make_shared<ScanChannel>();
    auto shared = std::make_shared<ScanContext>(context);
    shared->stopToken = channel->stop.get_token();
    shared->pool = pool_.get();
    if (!shared->measured)
        shared->measured = std::make_shared<MeasureCache>();
    shared->memo = std::make_shared<ScanMemo>();
    // Closed before the stop request, so that a source woken by the stop cannot slip its answer in.
    const auto canceller = [channel] {
        channel->close();
        channel->stop.request_stop();
    };

    std::uint64_t scanID = 0;
    {
        std::lock_guard lock(mutex_);
        scanID = nextScan_++;
        cancellers_.emplace(scanID, canceller);
    }

    // However the scan ends (a progress callback may throw), its sources are told to stop and
    // its canceller leaves the table.
    struct Finish {
        ScanRunner& runner;
        ScanChannel& channel;
        std::uint64_t id;
        ~Finish()
        {
            channel.close();
            channel.stop.request_stop();
            std::lock_guard lock(runner.mutex_);
            runner.cancellers_.erase(id);
        }
    } finish{*this, *channel, scanID};
    // Runs at once when the caller has already stopped.
    const std::stop_callback callerStop(stop, canceller);

    // A source's texts come out in the caller's language override, as they would on its thread.
    const auto locale = Copy::localeOverride();
    for (const auto& source : eligible) {
        if (channel->stop.stop_requested())
            break;
        std::lock_guard lock(mutex_);
        const std::uint64_t workerID = nextWorker_++;
        {
            std::lock_guard running(threads_->mutex);
            threads_->running.emplace(workerID, source->id());
        }
        try {
            std::thread thread([threads = threads_, workerID, channel, shared, source = source, locale]() mutable {
                {
                    const Copy::LocaleOverride language(locale);
                    ScanResult result = scanSafely(*source, *shared);
                    channel->deliver(source->id(), std::move(result));
                }
                // What the scan shared goes before the thread counts as ended.
                channel.reset();
                shared.reset();
                source.reset();
                threads->finish(workerID);
            });
            workers_.emplace(workerID, Worker{std::move(thread), scanID});
        } catch (const std::system_error&) {
            {
                std::lock_guard running(threads_->mutex);
                threads_->running.erase(workerID);
            }
            // No thread to run it on: the source answers as having seen nothing.
            ScanResult failed;
            failed.partial = true;
            channel->deliver(source->id(), std::move(failed));
        }
    }

    std::size_t count = 0;
    while (count < eligible.size()) {
        std::pair<SourceID, ScanResult> answer;
        {
            std::unique_lock lock(channel->mutex);
            channel->arrived.wait(lock, [&] { return !channel->answers.empty() || channel->closed; });
            // After a cancel, the answers already in hand are still taken.
            if (channel->answers.empty())
                break;
            answer = std::move(channel->answers.front());
            channel->answers.pop_front();
        }
        ++count;
        const ScanResult& stored = report.results.insert_or_assign(answer.first, std::move(answer.second)).first->second;
        if (progress)
            progress(answer.first, stored);
    }

    channel->close();
    if (count < eligible.size())
        channel->stop.request_stop();
    else
        joinScan(scanID); // every source has answered, so its thread is at its end

    report.finishedAt = QDateTime::currentDateTimeUtc();
    report.wasInterrupted = count < eligible.size();
    return report;
}

void ScanRunner::joinFinished()
{
    std::vector<std::uint64_t> finished;
    {
        std::lock_guard lock(threads_->mutex);
        finished.swap(threads_->finished);
    }
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        for (const std::uint64_t id : finished)
            if (auto found = workers_.find(id); found != workers_.end()) {
                ended.push_back(std::move(found->second.thread));
                workers_.erase(found);
            }
    }
    for (auto& thread : ended)
        thread.join();
}

void ScanRunner::joinScan(std::uint64_t scanID)
{
    std::vector<std::thread> own;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->second.scan == scanID) {
                own.push_back(std::move(it->second.thread));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& thread : own)
        thread.join();
    joinFinished();
}

void ScanRunner::cancel()
{
    std::map<std::uint64_t, std::function<void()>> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(cancellers_);
    }
    for (auto& [id, canceller] : taken)
        canceller();
}

std::size_t ScanRunner::scansInFlight() const
{
    std::lock_guard lock(mutex_);
    return cancellers_.size();
}

std::size_t ScanRunner::liveSourceThreads() const
{
    std::lock_guard lock(threads_->mutex);
    return threads_->running.size();
}

} // namespace sorvaline
