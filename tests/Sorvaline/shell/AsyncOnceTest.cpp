// The single-flight builder: one build for concurrent callers, kept on success, forgotten on failure.
#include "AppTestMain.h"

#include "async/AsyncOnce.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace sorvaline;

using Built = std::expected<int, QString>;

// A state the test waits for lasts until it acts, so a busy machine only makes it come later.
constexpr int waitLimitMs = 60'000;

namespace {

// Holds a build until the test opens it, and tells when the build has begun.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

} // namespace

class AsyncOnceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void concurrentCallersShareOneBuild()
    {
        AsyncOnce<int, QString> once;
        std::atomic<int> builds = 0;
        Gate release;
        const auto build = [&]() -> std::expected<int, QString> {
            ++builds;
            release.wait();
            return 42;
        };
        std::vector<std::expected<int, QString>> results(8);
        std::vector<std::thread> callers;
        for (std::size_t i = 0; i < results.size(); ++i) {
            callers.emplace_back([&, i] { results[i] = once.value(build); });
        }
        // Every other caller has joined the one build while it is held: a started thread may not be
        // inside yet, however long ago it started.
        QTRY_COMPARE_WITH_TIMEOUT(builds.load(), 1, waitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(once.waiting(), results.size() - 1, waitLimitMs);
        release.open();
        for (auto& t : callers)
            t.join();
        QCOMPARE(builds.load(), 1);
        for (const auto& r : results)
            QCOMPARE(r, Built(42));
        // Kept for good: later callers never build again.
        QCOMPARE(once.value([]() -> std::expected<int, QString> { return 7; }), Built(42));
    }

    void waitersOfAFailedBuildShareItsErrorAndTheNextCallBuildsAfresh()
    {
        AsyncOnce<int, QString> once;
        Gate release;
        std::atomic<bool> started = false;
        std::expected<int, QString> starterResult, joinerResult;
        std::thread starter([&] {
            starterResult = once.value([&]() -> std::expected<int, QString> {
                started = true;
                release.wait();
                return std::unexpected(QStringLiteral("manifest unreadable"));
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), waitLimitMs);
        std::atomic<bool> joinerBuilt = false;
        std::thread joiner([&] {
            joinerResult = once.value([&]() -> std::expected<int, QString> {
                joinerBuilt = true;
                return 1;
            });
        });
        // The joiner waits on the build that is about to fail.
        QTRY_COMPARE_WITH_TIMEOUT(once.waiting(), std::size_t(1), waitLimitMs);
        release.open();
        starter.join();
        joiner.join();
        QVERIFY(!joinerBuilt.load());
        QCOMPARE(starterResult.error(), QStringLiteral("manifest unreadable"));
        QCOMPARE(joinerResult.error(), QStringLiteral("manifest unreadable"));

        int builds = 0;
        const auto repaired = [&]() -> std::expected<int, QString> { ++builds; return 5; };
        QCOMPARE(once.value(repaired), Built(5));
        QCOMPARE(once.value(repaired), Built(5));
        QCOMPARE(builds, 1);
    }

    void aThrowingBuildReachesItsCallerAndIsForgotten()
    {
        AsyncOnce<int, QString> once;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 once.value([]() -> std::expected<int, QString> { throw std::runtime_error("boom"); }));
        QCOMPARE(once.value([]() -> std::expected<int, QString> { return 3; }), Built(3));
    }
};

SORVALINE_APP_TEST_MAIN(AsyncOnceTest)
#include "AsyncOnceTest.moc"
