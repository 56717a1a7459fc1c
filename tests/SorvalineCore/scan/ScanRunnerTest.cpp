/*
 * Drives ScanRunner through the life of a scan: which sources it asks, how answers reach the
 * progress callback and the report, how a cancel or a caller's stop token cuts the scan short, and
 * what becomes of the source threads afterwards. The sources are fakes that can block on a Gate,
 * so the test decides when an answer comes. A ProgressLog tells the test that an answer has
 * arrived, and an Attendance that a thread is inside a source. Since scan blocks its caller, tests
 * that must act meanwhile run it through std::async.
 */
#include "scan/ScanRunner.h"
#include "texts/Copy.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace sorvaline;

namespace {

// Holds a source's answer back until the test lets it go; a source may also give up when its
// scan is stopped.
struct Gate {
    std::mutex mutex;
    // The _any variant is needed because its wait can take a stop token.
    std::condition_variable_any changed;
    bool open = false;
    bool sawStop = false;

    // The gate never closes again, so release may come before the source arrives: pass then finds
    // open set and goes straight through.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    // Blocks the source until release or, if it honours stops, until its token fires. A source
    // that does not honour them can be freed by release alone.
    void pass(std::stop_token token, bool honoursStop)
    {
        std::unique_lock lock(mutex);
        if (honoursStop) {
            // This wait ends either because the gate opened or because a stop was requested, so
            // the next line has to tell the two apart.
            changed.wait(lock, token, [&] { return open; });
            // An open gate wins: a stop that comes after the release is not recorded as one that
            // ended the wait.
            sawStop = token.stop_requested() && !open;
            lock.unlock();
            // Wakes waitStopped, which watches sawStop on the same condition variable.
            changed.notify_all();
        } else {
            changed.wait(lock, [&] { return open; });
        }
    }
    // Gives false after a minute instead of hanging, so a source that was never stopped shows up
    // as a failed expectation.
    bool waitStopped()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return sawStop; });
    }
};

// Answers with its own id as the single error text, so a test can tell whose result it got.
// Without a gate it answers at once.
class FakeSource : public ScanSource {
public:
    FakeSource(SourceID id, bool developer, std::shared_ptr<Gate> gate = {}, bool honoursStop = true)
        : id_(id), developer_(developer), gate_(std::move(gate)), honoursStop_(honoursStop)
    {
    }
    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return developer_; }
    ScanResult scan(const ScanContext& context) const override
    {
        // Counted before the gate, so a source that was started but never answered still shows up.
        ++calls;
        if (gate_)
            gate_->pass(context.stopToken, honoursStop_);
        ScanResult result;
        result.errors.push_back(rawValue(id_));
        return result;
    }
    // Mutable because scan is const, and atomic because two scans may call the same source from
    // different threads.
    mutable std::atomic<int> calls = 0;

private:
    SourceID id_;
    bool developer_;
    std::shared_ptr<Gate> gate_;
    bool honoursStop_;
};

// Answers with the language its texts would come out in.
class LanguageSource : public ScanSource {
public:
    SourceID id() const override { return SourceID::logs; }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext&) const override
    {
        ScanResult result;
        // Read where the source runs, so the answer shows whether the language of the thread that
        // called the runner was carried over to it.
        const auto locale = Copy::localeOverride();
        result.errors.push_back(locale ? locale->name() : QStringLiteral("none"));
        return result;
    }
};

// Answers with one item whose text names the cache folder by its default place.
class CacheTextSource : public ScanSource {
public:
    SourceID id() const override { return SourceID::appCaches; }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext&) const override
    {
        ScanItem item;
        item.id = QStringLiteral("appCaches.example");
        item.explanation.what = QStringLiteral("Temporary files that an app keeps in your ~/.cache folder.");
        ScanResult result;
        result.items.push_back(item);
        return result;
    }
};

// Never returns a result, so whatever the report holds for it was made by the runner.
class ThrowingSource : public ScanSource {
public:
    SourceID id() const override { return SourceID::logs; }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext&) const override { throw std::runtime_error("broken"); }
};

