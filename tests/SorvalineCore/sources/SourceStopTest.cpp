#include "EverydayFixtures.h"

#include "scan/ScanRunner.h"
#include "sources/AppCachesSource.h"
#include "sources/BrowserCachesSource.h"
#include "sources/LogsSource.h"
#include "sources/MeasurePath.h"
#include "sources/SystemDataSource.h"
#include "sources/TempFilesSource.h"
#include "system/TreeReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto readDelay = 2ms;

// What one source's thread did: how many entries it read, whether it is still inside its scan, and
// whether it saw its stop.
struct Probe {
    std::atomic<int> reads = 0;
    std::atomic<int> inside = 0;
    std::atomic<bool> sawStop = false;
};

// A real source whose every entry read is slowed down on its own thread, so that a stop lands while
// it is measuring.
class SlowedSource : public ScanSource {
public:
    SlowedSource(std::shared_ptr<const ScanSource> inner, std::shared_ptr<Probe> probe)
        : inner_(std::move(inner)), probe_(std::move(probe))
    {
    }
    SourceID id() const override { return inner_->id(); }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext& context) const override
    {
        ++probe_->inside;
        MeasureFaults faults;
        faults.statEntry = [probe = probe_](const fs::path&, struct stat&) {
            ++probe->reads;
            std::this_thread::sleep_for(readDelay);
            return 0;
        };
        ScanResult result;
        {
            const MeasureFaults::Scope scope(std::move(faults));
            result = inner_->scan(context);
        }
        probe_->sawStop = context.stopToken.stop_requested();
        --probe_->inside;
        return result;
    }

private:
    std::shared_ptr<const ScanSource> inner_;
    std::shared_ptr<Probe> probe_;
};

// The live reader, each inspection slowed and counted like the measurer's reads.
TreeReader slowReader(std::shared_ptr<Probe> probe)
{
    const TreeReader live = TreeReader::live();
    return TreeReader{[probe, inspect = live.inspect](const fs::path& path) {
                          ++probe->reads;
                          std::this_thread::sleep_for(readDelay);
                          return inspect(path);
                      },
                      live.list};
}

// Far more entries than can be read before the stop.
void makeLargeTree(const TempDir& home, const fs::path& rel)
{
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 100; ++file)
            home.writeFile(rel / ("d" + std::to_string(folder)) / ("f" + std::to_string(file)));
}

} // namespace

TEST(SourceStop, AStopInTheMiddleOfMeasuringEndsEverySourceThread)
{
    TempDir home;
    const fs::path userTemp = home.makeDir("tmp");
    struct Case {
        const char* name;
        fs::path tree;
        std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    };
    std::vector<Case> cases{
        {"logs", "Library/Logs/big"},
        {"appCaches", "Library/Caches/com.example.big"},
        {"browserCaches", "Library/Caches/Google/Chrome/big"},
        {"systemData", "Library/Application Support/big"},
        {"tempFiles", "tmp/big"},
    };
    for (const Case& c : cases)
        makeLargeTree(home, c.tree);
    const int entriesPerTree = 40 * 101;

    std::vector<std::shared_ptr<const ScanSource>> sources{
        std::make_shared<SlowedSource>(std::make_shared<LogsSource>(), cases[0].probe),
        std::make_shared<SlowedSource>(std::make_shared<AppCachesSource>(), cases[1].probe),
        std::make_shared<SlowedSource>(std::make_shared<BrowserCachesSource>(), cases[2].probe),
        std::make_shared<SlowedSource>(std::make_shared<SystemDataSource>(), cases[3].probe),
        std::make_shared<SlowedSource>(
            std::make_shared<TempFilesSource>(SourceID::tempFiles, false, slowReader(cases[4].probe)), cases[4].probe),
    };
    const ScanContext context = contextFor(home.path(), std::make_shared<FakeProcessInspector>(),
                                           std::make_shared<FakeShell>(),
                                           RegenerableRoots{home.path(), userTemp, std::nullopt});

    std::vector<int> readsAtStop;
    {
        ScanRunner runner(sources);
        std::stop_source stop;
        auto scan = std::async(std::launch::async, [&] { return runner.scan(context, stop.get_token()); });
        for (const Case& c : cases) {
            for (int tries = 0; c.probe->reads < 20 && tries < 20'000; ++tries)
                std::this_thread::sleep_for(1ms);
            ASSERT_GE(c.probe->reads, 20) << c.name;
        }

        stop.request_stop();
        for (const Case& c : cases)
            readsAtStop.push_back(c.probe->reads);
        EXPECT_TRUE(scan.get().wasInterrupted);
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Probe& probe = *cases[i].probe;
        EXPECT_EQ(probe.inside, 0) << cases[i].name;
        EXPECT_TRUE(probe.sawStop) << cases[i].name;
        // A read already past its stop check may still finish; nothing after it starts.
        EXPECT_LE(probe.reads - readsAtStop[i], 1) << cases[i].name;
        EXPECT_LT(probe.reads, entriesPerTree) << cases[i].name;
    }
}

namespace {

std::size_t threadsOfThisProcess()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Measures one tree as a source does, and notes whether the scan gave it threads to measure on.
class MeasuringSource : public ScanSource {
public:
    explicit MeasuringSource(fs::path tree) : tree_(std::move(tree)) {}
    SourceID id() const override { return SourceID::logs; }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext& context) const override
    {
        hadPool = context.pool != nullptr;
        bytes = measurePath(tree_, context).allocatedBytes;
        return ScanResult::empty();
    }

    mutable std::atomic<bool> hadPool = false;
    mutable std::atomic<std::int64_t> bytes = 0;

private:
    fs::path tree_;
};

} // namespace

TEST(SourceStop, TheThreadsSourcesMeasureOnEndWithTheRunner)
{
    TempDir home;
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 10; ++file)
            home.writeFile(fs::path("big") / ("d" + std::to_string(folder)) / ("f" + std::to_string(file)), "some bytes");
    const std::size_t before = threadsOfThisProcess();
    // Outside a scan, measuring stays on the calling thread: no pool is started behind its back.
    const std::int64_t expected = measurePath(home.path() / "big", std::stop_token()).allocatedBytes;
    EXPECT_GT(expected, 0);
    EXPECT_EQ(threadsOfThisProcess(), before);
    auto source = std::make_shared<MeasuringSource>(home.path() / "big");
    const ScanContext context = contextFor(home.path());

    {
        ScanRunner runner({source});
        EXPECT_FALSE(runner.scan(context).wasInterrupted);
        EXPECT_TRUE(source->hadPool);
        EXPECT_EQ(source->bytes, expected);
        // Every source thread is joined once its scan is done; what is left is the runner's measuring pool.
        EXPECT_GT(threadsOfThisProcess(), before);
    }
    // A joined thread leaves the task list some time after its join returns, later on a busy machine;
    // once gone it stays gone, so looking again until then misses nothing.
    std::size_t after = threadsOfThisProcess();
    for (const auto until = std::chrono::steady_clock::now() + 1min;
         after > before && std::chrono::steady_clock::now() < until; after = threadsOfThisProcess())
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(after, before);
}
