// Work shared out among the same few threads, round after round, as one in-use question shares it.
#include "platform/linux/SharedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace sorvaline::inuse;

TEST(SharedWork, EveryPieceIsDoneOnceInEachRoundWhateverTheThreadsAsked)
{
    Workers workers;
    // Rounds of different sizes and thread counts, one smaller than the threads already started.
    const std::vector<std::pair<std::size_t, std::size_t>> rounds = {{5000, 4}, {0, 4}, {3, 4}, {1000, 1}, {1000, 2}, {7000, 4}};
    for (const auto& [count, asked] : rounds) {
        std::vector<std::atomic<int>> done(count);
        std::atomic<std::size_t> highestWorker = 0;
        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
        workers.share(count, asked, [&](std::size_t worker, std::size_t at) {
            ++done[at];
            for (std::size_t seen = highestWorker; worker > seen && !highestWorker.compare_exchange_weak(seen, worker);) {
            }
            const std::lock_guard lock(threadsMutex);
            threads.insert(std::this_thread::get_id());
            return false;
        });
        for (std::size_t at = 0; at < count; ++at)
            ASSERT_EQ(done[at], 1) << "piece " << at << " of " << count << " on " << asked << " workers";
        EXPECT_LT(highestWorker, std::max<std::size_t>(asked, 1)) << count << " pieces";
        EXPECT_LE(threads.size(), asked) << count << " pieces";
    }
}

TEST(SharedWork, ASettledAnswerStopsTheRoundAndAFailureReachesTheCallerWithTheThreadsStillServing)
{
    Workers workers;
    // Every piece settles the answer: no thread is handed another once its own settled it.
    std::atomic<std::size_t> calls = 0;
    workers.share(100000, 4, [&](std::size_t, std::size_t) {
        ++calls;
        return true;
    });
    EXPECT_GE(calls, 1u);
    EXPECT_LE(calls, 4u) << "pieces handed out after the answer was settled";

    EXPECT_THROW(workers.share(1000, 4,
                               [&](std::size_t, std::size_t at) {
                                   if (at == 500)
                                       throw std::runtime_error("a piece failed");
                                   return false;
                               }),
                 std::runtime_error);

    std::atomic<std::size_t> after = 0;
    workers.share(1000, 4, [&](std::size_t, std::size_t) {
        ++after;
        return false;
    });
    EXPECT_EQ(after, 1000u);
}