// Progress calls as they happen, with a way to wait for the n-th.
struct ProgressLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SourceID> ids;

    // The callback keeps a pointer to this log, so the log has to outlive the scan it is given to.
    ScanRunner::Progress callback()
    {
        return [this](SourceID id, const ScanResult&) {
            {
                std::lock_guard lock(mutex);
                ids.push_back(id);
            }
            changed.notify_all();
        };
    }
    // The count is a running total: a wait for 2 after a wait for 1 needs one more answer. There
    // is no time limit.
    void waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ids.size() >= count; });
    }
    // Gives a copy made under the lock, since a scan may still be adding ids.
    std::vector<SourceID> seen()
    {
        std::lock_guard lock(mutex);
        return ids;
    }
};

ScanContext contextWith(bool developerMode)
{
    ScanContext context;
    context.home = "/nonexistent-home";
    context.developerMode = developerMode;
    return context;
}

// The ids come in the order the report keeps them, not in the order of arrival or of the sources
// given to the runner. Expected lists in the tests below follow the report's order.
std::vector<SourceID> idsOf(const ScanReport& report)
{
    std::vector<SourceID> ids;
    for (const auto& [id, result] : report.results)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(ScanRunner, DeveloperModeDecidesWhichSourcesAreAsked)
{
    auto plain = std::make_shared<FakeSource>(SourceID::logs, false);
    auto developer = std::make_shared<FakeSource>(SourceID::xcode, true);
    auto other = std::make_shared<FakeSource>(SourceID::tempFiles, false);
    ScanRunner runner({plain, developer, other});

    const auto off = runner.scan(contextWith(false));
    EXPECT_EQ(idsOf(off), (std::vector<SourceID>{SourceID::logs, SourceID::tempFiles}));
    EXPECT_FALSE(off.wasInterrupted);
    // The source is not merely left out of the report: it was never called.
    EXPECT_EQ(developer->calls, 0);
    EXPECT_EQ(off.results.at(SourceID::logs).errors, std::vector<QString>{QStringLiteral("logs")});

    const auto on = runner.scan(contextWith(true));
    // The report lists xcode first although logs was given to the runner first.
    EXPECT_EQ(idsOf(on), (std::vector<SourceID>{SourceID::xcode, SourceID::logs, SourceID::tempFiles}));
    EXPECT_EQ(developer->calls, 1);
    EXPECT_LE(on.startedAt, on.finishedAt);
}

// Every source's texts name a moved base folder where the scan's layout keeps it.
TEST(ScanRunner, ItemTextsNameTheBaseFoldersTheLayoutUses)
{
    ScanRunner runner({std::make_shared<CacheTextSource>()});
    ScanContext context = contextWith(false);
    context.home = "/home/u";
    context.layout = PlatformLayout::forLinux(context.home, "/", {{"XDG_CACHE_HOME", "/srv/cache"}});
    // The source writes "~/.cache" without looking at the context, so the changed text can only
    // come from the runner working on the answer afterwards.
    const auto report = runner.scan(context);
    ASSERT_EQ(report.results.at(SourceID::appCaches).items.size(), 1u);
    EXPECT_EQ(report.results.at(SourceID::appCaches).items.front().explanation.what,
              QStringLiteral("Temporary files that an app keeps in your /srv/cache folder."));
}

TEST(ScanRunner, NothingEligibleReturnsAnEmptyCompleteReport)
{
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::xcode, true), std::make_shared<FakeSource>(SourceID::docker, true)});
    ProgressLog log;
    // Both sources need developer mode and it is off here. A scan with nobody to ask counts as
    // complete, and the progress callback is not called.
    const auto report = runner.scan(contextWith(false), log.callback());
    EXPECT_TRUE(report.results.empty());
    EXPECT_FALSE(report.wasInterrupted);
    EXPECT_TRUE(log.seen().empty());
}

