/*
 * Checks that a scan's memo works a value out once per key and type, hands the same object to all
 * who ask, and keeps a failure the way it keeps a value. Two tests drive the memo directly, one
 * from eight threads and one with a function that throws. The last goes through ScanRunner, where
 * three sources share one counter and a whole scan may raise it by just one.
 */
#include "scan/ScanMemo.h"
#include "scan/ScanRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace sorvaline;

namespace {

// Counts, through the scan's memo, how many times the sources of one scan worked the value out.
class CountingSource : public ScanSource {
public:
    CountingSource(SourceID id, std::shared_ptr<std::atomic<int>> made) : id_(id), made_(std::move(made)) {}
    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return false; }
    ScanResult scan(const ScanContext& context) const override
    {
        ScanResult result;
        if (!context.memo)
            return result;
        const auto value = context.memo->once<int>("value", [this] {
            // The pause leaves time for the other sources to ask while the value is still being
            // made.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return ++*made_;
        });
        result.errors.push_back(QString::number(*value));
        return result;
    }

private:
    SourceID id_;
    std::shared_ptr<std::atomic<int>> made_;
};

} // namespace

TEST(ScanMemo, ManyAskingAtOnceGetOneValueMadeOnce)
{
    ScanMemo memo;
    std::atomic<int> made = 0;
    std::vector<std::shared_ptr<const std::vector<int>>> answers(8);
    {
        // The threads join at the closing brace, so the answers are read below only after all
        // eight slots are written.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < answers.size(); ++i)
            threads.emplace_back([&, i] {
                answers[i] = memo.once<std::vector<int>>("walk", [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return std::vector<int>(3, ++made);
                });
            });
    }
    EXPECT_EQ(made, 1);
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer);
        // Compares addresses, not contents: callers share one vector rather than equal copies.
        EXPECT_EQ(answer.get(), answers.front().get());
        EXPECT_EQ(*answer, std::vector<int>(3, 1));
    }
    // Another key, or the same key for another type, is worked out on its own.
    EXPECT_EQ(*memo.once<std::vector<int>>("other", [] { return std::vector<int>{7}; }), std::vector<int>{7});
    EXPECT_EQ(*memo.once<int>("walk", [] { return 5; }), 5);
}

TEST(ScanMemo, AFailureReachesEveryCaller)
{
    ScanMemo memo;
    std::atomic<int> tries = 0;
    const std::function<int()> failing = [&]() -> int {
        ++tries;
        throw std::runtime_error("unreadable");
    };
    EXPECT_THROW(memo.once<int>("x", failing), std::runtime_error);
    EXPECT_THROW(memo.once<int>("x", failing), std::runtime_error);
    // The second call threw the stored failure without running the function again.
    EXPECT_EQ(tries, 1);
}

TEST(ScanMemo, TheSourcesOfOneScanShareAValueAndEachScanWorksItOutAgain)
{
    auto made = std::make_shared<std::atomic<int>>(0);
    ScanRunner runner({std::make_shared<CountingSource>(SourceID::logs, made),
                       std::make_shared<CountingSource>(SourceID::appCaches, made),
                       std::make_shared<CountingSource>(SourceID::tempFiles, made)});
    for (int scan = 1; scan <= 2; ++scan) {
        const ScanReport report = runner.scan(ScanContext{});
        ASSERT_EQ(report.results.size(), 3u);
        // The first scan takes the counter from 0 to 1 and its three sources all report 1; the
        // second starts with a fresh memo, so they all report 2.
        for (const auto& [id, result] : report.results)
            EXPECT_EQ(result.errors, std::vector<QString>{QString::number(scan)}) << rawValue(id).toStdString();
    }
    EXPECT_EQ(*made, 2);
}
