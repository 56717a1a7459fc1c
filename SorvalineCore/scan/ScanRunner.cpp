#include "scan/ScanRunner.h"

#include "texts/Copy.h"

#include <condition_variable>
#include <deque>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>

namespace sorvaline {

namespace {

// What one scan shares with its source threads. The threads are detached and may outlive the
// scan (a source that never answers), so they hold this, the context and their source by
// shared ownership and nothing else; the progress callback never leaves the scanning thread.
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
        return source.scan(context);
    } catch (...) {
        // Sources do not throw; one that does anyway must not take the application down with it.
        ScanResult failed;
        failed.partial = true;
        return failed;
    }
}

} // namespace

ScanRunner::ScanRunner(std::vector<std::shared_ptr<const ScanSource>> sources) : sources_(std::move(sources))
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

ScanReport ScanRunner::scan(const ScanContext& context, const Progress& progress)
{
    ScanReport report;
    report.startedAt = QDateTime::currentDateTimeUtc();

    std::vector<std::shared_ptr<const ScanSource>> eligible;
    for (const auto& source : sources_)
        if (context.developerMode || !source->requiresDeveloperMode())
            eligible.push_back(source);

    auto channel = std::make_shared<ScanChannel>();
    auto shared = std::make_shared<ScanContext>(context);
    shared->stopToken = channel->stop.get_token();

    std::uint64_t scanID = 0;
    {
        std::lock_guard lock(mutex_);
        scanID = nextScan_++;
        // Closed before the stop request, so that a source woken by the stop cannot slip its answer in.
        cancellers_.emplace(scanID, [channel] {
            channel->close();
            channel->stop.request_stop();
        });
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

    // A source's texts come out in the caller's language override, as they would on its thread.
    const auto locale = Copy::localeOverride();
    for (const auto& source : eligible) {
        try {
            std::thread([channel, shared, source, locale] {
                const Copy::LocaleOverride language(locale);
                ScanResult result = scanSafely(*source, *shared);
                channel->deliver(source->id(), std::move(result));
            }).detach();
        } catch (const std::system_error&) {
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
        report.results.insert_or_assign(answer.first, answer.second);
        if (progress)
            progress(answer.first, answer.second);
    }

    channel->close();
    if (count < eligible.size())
        channel->stop.request_stop();

    report.finishedAt = QDateTime::currentDateTimeUtc();
    report.wasInterrupted = count < eligible.size();
    return report;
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

} // namespace sorvaline