TEST(ScanRunner, ProgressFollowsArrivalOrder)
{
    // One gate per source, so the answers can be let out one at a time.
    auto gateA = std::make_shared<Gate>(), gateB = std::make_shared<Gate>(), gateC = std::make_shared<Gate>();
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false, gateA),
                       std::make_shared<FakeSource>(SourceID::cursor, false, gateB),
                       std::make_shared<FakeSource>(SourceID::logs, false, gateC)});
    ProgressLog log;
    auto scan = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), log.callback()); });
    gateC->release();
    // Waiting for this answer before opening the next gate fixes the arrival order as logs, codex,
    // cursor, while the sources were given as codex, cursor, logs.
    log.waitFor(1);
    gateA->release();
    log.waitFor(2);
    gateB->release();
    const auto report = scan.get();
    EXPECT_EQ(log.seen(), (std::vector<SourceID>{SourceID::logs, SourceID::codex, SourceID::cursor}));
    EXPECT_EQ(report.results.size(), 3u);
    EXPECT_FALSE(report.wasInterrupted);
}

TEST(ScanRunner, CancelAfterSomeAnswersKeepsThemAndStopsTheRest)
{
    std::vector<std::shared_ptr<Gate>> gates;
    std::vector<std::shared_ptr<const ScanSource>> sources;
    for (const auto id : {SourceID::codex, SourceID::cursor, SourceID::logs, SourceID::docker, SourceID::xcode}) {
        gates.push_back(std::make_shared<Gate>());
        sources.push_back(std::make_shared<FakeSource>(id, false, gates.back()));
    }
    ScanRunner runner(sources);
    ProgressLog log;
    auto scan = std::async(std::launch::async, [&] { return runner.scan(contextWith(true), log.callback()); });
    // Gate 1 belongs to cursor and gate 3 to docker. The sources at 0, 2 and 4, which are codex,
    // logs and xcode, stay held until the cancel.
    gates[1]->release();
    gates[3]->release();
    // Both answers must be in before the cancel, or the report could come back without them.
    log.waitFor(2);
    runner.cancel();
    const auto report = scan.get();

    EXPECT_TRUE(report.wasInterrupted);
    EXPECT_EQ(idsOf(report), (std::vector<SourceID>{SourceID::cursor, SourceID::docker}));
    // The outstanding sources were asked to stop through their context.
    for (const std::size_t i : {0u, 2u, 4u}) {
        // The scan can return before a stopped source has noticed, so this waits for the flag
        // instead of reading it. A source that reaches its gate only after the stop sets it too,
        // as a wait on an already stopped token returns at once.
        EXPECT_TRUE(gates[i]->waitStopped()) << i;
    }
    EXPECT_EQ(runner.scansInFlight(), 0u);
}

TEST(ScanRunner, CancelOnceEverySourceAnsweredIsNoInterruption)
{
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false), std::make_shared<FakeSource>(SourceID::logs, false)});
    std::size_t calls = 0;
    const auto report = runner.scan(contextWith(false), [&](SourceID, const ScanResult&) {
        // Cancels from inside the progress call for the second of two answers. The runner has to
        // bear a cancel from its own callback, and with both answers in there is nothing left to
        // interrupt.
        if (++calls == 2)
            runner.cancel();
    });
    EXPECT_FALSE(report.wasInterrupted);
    EXPECT_EQ(report.results.size(), 2u);
}

TEST(ScanRunner, ASourceThatNeverAnswersHoldsTheScanOnlyUntilCancel)
{
    auto stuck = std::make_shared<Gate>();
    // codex ignores its stop, so only the gate can end its thread; logs has no gate and answers
    // straight away.
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false, stuck, /*honoursStop=*/false),
                       std::make_shared<FakeSource>(SourceID::logs, false)});
    ProgressLog log;
    std::atomic<bool> returned = false;
    auto scan = std::async(std::launch::async, [&] {
        auto report = runner.scan(contextWith(false), log.callback());
        returned = true;
        return report;
    });
    // Once logs has answered, the scan is known to be under way and waiting for codex alone.
    log.waitFor(1);
    // The stuck source is held by the gate, so the scan cannot have finished.
    EXPECT_FALSE(returned);
    EXPECT_EQ(runner.scansInFlight(), 1u);

    runner.cancel();
    // Returns while codex is still held at its gate: a cancelled scan does not wait for its source
    // threads. The runner's destructor does, so the release below has to come before the end of
    // the test.
    const auto report = scan.get();
    EXPECT_TRUE(report.wasInterrupted);
    EXPECT_EQ(idsOf(report), std::vector<SourceID>{SourceID::logs});

    // Its late answer goes nowhere; the thread ends on its own.
    stuck->release();
}

