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
        std::atomic<int> arrived = 0;
        const auto build = [&]() -> std::expected<int, QString> {
            ++builds;
            release.wait();
            return 42;
        };
        std::vector<std::expected<int, QString>> results(8);
        std::vector<std::thread> callers;
        for (std::size_t i = 0; i < results.size(); ++i) {
            callers.emplace_back([&, i] {
                ++arrived;
                results[i] = once.value(build);
            });
        }
        // Every caller is inside value() (or about to be) while the one build is held.
        QTRY_COMPARE(arrived.load(), 8);
        QTRY_COMPARE(builds.load(), 1);
        QTest::qWait(50);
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
        QTRY_VERIFY(started.load());
        std::atomic<bool> joinerBuilt = false;
        std::atomic<bool> joinerArrived = false;
        std::thread joiner([&] {
            joinerArrived = true;
            joinerResult = once.value([&]() -> std::expected<int, QString> {
                joinerBuilt = true;
                return 1;
            });
        });
        QTRY_VERIFY(joinerArrived.load());
        // Long enough for the joiner to be waiting on the build that is about to fail.
        QTest::qWait(200);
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