TEST(ScanRunner, OneCancelEndsEveryScanInFlight)
{
    // Both scans use the one codex source and so block on the same gate.
    auto gate = std::make_shared<Gate>();
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false, gate),
                       std::make_shared<FakeSource>(SourceID::logs, false)});
    ProgressLog first, second;
    auto scanOne = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), first.callback()); });
    auto scanTwo = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), second.callback()); });
    // The first answer in either log is from logs. After both waits the two scans are running and
    // held by codex, so counting them is not a race.
    first.waitFor(1);
    second.waitFor(1);
    ASSERT_EQ(runner.scansInFlight(), 2u);

    // Takes no argument that picks a scan: it ends whatever is in flight on this runner.
    runner.cancel();
    const auto one = scanOne.get();
    const auto two = scanTwo.get();
    EXPECT_TRUE(one.wasInterrupted);
    EXPECT_TRUE(two.wasInterrupted);
    EXPECT_EQ(idsOf(one), std::vector<SourceID>{SourceID::logs});
    EXPECT_EQ(idsOf(two), std::vector<SourceID>{SourceID::logs});
    EXPECT_EQ(runner.scansInFlight(), 0u);
}

TEST(ScanRunner, RepeatedSourceIdsAreRefused)
{
    // The constructor itself throws. The ids clash even though just one of the two sources needs
    // developer mode, so the check covers the sources as given, not those a scan would ask.
    EXPECT_THROW(ScanRunner({std::make_shared<FakeSource>(SourceID::logs, false), std::make_shared<FakeSource>(SourceID::logs, true)}),
                 std::invalid_argument);
}

TEST(ScanRunner, ASourceThatThrowsAnswersAsPartial)
{
    ScanRunner runner({std::make_shared<ThrowingSource>(), std::make_shared<FakeSource>(SourceID::codex, false)});
    const auto report = runner.scan(contextWith(false));
    // The exception is turned into a partial result without items, which counts as an answer. The
    // scan is therefore complete, not interrupted.
    EXPECT_FALSE(report.wasInterrupted);
    ASSERT_TRUE(report.results.contains(SourceID::logs));
    EXPECT_TRUE(report.results.at(SourceID::logs).partial);
    EXPECT_TRUE(report.results.at(SourceID::logs).items.empty());
}

TEST(ScanRunner, SourcesProduceTheirTextsInTheCallersLanguage)
{
    ScanRunner runner({std::make_shared<LanguageSource>()});
    EXPECT_EQ(runner.scan(contextWith(false)).results.at(SourceID::logs).errors, std::vector<QString>{QStringLiteral("none")});
    // The override lasts until the end of the test. The scan above ran before it and answered
    // "none"; the same runner now answers "de_DE", so the language is taken at the time of the
    // scan and not when the runner is built.
    const Copy::LocaleOverride german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(runner.scan(contextWith(false)).results.at(SourceID::logs).errors, std::vector<QString>{QStringLiteral("de_DE")});
}

namespace {

// Counts the source threads inside a scan, and those that saw their stop.
// Who is inside a source's scan, with a way to wait until enough are: a thread that has been started
// is not yet inside, however long ago it was started.
struct Attendance {
    std::mutex mutex;
    std::condition_variable changed;
    // Goes up and down as threads come and go, while sawStop only grows.
    int inside = 0;
    int sawStop = 0;

    void enter()
    {
        {
            std::lock_guard lock(mutex);
            ++inside;
        }
        changed.notify_all();
    }
    // Both numbers change under one lock, so a reader who sees a thread gone also sees whether it
    // was stopped.
    void leave(bool stopped)
    {
        {
            std::lock_guard lock(mutex);
            --inside;
            sawStop += stopped ? 1 : 0;
        }
        changed.notify_all();
    }
    bool waitUntilInside(int count)
    {
        std::unique_lock lock(mutex);
        // Asks for at least the count: threads that enter in quick succession could pass an exact
        // number before this one wakes.
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return inside >= count; });
    }
    int insideNow()
    {
        std::lock_guard lock(mutex);
        return inside;
    }
    int stoppedSeen()
    {
        std::lock_guard lock(mutex);
        return sawStop;
    }
};

// Wraps another source and records when a thread enters and leaves its scan. The id and the
// developer mode answer pass through, so the runner treats it like the source inside.
class CountedSource : public ScanSource {
public:
    CountedSource(std::shared_ptr<const ScanSource> inner, std::shared_ptr<Attendance> attendance)
        : inner_(std::move(inner)), attendance_(std::move(attendance))
    {
    }
    SourceID id() const override { return inner_->id(); }
    bool requiresDeveloperMode() const override { return inner_->requiresDeveloperMode(); }
    ScanResult scan(const ScanContext& context) const override
    {
        // Has to come before the inner scan, which may block at its gate, so that a thread held
        // there is seen as inside.
        attendance_->enter();
        ScanResult result = inner_->scan(context);
        // The token is read after the inner scan has returned, so a stop is counted even if the
        // inner source ignored it.
        attendance_->leave(context.stopToken.stop_requested());
        return result;
    }

private:
    std::shared_ptr<const ScanSource> inner_;
    std::shared_ptr<Attendance> attendance_;
};

} // namespace

TEST(ScanRunner, ACallersStopEndsOnlyItsOwnScan)
{
    auto gate = std::make_shared<Gate>();
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false, gate),
                       std::make_shared<FakeSource>(SourceID::logs, false)});
    // The scans share the runner, the codex source and its gate, but each has a stop source of its
    // own.
    std::stop_source stopOne, stopTwo;
    ProgressLog first, second;
    auto scanOne = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), stopOne.get_token(), first.callback()); });
    auto scanTwo = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), stopTwo.get_token(), second.callback()); });
    // With logs in from both scans, codex is the one answer either still lacks.
    first.waitFor(1);
    second.waitFor(1);

    stopOne.request_stop();
    const auto one = scanOne.get();
    EXPECT_TRUE(one.wasInterrupted);
    EXPECT_EQ(idsOf(one), std::vector<SourceID>{SourceID::logs});
    // The other scan did not notice the first one's stop and is still waiting for codex.
    EXPECT_EQ(runner.scansInFlight(), 1u);

    // Lets the second scan finish normally; its report then holds both sources, with codex's
    // answer whole.
    gate->release();
    const auto two = scanTwo.get();
    EXPECT_FALSE(two.wasInterrupted);
    EXPECT_EQ(idsOf(two), (std::vector<SourceID>{SourceID::codex, SourceID::logs}));
    EXPECT_EQ(two.results.at(SourceID::codex).errors, std::vector<QString>{QStringLiteral("codex")});
}

TEST(ScanRunner, TheContextsStopTokenIsTheCallersByDefault)
{
    auto gate = std::make_shared<Gate>();
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false, gate),
                       std::make_shared<FakeSource>(SourceID::logs, false)});
    std::stop_source stop;
    ScanContext context = contextWith(false);
    // The scan call below passes no token of its own, so the runner has to take this one from the
    // context.
    context.stopToken = stop.get_token();
    ProgressLog log;
    auto scan = std::async(std::launch::async, [&] { return runner.scan(context, log.callback()); });
    log.waitFor(1);
    stop.request_stop();
    const auto report = scan.get();
    EXPECT_TRUE(report.wasInterrupted);
    EXPECT_EQ(idsOf(report), std::vector<SourceID>{SourceID::logs});
}

TEST(ScanRunner, AnAlreadyStoppedScanStartsNoSource)
{
    auto source = std::make_shared<FakeSource>(SourceID::logs, false);
    ScanRunner runner({source});
    std::stop_source stop;
    // The stop comes before the scan begins. The runner has to look at the token before it starts
    // a thread, which the zero calls below confirm.
    stop.request_stop();
    const auto report = runner.scan(contextWith(false), stop.get_token());
    EXPECT_TRUE(report.wasInterrupted);
    EXPECT_TRUE(report.results.empty());
    EXPECT_EQ(source->calls, 0);
    EXPECT_EQ(runner.scansInFlight(), 0u);
}

TEST(ScanRunner, AFinishedScanLeavesNoSourceThreadRunning)
{
    ScanRunner runner({std::make_shared<FakeSource>(SourceID::codex, false), std::make_shared<FakeSource>(SourceID::logs, false)});
    // Three rounds on the same runner, so threads left behind by one scan would show up in the
    // next count too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runner.scan(contextWith(false)).results.size(), 2u);
        // Read straight after scan returns: a complete scan has let its threads go by then, unlike
        // a cancelled one, whose threads may outlive it.
        EXPECT_EQ(runner.liveSourceThreads(), 0u);
    }
}

TEST(ScanRunner, DestroyingTheRunnerEndsTheThreadsOfAStoppedScan)
{
    auto attendance = std::make_shared<Attendance>();
    std::vector<std::shared_ptr<Gate>> gates;
    std::vector<std::shared_ptr<const ScanSource>> sources;
    for (const auto id : {SourceID::codex, SourceID::cursor, SourceID::logs}) {
        gates.push_back(std::make_shared<Gate>());
        sources.push_back(std::make_shared<CountedSource>(std::make_shared<FakeSource>(id, false, gates.back()), attendance));
    }
    {
        // The runner lives in this inner block so that its destructor has run before the
        // attendance is checked. The three gates stay shut, so only the stop can end the sources.
        ScanRunner runner(sources);
        std::stop_source stop;
        auto scan = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), stop.get_token()); });
        // Without this wait the stop could come before a thread was inside its source, and fewer
        // than three would be counted below.
        EXPECT_TRUE(attendance->waitUntilInside(3));
        stop.request_stop();
        EXPECT_TRUE(scan.get().wasInterrupted);
    }
    // Holds only if the destructor waited for the threads, as the scan itself may return earlier.
    EXPECT_EQ(attendance->insideNow(), 0);
    EXPECT_EQ(attendance->stoppedSeen(), 3);
}

TEST(ScanRunner, ASourceSlowToStopIsReportedAndStillWaitedFor)
{
    auto attendance = std::make_shared<Attendance>();
    auto stuck = std::make_shared<Gate>();
    // Declared outside the block because the overrun callback fills it while the runner is being
    // destroyed.
    std::vector<SourceID> reported;
    {
        ScanRunner::Shutdown shutdown;
        // After 20 ms of waiting for its threads the runner calls overrun with the ids still
        // running, and then goes on waiting until they end.
        shutdown.bound = std::chrono::milliseconds(20);
        shutdown.overrun = [&](const std::vector<SourceID>& stillRunning) {
            reported = stillRunning;
            // Still inside: the runner has not let the thread go.
            EXPECT_EQ(attendance->insideNow(), 1);
            // codex ignores its stop, so without opening the gate here the destructor would wait
            // for ever.
            stuck->release();
        };
        ScanRunner runner({std::make_shared<CountedSource>(std::make_shared<FakeSource>(SourceID::codex, false, stuck, /*honoursStop=*/false), attendance),
                           std::make_shared<FakeSource>(SourceID::logs, false)},
                          shutdown);
        ProgressLog log;
        auto scan = std::async(std::launch::async, [&] { return runner.scan(contextWith(false), log.callback()); });
        log.waitFor(1);
        // The other source's answer says nothing of whether the slow source's thread has begun.
        EXPECT_TRUE(attendance->waitUntilInside(1));
        // The answered source's thread may still be on its way out after its answer arrived; once out it
        // stays out, so looking again until then misses nothing.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The count has to fall to codex's thread alone before the cancel, or the exact count
        // afterwards could still include the thread of logs. The time limit keeps a failure from
        // hanging the test.
        while (runner.liveSourceThreads() > 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runner.cancel();
        EXPECT_TRUE(scan.get().wasInterrupted);
        // The scan has returned, yet codex's thread is still held and is left for the destructor
        // to deal with.
        EXPECT_EQ(runner.liveSourceThreads(), 1u);
    }
    // Only codex is named: logs had finished long before the shutdown.
    EXPECT_EQ(reported, std::vector<SourceID>{SourceID::codex});
    EXPECT_EQ(attendance->insideNow(), 0);
}
